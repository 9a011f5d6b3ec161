// Installing the converter into BlueWave and removing it again.
#include "installer/bluewave.h"

#include <algorithm>

#include "installer/install_undo.h"
#include "installer/installer.h"

namespace ugradik {
namespace {

constexpr std::string_view INSTALL_PROMPT = "U kojem direktoriju se nalazi BlueWave? (ESC za prekid)";
constexpr std::string_view REMOVE_PROMPT = "U kojem direktoriju se nalazi BW? (ESC za prekid)";
constexpr std::string_view DEFAULT_DIRECTORY = "C:\\BW";
constexpr std::string_view CONFIG_DOS = "BWAVEDOS.CFG";
constexpr std::string_view CONFIG_200 = "BWAVE200.CFG";
constexpr std::string_view BACKUP_DOS = "BWAVEDOS.OLD";
constexpr std::string_view BACKUP_200 = "BWAVE200.OLD";

constexpr std::string_view INSTALLED = "Instalacija Kodarisa u BlueWave uspjesno zavrsena!";
constexpr std::string_view REMOVAL_INTRO = "Ovaj postupak ce maknuti Kodaris iz BW-a.\n";
constexpr std::string_view REMOVED = "Deinstalacija Kodarisa iz BW-a uspjesno zavrsena!";
constexpr std::string_view NO_BACKUP = "*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***";

constexpr std::string_view CANNOT_RENAME_DOS = "*** Ne mogu preimenovati datoteku BWAVEDOS.CFG u BWAVEDOS.OLD! ***";
constexpr std::string_view CANNOT_RENAME_200 = "*** Ne mogu preimenovati datoteku BWAVE200.CFG u BWAVE200.OLD! ***";
constexpr std::string_view CANNOT_OPEN_BACKUP_DOS = "*** Ne mogu otvoriti BWAVEDOS.OLD ***";
constexpr std::string_view CANNOT_OPEN_BACKUP_200 = "*** Ne mogu otvoriti BWAVE200.OLD ***";
constexpr std::string_view CANNOT_CREATE_DOS = "*** Ne mogu otvoriti BWAVEDOS.CFG ***";
constexpr std::string_view CANNOT_CREATE_200 = "*** Ne mogu otvoriti BWAVE200.CFG ***";
constexpr std::string_view CANNOT_READ_DOS = "*** Greska pri citanju BWAVEDOS.OLD ***";
constexpr std::string_view CANNOT_READ_200 = "*** Greska pri citanju BWAVE200.OLD ***";
constexpr std::string_view CANNOT_WRITE_DOS = "*** Greska pri pisanju u BWAVEDOS.CFG ***";
constexpr std::string_view CANNOT_WRITE_200 = "*** Greska pri pisanju u BWAVE200.CFG ***";
// Refusals before anything is changed: fields the file does not have, and an
// entry that would run into the next field.
constexpr std::string_view TOO_SHORT_DOS = "*** Datoteka BWAVEDOS.CFG je prekratka za BlueWave konfiguraciju! ***";
constexpr std::string_view TOO_SHORT_200 = "*** Datoteka BWAVE200.CFG je prekratka za BlueWave konfiguraciju! ***";
constexpr std::string_view ENTRY_TOO_LONG_DOS =
    "*** Ime direktorija je predugo za BWAVEDOS.CFG: najvise 28 znakova! ***";
constexpr std::string_view ENTRY_TOO_LONG_200 =
    "*** Ime direktorija je predugo za BWAVE200.CFG: najvise 49 znakova! ***";

constexpr std::string_view NOTHING_TO_RUN = "REM Eh, tu nema nista\n";

constexpr std::array<std::string_view, BLUEWAVE_ARCHIVERS> ARCHIVERS = {"ZIP", "ARC", "LZH", "PAK", "ARJ", "EXT"};
constexpr std::array<std::string_view, BLUEWAVE_ARCHIVERS> PACKER_TEMPLATES = {
    "\\COMP.BAT ZIP @F @I", "\\COMP.BAT ARC @F @I", "\\COMP.BAT LZH @F @I",
    "\\COMP.BAT PAK @F @I", "\\COMP.BAT ARJ @F @I", "\\COMP.BAT EXT @F @I",
};
constexpr std::array<std::string_view, BLUEWAVE_ARCHIVERS> UNPACKER_TEMPLATES = {
    "\\DECOMP.BAT ZIP @F @I", "\\DECOMP.BAT ARC @F @I", "\\DECOMP.BAT LZH @F @I",
    "\\DECOMP.BAT PAK @F @I", "\\DECOMP.BAT ARJ @F @I", "\\DECOMP.BAT EXT @F @I",
};

// The closing "@F @I" of a BlueWave command.
constexpr std::size_t BLUEWAVE_CUT = 5;
// The blank fill of a field ends at byte 69 - L.
constexpr std::size_t FILL_END = 69;

std::string ifLines(const BlueWaveCommands& saved, std::size_t first) {
    std::string text;
    for (std::size_t i = 0; i < ARCHIVERS.size(); ++i) {
        text += archiverLine(ARCHIVERS[i], blueWaveBatchCommand(saved[first + i]));
    }
    return text;
}

// Reads until `size` bytes are in or the file ends; -1 on a failure.
long readFully(host::File& file, char* buffer, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        long got = file.read(buffer + total, size - total);
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<long>(total);
}

// A short write counts as a failure, so a full disk never passes unnoticed.
bool writeFully(host::File& file, std::string_view bytes) {
    std::size_t total = 0;
    while (total < bytes.size()) {
        long put = file.write(bytes.data() + total, bytes.size() - total);
        if (put <= 0) return false;
        total += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

const BlueWaveLayout BLUEWAVE_DOS = {
    .configName = CONFIG_DOS,
    .backupName = BACKUP_DOS,
    .packerOffset = 288,
    .unpackerOffset = 638,
    .fieldStride = 50,
    .longestCommand = 44,
    .lastMask = "%3*.MSG",
    .cannotRename = CANNOT_RENAME_DOS,
    .cannotOpenBackup = CANNOT_OPEN_BACKUP_DOS,
    .cannotCreate = CANNOT_CREATE_DOS,
    .cannotRead = CANNOT_READ_DOS,
    .cannotWrite = CANNOT_WRITE_DOS,
    .tooShort = TOO_SHORT_DOS,
    .entryTooLong = ENTRY_TOO_LONG_DOS,
};

const BlueWaveLayout BLUEWAVE_200 = {
    .configName = CONFIG_200,
    .backupName = BACKUP_200,
    .packerOffset = 205,
    .unpackerOffset = 702,
    .fieldStride = 71,
    .longestCommand = 70,
    .lastMask = "%3*.*",
    .cannotRename = CANNOT_RENAME_200,
    .cannotOpenBackup = CANNOT_OPEN_BACKUP_200,
    .cannotCreate = CANNOT_CREATE_200,
    .cannotRead = CANNOT_READ_200,
    .cannotWrite = CANNOT_WRITE_200,
    .tooShort = TOO_SHORT_200,
    .entryTooLong = ENTRY_TOO_LONG_200,
};

void makeCommandField(std::span<unsigned char> field, std::string_view entry, std::string_view fieldTemplate) {
    std::string text = std::string(entry) + std::string(fieldTemplate);
    std::size_t length = text.size();
    for (std::size_t i = 0; i < length && i < field.size(); ++i) field[i] = static_cast<unsigned char>(text[i]);
    if (length < field.size()) field[length] = 0;
    // The fill runs from L + 1 to 69 - L, so a longer text gets fewer blanks.
    if (2 * length < FILL_END) {
        for (std::size_t i = length + 1; i <= FILL_END - length && i < field.size(); ++i) field[i] = ' ';
    }
}

BlueWavePatch patchBlueWaveConfig(std::string_view file, const BlueWaveLayout& layout, std::string_view entry) {
    BlueWavePatch patch;
    patch.bytes = std::string(file);
    std::span<unsigned char> image(reinterpret_cast<unsigned char*>(patch.bytes.data()),
                                   std::min(patch.bytes.size(), BLUEWAVE_IMAGE_SIZE));

    auto fieldAt = [&](std::size_t offset) {
        if (offset >= image.size()) return std::span<unsigned char>();
        return image.subspan(offset, std::min(layout.fieldStride, image.size() - offset));
    };
    auto packer = [&](std::size_t i) { return fieldAt(layout.packerOffset + i * layout.fieldStride); };
    auto unpacker = [&](std::size_t i) { return fieldAt(layout.unpackerOffset + i * layout.fieldStride); };
    auto takeCommand = [&](std::span<unsigned char> field) {
        std::string command;
        for (std::size_t i = 0; i < field.size() && i < layout.longestCommand && field[i] != 0; ++i) {
            command += static_cast<char>(field[i]);
        }
        return command;
    };

    for (std::size_t i = 0; i < BLUEWAVE_ARCHIVERS; ++i) patch.saved[i] = takeCommand(packer(i));
    for (std::size_t i = 0; i < BLUEWAVE_ARCHIVERS; ++i) patch.saved[BLUEWAVE_ARCHIVERS + i] = takeCommand(unpacker(i));
    for (std::size_t i = 0; i < BLUEWAVE_ARCHIVERS; ++i) makeCommandField(packer(i), entry, PACKER_TEMPLATES[i]);
    for (std::size_t i = 0; i < BLUEWAVE_ARCHIVERS; ++i) makeCommandField(unpacker(i), entry, UNPACKER_TEMPLATES[i]);
    return patch;
}

std::string blueWaveBatchCommand(std::string_view saved) {
    if (saved.size() < 2) return std::string(NOTHING_TO_RUN);
    if (saved.size() < BLUEWAVE_CUT) return std::string(saved) + "\n";
    return adaptCommand(saved, BLUEWAVE_CUT);
}

std::string blueWaveCompBat(std::string_view converterCall, const BlueWaveCommands& saved) {
    std::string text = "@echo off\n";
    text += converterCall;
    text += "c /da! /ostavi /esc %3\n";
    text += ifLines(saved, 0);
    return text;
}

std::string blueWaveDecompBat(std::string_view converterCall, const BlueWaveCommands& saved,
                              const BlueWaveLayout& layout) {
    std::string text = "@echo off\n";
    text += ifLines(saved, BLUEWAVE_ARCHIVERS);
    text += "if exist %3*.DAT ";
    text += converterCall;
    text += " /bbs /da! /ostavi /esc %3*.DAT\n";
    text += "if not exist %3*.DAT ";
    text += converterCall;
    text += " /bbs /da! /ostavi /esc ";
    text += layout.lastMask;  // the last line has no line end
    return text;
}

FlowEnd installBlueWave(host::Host& host, const InstallerContext& context) {
    std::optional<char> letter = chooseStandard(host, MailReader::BLUEWAVE);
    if (!letter) return FlowEnd::BACK_TO_MENU;
    std::optional<std::string> entry = promptDirectory(host, INSTALL_PROMPT, DEFAULT_DIRECTORY, CONFIG_DOS, CONFIG_200);
    if (!entry) return FlowEnd::RETURNED;

    const BlueWaveLayout& layout = host.isWritableFile(CONFIG_DOS) ? BLUEWAVE_DOS : BLUEWAVE_200;
    if (entry->size() > layout.longestEntry()) refuseInstall(host, layout.entryTooLong);
    std::string configName = storedName(host, layout.configName);

    InstallUndo undo(host);
    if (!host.rename(configName, layout.backupName)) refuseInstall(host, layout.cannotRename);
    undo.renamed(configName, std::string(layout.backupName));

    auto in = host.openRead(layout.backupName);
    if (!in) undo.fail(layout.cannotOpenBackup);
    auto out = host.createReadWrite(configName);
    if (!out) {
        in->close();
        undo.fail(layout.cannotCreate);
    }
    undo.created(configName);

    // The first 2420 bytes are the image the fields live in; whatever follows
    // them is copied as it is.
    std::string file(BLUEWAVE_IMAGE_SIZE, '\0');
    long count = readFully(*in, file.data(), file.size());
    bool readOk = count >= 0;
    if (readOk) {
        file.resize(static_cast<std::size_t>(count));
        char buffer[4096];
        for (long got; readOk && (got = in->read(buffer, sizeof buffer)) != 0;) {
            if (got < 0)
                readOk = false;
            else
                file.append(buffer, static_cast<std::size_t>(got));
        }
    }
    in->close();
    if (!readOk) {
        out->close();
        undo.fail(layout.cannotRead);
    }
    if (file.size() < layout.shortestFile()) {
        out->close();
        undo.fail(layout.tooShort);
    }

    BlueWavePatch patch = patchBlueWaveConfig(file, layout, *entry);
    bool written = writeFully(*out, patch.bytes);
    written = out->close() && written;
    if (!written) undo.fail(layout.cannotWrite);

    std::string call = converterCall(context, *letter);
    installBatchFiles(host, undo, blueWaveCompBat(call, patch.saved), blueWaveDecompBat(call, patch.saved, layout));

    host.write(INSTALLED);
    host.write('\n');
    return FlowEnd::RETURNED;
}

FlowEnd removeBlueWave(host::Host& host, const InstallerContext&) {
    host.clearScreen();
    host.write(REMOVAL_INTRO);
    host.write('\n');
    if (!promptDirectory(host, REMOVE_PROMPT, DEFAULT_DIRECTORY, CONFIG_DOS, CONFIG_200)) return FlowEnd::RETURNED;

    // The backups decide, the DOS kind first, whichever configuration is
    // there now.
    const BlueWaveLayout* layout = nullptr;
    if (host.isWritableFile(BACKUP_DOS)) {
        layout = &BLUEWAVE_DOS;
    } else if (host.isWritableFile(BACKUP_200)) {
        layout = &BLUEWAVE_200;
    } else {
        host.write(NO_BACKUP);
        host.write('\n');
        return FlowEnd::RETURNED;
    }
    std::string target = storedName(host, layout->configName);
    host.remove(target);
    host.rename(layout->backupName, target);
    restoreBatchFile(host, "COMP.BAT", "COMP.OLD");
    restoreBatchFile(host, "DECOMP.BAT", "DECOMP.OLD");

    host.write(REMOVED);
    host.write('\n');
    return FlowEnd::RETURNED;
}

}  // namespace ugradik
