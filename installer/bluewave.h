// BlueWave: the twelve archiver command fields of BWAVEDOS.CFG or
// BWAVE200.CFG patched to call COMP.BAT and DECOMP.BAT, and the two batch
// files that run the old commands with the converter around them; the install
// flow, and the description the removal works from.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "installer/mail_reader.h"
#include "platform/host.h"

namespace ugradik {

extern const MailReader BLUEWAVE;

// Six packer and six unpacker fields, for ZIP, ARC, LZH, PAK, ARJ and EXT.
inline constexpr std::size_t BLUEWAVE_ARCHIVERS = 6;
// The installer takes in the first 2420 bytes of the configuration.
inline constexpr std::size_t BLUEWAVE_IMAGE_SIZE = 2420;
// The templates begin with a backslash: the packer ones have 19 characters,
// the unpacker ones 21.
inline constexpr std::size_t BLUEWAVE_UNPACKER_TEMPLATE_LENGTH = 21;

struct BlueWaveLayout {
    std::string_view configName;
    std::string_view backupName;
    std::size_t packerOffset;    // field 0; field i is i strides on
    std::size_t unpackerOffset;  // likewise
    std::size_t fieldStride;     // bytes from one field to the next
    std::size_t longestCommand;  // characters taken from a field at most
    std::string_view lastMask;   // the files DECOMP.BAT converts without a .DAT
    // The messages of a failed or refused install of this kind.
    msg::Id cannotRename;
    msg::Id cannotOpenBackup;
    msg::Id cannotCreate;
    msg::Id cannotRead;
    msg::Id cannotWrite;
    msg::Id tooShort;
    msg::Id entryTooLong;

    // The unpacker field must hold the entry, its template and the zero byte.
    constexpr std::size_t longestEntry() const { return fieldStride - 1 - BLUEWAVE_UNPACKER_TEMPLATE_LENGTH; }
    // A file shorter than this lacks some of the twelve fields.
    constexpr std::size_t shortestFile() const {
        return unpackerOffset + (BLUEWAVE_ARCHIVERS - 1) * fieldStride + fieldStride;
    }
};

extern const BlueWaveLayout BLUEWAVE_DOS;  // BWAVEDOS.CFG
extern const BlueWaveLayout BLUEWAVE_200;  // BWAVE200.CFG

// One saved command per field: first the six packers, then the six unpackers.
using BlueWaveCommands = std::array<std::string, 2 * BLUEWAVE_ARCHIVERS>;

// Writes the directory entry and the template into the field, a zero byte
// behind them, and blanks from there up to byte 69 - L (L the length of entry
// and template); the rest of the field stays as it was. Nothing is written
// past the end of `field`.
void makeCommandField(std::span<unsigned char> field, std::string_view entry, std::string_view fieldTemplate);

struct BlueWavePatch {
    std::string bytes;  // the new configuration file
    BlueWaveCommands saved;
};

// The configuration `file` with its twelve fields made to call the batch
// files in the directory `entry`; every other byte is copied, also those
// behind the first 2420. `file` must hold all twelve fields.
BlueWavePatch patchBlueWaveConfig(std::string_view file, const BlueWaveLayout& layout, std::string_view entry);

// A saved command made into the tail of an if-line: its closing "@F @I"
// gives way to "%2 %3" and a line end. An empty or one-character field gets a
// REM; a command of 2 to 4 characters, too short to hold "@F @I", is kept
// whole with a line end.
std::string blueWaveBatchCommand(std::string_view saved);

// The batch files, line ends as '\n'. `converterCall` is the converter path,
// a blank and the standard letter.
std::string blueWaveCompBat(std::string_view converterCall, const BlueWaveCommands& saved);
std::string blueWaveDecompBat(std::string_view converterCall, const BlueWaveCommands& saved,
                              const BlueWaveLayout& layout);

// Main-menu item 3.
FlowEnd installBlueWave(host::Host& host, const InstallerContext& context, UndoJournal& journal);

}  // namespace ugradik
