// Mail reader directories for the installer's flow tests: configurations of
// SLMR, OLX and BlueWave, what an install must make of them, and a snapshot
// of a directory to compare byte for byte.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace mail_fixtures {

using kt::key::CTRL_HOME;
using kt::key::ENTER;

// Clears the directory field and types `entry` into it.
inline std::string directoryKeys(const std::string& entry) {
    // CTRL_HOME removes only what stands before the cursor. It clears the whole field because the
    // cursor starts at the end of the default text.
    return CTRL_HOME + entry + ENTER;
}

// Expects bare \n line ends: a text that already has \r\n would come out with \r\r\n. So it is
// applied once, around the finished text.
inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A configuration line as SLMR and OLX write it: the key in a column of 13,
// "=", a blank and the value.
inline std::string configLine(const std::string& key, const std::string& value) {
    // The key may have at most 13 characters. A longer one would wrap the unsigned subtraction and
    // make the string constructor throw. ZIP gets 10 blanks.
    return key + std::string(13 - key.size(), ' ') + "= " + value + "\n";
}

// Stands unchanged in both the old and the new configuration, so an install that cut or split a
// long line would fail the comparison.
inline const std::string LONG_LINE = "SIGNATURE    = " + std::string(585, 's') + "\n";  // 600 characters

inline const std::string CONFIG_MR =
    crlf("; SLMR 2.1 configuration\n" + configLine("EDITOR", "Q.EXE") + configLine("ZIP", "PKZIP -a !") +
         configLine("ARC", "PKPAK a !") + configLine("LZH", "LHA a !") + configLine("ARJ", "ARJ a -e !") + LONG_LINE +
         configLine("UNZIP", "PKUNZIP -o !") + configLine("UNARC", "PKUNPAK !") + configLine("UNLZH", "LHA e !") +
         configLine("UNARJ", "ARJ e -y !") + configLine("ZIPDIR", "C:\\ZIP") + configLine("unzip", "pkunzip -x !") +
         configLine("TAGLINES", "ON"));

// CONFIG_MR after an install, in the same line order. Packer commands become COMP calls and
// unpacker commands DECOMP calls. The ZIPDIR line turns into a second ZIP line, while the
// lower-case unzip line stays as it was, so keys match by their beginning and by case.
inline const std::string CONFIG_MR_NEW =
    crlf("; SLMR 2.1 configuration\n" + configLine("EDITOR", "Q.EXE") + configLine("ZIP", "COMP ZIP !") +
         configLine("ARC", "COMP ARC !") + configLine("LZH", "COMP LZH !") + configLine("ARJ", "COMP ARJ !") +
         LONG_LINE + configLine("UNZIP", "DECOMP ZIP !") + configLine("UNARC", "DECOMP ARC !") +
         configLine("UNLZH", "DECOMP LZH !") + configLine("UNARJ", "DECOMP ARJ !") + configLine("ZIP", "COMP ZIP !") +
         configLine("unzip", "pkunzip -x !") + configLine("TAGLINES", "ON"));

// Has no ARC, LZH or ARJ lines, so the batch files made from it need a filler line for those
// three.
inline const std::string CONFIG_OLX = crlf(configLine("ZIP", "PKZIP -ex !") + configLine("UNZIP", "PKUNZIP !"));

// The ZIPDIR line comes after ZIP and so wins.
inline std::string slmrCompOfConfigMr(const std::string& kodaris, char letter) {
    // The converter runs before the packer here. In each command the last character gives way to
    // %2 %3: in PKPAK a ! that is the mark, in C:\ZIP it is the P, which leaves C:\ZI%2 %3.
    return crlf(std::string("@echo off\n") + kodaris + " " + letter + "c /da! /ostavi /esc %3\n" +
                "if \"%1\" == \"ZIP\" C:\\ZI%2 %3\n"
                "if \"%1\" == \"ARC\" PKPAK a %2 %3\n"
                "if \"%1\" == \"LZH\" LHA a %2 %3\n"
                "if \"%1\" == \"ARJ\" ARJ a -e %2 %3\n");
}

inline std::string slmrDecompOfConfigMr(const std::string& kodaris, char letter) {
    // Here the unpacker runs first and the converter after it. The dot in %3.==. keeps the
    // comparison well formed when the third argument is empty; that case converts MESSAGES.DAT.
    return crlf(std::string("@echo off\n") +
                "if \"%1\" == \"ZIP\" PKUNZIP -o %2 %3\n"
                "if \"%1\" == \"ARC\" PKUNPAK %2 %3\n"
                "if \"%1\" == \"LZH\" LHA e %2 %3\n"
                "if \"%1\" == \"ARJ\" ARJ e -y %2 %3\n"
                "if %3.==. " +
                kodaris + " " + letter + " /bbs /da! /ostavi /esc MESSAGES.DAT\n" + "if not %3.==. " + kodaris + " " +
                letter + " /bbs /da! /ostavi /esc %3*.MSG");
}

// BlueWave configurations: a busy pattern without zero bytes, with commands
// in the twelve fields at the offsets BlueWave keeps them.
struct BlueWaveKind {
    // packer and unpacker are the offsets of the first of six fields each, and stride is the
    // distance from one field to the next. lastMask ends the last line of DECOMP.BAT.
    std::string config, backup;
    std::size_t packer, unpacker, stride;
    std::string lastMask;
};
// The last unpacker field of the DOS kind starts at 638 + 5 * 50 = 888 and ends before 938. For
// the 200 kind it starts at 702 + 5 * 71 = 1057 and ends before 1128. A shorter file is refused.
inline const BlueWaveKind BW_DOS = {"BWAVEDOS.CFG", "BWAVEDOS.OLD", 288, 638, 50, "%3*.MSG"};
inline const BlueWaveKind BW_200 = {"BWAVE200.CFG", "BWAVE200.OLD", 205, 702, 71, "%3*.*"};
// The order is shared: i % 6 picks the archiver for field i. In BW_COMMANDS the first six are
// packers and the last six unpackers, in this same order.
inline const char* const ARCHIVERS[] = {"ZIP", "ARC", "LZH", "PAK", "ARJ", "EXT"};
inline const char* const BW_COMMANDS[] = {"PKZIP -a @F @I",   "PKPAK -a @F @I", "",
                                          "PAK a @F @I",      "ARJ a -e @F @I", "x",
                                          "PKUNZIP -o @F @I", "PKUNPAK @F @I",  "LHA e @F @I",
                                          "PAK e @F @I",      "ARJ e -y @F @I", "xyz"};

inline std::string blueWaveConfig(const BlueWaveKind& kind, std::size_t size) {
    std::string bytes(size, '\0');
    // The values run from 1 to 251 and repeat only after 251 bytes, so a byte that is lost, moved
    // or zeroed shows up in the comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i * 13) % 251);
    for (std::size_t i = 0; i < 12; ++i) {
        std::size_t at = (i < 6 ? kind.packer : kind.unpacker) + (i % 6) * kind.stride;
        std::string command = BW_COMMANDS[i];
        // Overwrites as many bytes as it puts in, the closing zero included, so the size and the
        // later offsets stay the same.
        bytes.replace(at, command.size() + 1, command + '\0');
    }
    return bytes;
}

// The configuration as the install must leave it, field by field.
inline std::string patchedBlueWaveConfig(const BlueWaveKind& kind, std::string bytes, const std::string& entry) {
    // Works on its own copy of the bytes, so the caller's original can still be compared with the
    // backup.
    for (std::size_t i = 0; i < 12; ++i) {
        std::size_t at = (i < 6 ? kind.packer : kind.unpacker) + (i % 6) * kind.stride;
        std::string text = entry + (i < 6 ? "\\COMP.BAT " : "\\DECOMP.BAT ") + ARCHIVERS[i % 6] + " @F @I";
        std::size_t length = text.size();
        bytes.replace(at, length + 1, text + '\0');
        // Blanks follow the closing zero of a short command. For C:\MAIL the ZIP packer text has
        // 26 characters, so 69 - 52 = 17 blanks follow. From 35 characters on the unsigned
        // subtraction would wrap, hence the condition.
        if (length < 35) bytes.replace(at + length + 1, 69 - 2 * length, std::string(69 - 2 * length, ' '));
    }
    return bytes;
}

// first is 0 for the packers and 6 for the unpackers; adapted runs parallel to BW_COMMANDS. The
// empty command and the single x become the REM line, while xyz is kept as it is.
inline std::string blueWaveIfLines(std::size_t first) {
    const char* adapted[] = {"PKZIP -a %2 %3", "PKPAK -a %2 %3",        "REM Eh, tu nema nista", "PAK a %2 %3",
                             "ARJ a -e %2 %3", "REM Eh, tu nema nista", "PKUNZIP -o %2 %3",      "PKUNPAK %2 %3",
                             "LHA e %2 %3",    "PAK e %2 %3",           "ARJ e -y %2 %3",        "xyz"};
    std::string text;
    for (std::size_t i = 0; i < 6; ++i) {
        text += std::string("if \"%1\" == \"") + ARCHIVERS[i] + "\" " + adapted[first + i] + "\n";
    }
    return text;
}

inline std::string blueWaveComp(const std::string& kodaris, char letter) {
    return crlf("@echo off\n" + kodaris + " " + letter + "c /da! /ostavi /esc %3\n" + blueWaveIfLines(0));
}

inline std::string blueWaveDecomp(const BlueWaveKind& kind, const std::string& kodaris, char letter) {
    std::string call = kodaris + " " + letter;
    // The unpacker lines come first because the converter works on the files they leave. Which
    // mask it gets depends on whether a DAT file exists by then.
    return crlf("@echo off\n" + blueWaveIfLines(6) + "if exist %3*.DAT " + call + " /bbs /da! /ostavi /esc %3*.DAT\n" +
                "if not exist %3*.DAT " + call + " /bbs /da! /ostavi /esc " + kind.lastMask);
}

// Every file of a directory with its bytes and whether it is read-only.
using Snapshot = std::map<std::string, std::pair<std::string, bool>>;

inline Snapshot snapshot(const std::string& dir) {
    Snapshot files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Subdirectories are left out, so a comparison of snapshots says nothing about them.
        if (!entry.is_regular_file()) continue;
        bool readOnly =
            (entry.status().permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
        files[entry.path().filename().string()] = {kt::readFile(entry.path().string()), readOnly};
    }
    return files;
}

inline void makeReadOnly(const std::string& path) {
    chmod(path.c_str(), 0444);
}

}  // namespace mail_fixtures
