// BlueWave: the command fields patched, the batch files built from the old
// commands, and the install.
#include "installer/bluewave.h"

#include <algorithm>

#include "installer/batch_files.h"
#include "installer/installer_exit.h"
#include "installer/menus.h"
#include "installer/messages.h"
#include "installer/undo_journal.h"

namespace ugradik {
namespace {

constexpr std::string_view CONFIG_DOS = "BWAVEDOS.CFG";
constexpr std::string_view CONFIG_200 = "BWAVE200.CFG";

// The position in this list ties everything together: entry i names the archiver in both template
// lists and in the saved commands. The word after COMP.BAT or DECOMP.BAT in a template reaches the
// batch file as %1, where the if-line compares it with the name here, so a name must change in all
// three lists at once.
constexpr std::array<std::string_view, BLUEWAVE_ARCHIVERS> ARCHIVERS = {"ZIP", "ARC", "LZH", "PAK", "ARJ", "EXT"};
constexpr std::array<std::string_view, BLUEWAVE_ARCHIVERS> PACKER_TEMPLATES = {
    "\\COMP.BAT ZIP @F @I", "\\COMP.BAT ARC @F @I", "\\COMP.BAT LZH @F @I",
    "\\COMP.BAT PAK @F @I", "\\COMP.BAT ARJ @F @I", "\\COMP.BAT EXT @F @I",
};
constexpr std::array<std::string_view, BLUEWAVE_ARCHIVERS> UNPACKER_TEMPLATES = {
    "\\DECOMP.BAT ZIP @F @I", "\\DECOMP.BAT ARC @F @I", "\\DECOMP.BAT LZH @F @I",
    "\\DECOMP.BAT PAK @F @I", "\\DECOMP.BAT ARJ @F @I", "\\DECOMP.BAT EXT @F @I",
};

// The same names stand as backupName in the two layouts below, so a change here has to be made
// there too.
constexpr std::string_view BACKUPS[] = {"BWAVEDOS.OLD", "BWAVE200.OLD"};

// The closing "@F @I" of a BlueWave command.
constexpr std::size_t BLUEWAVE_CUT = 5;
// The blank fill of a field ends at byte 69 - L.
constexpr std::size_t FILL_END = 69;

// Packer commands start at 0 in the saved list and unpacker commands at BLUEWAVE_ARCHIVERS, so
// `first` picks which half the six lines are built from.
std::string ifLines(const BlueWaveCommands& saved, std::size_t first) {
    std::string text;
    for (std::size_t i = 0; i < ARCHIVERS.size(); ++i) {
        text += archiverLine(ARCHIVERS[i], blueWaveBatchCommand(saved[first + i]));
    }
    return text;
}

// The backups decide, the DOS kind first, whichever configuration is there
// now.
std::optional<ConfigRestore> findBackup(host::Host& host) {
    // A backup that is missing or not a writable file is passed over, and the next kind is tried.
    for (const BlueWaveLayout* layout : {&BLUEWAVE_DOS, &BLUEWAVE_200}) {
        if (host.isWritableFile(layout->backupName)) {
            return ConfigRestore{layout->backupName, storedName(host, layout->configName)};
        }
    }
    return std::nullopt;
}

}  // namespace

// Six fields of 50 bytes put the packers at 288 to 587 and the unpackers at 638 to 937, so the two
// groups do not overlap.
const BlueWaveLayout BLUEWAVE_DOS = {
    .configName = CONFIG_DOS,
    .backupName = "BWAVEDOS.OLD",
    .packerOffset = 288,
    .unpackerOffset = 638,
    .fieldStride = 50,
    .longestCommand = 44,
    .lastMask = "%3*.MSG",
    .cannotRename = msg::CANNOT_RENAME_DOS,
    .cannotOpenBackup = msg::CANNOT_OPEN_BACKUP_DOS,
    .cannotCreate = msg::CANNOT_CREATE_DOS,
    .cannotRead = msg::CANNOT_READ_DOS,
    .cannotWrite = msg::CANNOT_WRITE_DOS,
    .tooShort = msg::TOO_SHORT_DOS,
    .entryTooLong = msg::ENTRY_TOO_LONG_DOS,
};

// Here the packers take bytes 205 to 630 and the unpackers 702 to 1127. A command of 70 characters
// still leaves one byte of its 71-byte field for the closing zero.
const BlueWaveLayout BLUEWAVE_200 = {
    .configName = CONFIG_200,
    .backupName = "BWAVE200.OLD",
    .packerOffset = 205,
    .unpackerOffset = 702,
    .fieldStride = 71,
    .longestCommand = 70,
    .lastMask = "%3*.*",
    .cannotRename = msg::CANNOT_RENAME_200,
    .cannotOpenBackup = msg::CANNOT_OPEN_BACKUP_200,
    .cannotCreate = msg::CANNOT_CREATE_200,
    .cannotRead = msg::CANNOT_READ_200,
    .cannotWrite = msg::CANNOT_WRITE_200,
    .tooShort = msg::TOO_SHORT_200,
    .entryTooLong = msg::ENTRY_TOO_LONG_200,
};

// Writes over the field in place and never past its end. With the entry "C:\BW" and the ZIP packer
// template the text has 24 characters: the zero goes to byte 24, blanks to bytes 25 to 45, and the
// bytes after that keep their old contents.
void makeCommandField(std::span<unsigned char> field, std::string_view entry, std::string_view fieldTemplate) {
    const std::string text = std::string(entry) + std::string(fieldTemplate);
    const std::size_t length = text.size();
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
    // The span points into patch.bytes itself, so the string must not be resized while the fields
    // are being read and written.
    std::span<unsigned char> image(reinterpret_cast<unsigned char*>(patch.bytes.data()),
                                   std::min(patch.bytes.size(), BLUEWAVE_IMAGE_SIZE));

    // A field beyond the image comes back empty and one across its end is cut short, so a short
    // file is neither read nor written past its end.
    auto fieldAt = [&](std::size_t offset) {
        if (offset >= image.size()) return std::span<unsigned char>();
        return image.subspan(offset, std::min(layout.fieldStride, image.size() - offset));
    };
    auto packer = [&](std::size_t i) { return fieldAt(layout.packerOffset + i * layout.fieldStride); };
    auto unpacker = [&](std::size_t i) { return fieldAt(layout.unpackerOffset + i * layout.fieldStride); };
    // A command ends at its zero byte, at the layout's longest length or at the field's end,
    // whichever comes first. An empty field gives an empty command.
    auto takeCommand = [&](std::span<unsigned char> field) {
        std::string command;
        for (std::size_t i = 0; i < field.size() && i < layout.longestCommand && field[i] != 0; ++i) {
            command += static_cast<char>(field[i]);
        }
        return command;
    };

    // The old commands have to be taken before the loops below overwrite their fields, since the
    // batch files are built from them.
    for (std::size_t i = 0; i < BLUEWAVE_ARCHIVERS; ++i) patch.saved[i] = takeCommand(packer(i));
    for (std::size_t i = 0; i < BLUEWAVE_ARCHIVERS; ++i) patch.saved[BLUEWAVE_ARCHIVERS + i] = takeCommand(unpacker(i));
    for (std::size_t i = 0; i < BLUEWAVE_ARCHIVERS; ++i) makeCommandField(packer(i), entry, PACKER_TEMPLATES[i]);
    for (std::size_t i = 0; i < BLUEWAVE_ARCHIVERS; ++i) makeCommandField(unpacker(i), entry, UNPACKER_TEMPLATES[i]);
    return patch;
}

// "PKZIP @F @I" loses its last five characters and becomes "PKZIP %2 %3". A command of two to four
// characters is too short to hold those arguments and is kept whole, and a shorter one becomes the
// REM line.
std::string blueWaveBatchCommand(std::string_view saved) {
    if (saved.size() < 2) return std::string(NOTHING_TO_RUN);
    if (saved.size() < BLUEWAVE_CUT) return std::string(saved) + "\n";
    return adaptCommand(saved, BLUEWAVE_CUT);
}

std::string blueWaveCompBat(std::string_view converterCall, const BlueWaveCommands& saved) {
    std::string text = "@echo off\n";
    text += converterCall;
    // The "c" joins directly onto the standard letter that ends the call, making a pair of
    // letters. The conversion comes before the if-lines so that the archiver packs converted text.
    text += "c /da! /ostavi /esc %3\n";
    text += ifLines(saved, 0);
    return text;
}

std::string blueWaveDecompBat(std::string_view converterCall, const BlueWaveCommands& saved,
                              const BlueWaveLayout& layout) {
    std::string text = "@echo off\n";
    // Unpacking comes first, as the converter lines work on the files it leaves behind.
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

const MailReader BLUEWAVE = {
    .introFirst = msg::INTRO_BLUEWAVE_FIRST,
    .introFifth = msg::INTRO_BLUEWAVE_FIFTH,
    .installPrompt = msg::BLUEWAVE_INSTALL_PROMPT,
    .removalPrompt = msg::BLUEWAVE_REMOVAL_PROMPT,
    .defaultDirectory = msg::BLUEWAVE_DEFAULT_DIRECTORY,
    .configA = CONFIG_DOS,
    .configB = CONFIG_200,
    .backups = BACKUPS,
    .removalIntro = msg::BLUEWAVE_REMOVAL_INTRO,
    .removed = msg::BLUEWAVE_REMOVED,
    .findBackup = findBackup,
};

FlowEnd installBlueWave(host::Host& host, const InstallerContext& context, UndoJournal& journal) {
    const std::optional<char> letter = chooseStandard(host, BLUEWAVE);
    if (!letter) return FlowEnd::BACK_TO_MENU;
    const std::optional<std::string> entry = promptReaderDirectory(host, BLUEWAVE, BLUEWAVE.installPrompt);
    if (!entry) return FlowEnd::RETURNED;

    // BWAVEDOS.CFG wins when both configurations are there; the other layout is taken whenever
    // that one is not a writable file.
    const BlueWaveLayout& layout = host.isWritableFile(CONFIG_DOS) ? BLUEWAVE_DOS : BLUEWAVE_200;
    if (entry->size() > layout.longestEntry()) failStep(host, layout.entryTooLong);

    const std::string call = converterCall(context.converterPath, *letter);
    // The first 2420 bytes are the image the fields live in; whatever follows
    // them is copied as it is.
    const auto rewrite = [&](std::string_view file) {
        if (file.size() < layout.shortestFile()) failStep(host, layout.tooShort);
        BlueWavePatch patch = patchBlueWaveConfig(file, layout, *entry);
        return InstallTexts{std::move(patch.bytes), blueWaveCompBat(call, patch.saved),
                            blueWaveDecompBat(call, patch.saved, layout)};
    };
    const ConfigInstall config = {layout.configName,   layout.backupName,       false,
                                  layout.cannotRename, layout.cannotOpenBackup, layout.cannotRead,
                                  layout.cannotCreate, layout.cannotWrite};
    return installIntoMailReader(host, journal, config, rewrite, msg::BLUEWAVE_INSTALLED);
}

}  // namespace ugradik
