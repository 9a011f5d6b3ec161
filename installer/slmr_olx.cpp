// Installing the converter into SLMR or OLX and removing it again.
#include "installer/slmr_olx.h"

#include "installer/install_undo.h"
#include "installer/installer.h"

namespace ugradik {
namespace {

constexpr std::string_view PROMPT = "U kojem direktoriju se nalazi SLMR/OLX? (ESC za prekid)";
constexpr std::string_view DEFAULT_DIRECTORY = "C:\\OLX";
constexpr std::string_view CONFIG_OLX = "CONFIG.OLX";
constexpr std::string_view CONFIG_MR = "CONFIG.MR";
constexpr std::string_view CONFIG_OLD = "CONFIG.OLD";

constexpr std::string_view INSTALLED = "Konfiguriranje SLMR/OLX-a za rad sa Kodarisom uspjesno zavrseno!";
constexpr std::string_view REMOVAL_INTRO = "Ovaj postupak ce maknuti Kodaris iz SLMR-a ili OLX-a.\n";
constexpr std::string_view REMOVED = "Deinstalacija Kodarisa iz SLMR/OLX-a uspjesno zavrsena!";
constexpr std::string_view NO_BACKUP = "*** Nemoguce izvrsiti deinstalaciju Kodarisa. ***";

constexpr std::string_view CANNOT_RENAME_OLX = "*** Ne mogu preimenovati datoteku CONFIG.OLX u CONFIG.OLD! ***";
constexpr std::string_view CANNOT_RENAME_MR = "*** Ne mogu preimenovati datoteku CONFIG.MR u CONFIG.OLD! ***";
constexpr std::string_view CANNOT_OPEN_OLD = "*** Ne mogu otvoriti datoteku CONFIG.OLD! ***";
constexpr std::string_view CANNOT_CREATE_OLX = "*** Ne mogu kreirati datoteku CONFIG.OLX! ***";
constexpr std::string_view CANNOT_CREATE_MR = "*** Ne mogu kreirati datoteku CONFIG.MR! ***";
// A failed read or write is undone like a failed create rather than left as a
// half-written configuration.
constexpr std::string_view CANNOT_READ_OLD = "*** Greska pri citanju CONFIG.OLD ***";
constexpr std::string_view CANNOT_WRITE_OLX = "*** Greska pri pisanju u CONFIG.OLX ***";
constexpr std::string_view CANNOT_WRITE_MR = "*** Greska pri pisanju u CONFIG.MR ***";

constexpr std::string_view NOTHING_TO_RUN = "REM Eh, tu nema nista\n";

struct ArchiverLine {
    std::string_view key;  // compared over its whole length, case-sensitively
    std::string_view replacement;
};

constexpr std::array<ArchiverLine, SLMR_ARCHIVER_LINES> ARCHIVER_LINES = {{
    {"ZIP", "ZIP          = COMP ZIP !\n"},
    {"ARC", "ARC          = COMP ARC !\n"},
    {"LZH", "LZH          = COMP LZH !\n"},
    {"ARJ", "ARJ          = COMP ARJ !\n"},
    {"UNZIP", "UNZIP        = DECOMP ZIP !\n"},
    {"UNARC", "UNARC        = DECOMP ARC !\n"},
    {"UNLZH", "UNLZH        = DECOMP LZH !\n"},
    {"UNARJ", "UNARJ        = DECOMP ARJ !\n"},
}};

// The archivers of the batch files' if-lines, packers and unpackers alike.
constexpr std::array<std::string_view, 4> ARCHIVERS = {"ZIP", "ARC", "LZH", "ARJ"};

// An archiver line's value begins at its 16th character.
constexpr std::size_t VALUE_COLUMN = 15;
// The value's "!" and line end.
constexpr std::size_t SLMR_CUT = 2;

std::string ifLines(const SlmrConfigRewrite& config, std::size_t first) {
    std::string text;
    for (std::size_t i = 0; i < ARCHIVERS.size(); ++i) {
        text += archiverLine(ARCHIVERS[i], slmrBatchCommand(config.saved[first + i]));
    }
    return text;
}

}  // namespace

SlmrConfigRewrite rewriteSlmrConfig(std::string_view text) {
    SlmrConfigRewrite result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        if (end - pos > SLMR_PIECE_LENGTH) end = pos + SLMR_PIECE_LENGTH;
        std::string_view piece = text.substr(pos, end - pos);
        pos = end;

        bool replaced = false;
        for (std::size_t k = 0; k < ARCHIVER_LINES.size(); ++k) {
            if (!piece.starts_with(ARCHIVER_LINES[k].key)) continue;
            // A line too short to reach the value column has an empty value.
            result.saved[k] = std::string(piece.size() > VALUE_COLUMN ? piece.substr(VALUE_COLUMN) : "");
            result.text += ARCHIVER_LINES[k].replacement;
            replaced = true;
            break;
        }
        if (!replaced) result.text += piece;
    }
    return result;
}

std::string slmrBatchCommand(const std::optional<std::string>& saved) {
    if (!saved || saved->size() < SLMR_CUT) return std::string(NOTHING_TO_RUN);
    return adaptCommand(*saved, SLMR_CUT);
}

std::string slmrCompBat(std::string_view converterCall, const SlmrConfigRewrite& config) {
    std::string text = "@echo off\n";
    text += converterCall;
    text += "c /da! /ostavi /esc %3\n";
    text += ifLines(config, 0);
    return text;
}

std::string slmrDecompBat(std::string_view converterCall, const SlmrConfigRewrite& config) {
    std::string text = "@echo off\n";
    text += ifLines(config, ARCHIVERS.size());
    text += "if %3.==. ";
    text += converterCall;
    text += " /bbs /da! /ostavi /esc MESSAGES.DAT\n";
    text += "if not %3.==. ";
    text += converterCall;
    text += " /bbs /da! /ostavi /esc %3*.MSG";  // the last line has no line end
    return text;
}

FlowEnd installSlmrOlx(host::Host& host, const InstallerContext& context) {
    std::optional<char> letter = chooseStandard(host, MailReader::SLMR_OLX);
    if (!letter) return FlowEnd::BACK_TO_MENU;
    if (!promptDirectory(host, PROMPT, DEFAULT_DIRECTORY, CONFIG_OLX, CONFIG_MR)) return FlowEnd::RETURNED;

    bool olx = host.isWritableFile(CONFIG_OLX);
    std::string configName = storedName(host, olx ? CONFIG_OLX : CONFIG_MR);

    InstallUndo undo(host);
    if (!host.rename(configName, CONFIG_OLD)) refuseInstall(host, olx ? CANNOT_RENAME_OLX : CANNOT_RENAME_MR);
    undo.renamed(configName, std::string(CONFIG_OLD));

    auto reader = host.openTextRead(CONFIG_OLD);
    if (!reader) undo.fail(CANNOT_OPEN_OLD);
    auto writer = host.createText(configName);
    if (!writer) {
        reader->close();
        undo.fail(olx ? CANNOT_CREATE_OLX : CANNOT_CREATE_MR);
    }
    undo.created(configName);

    std::string oldText;
    for (int byte; (byte = reader->nextByte()) >= 0;) oldText += static_cast<char>(byte);
    bool readFailed = reader->failed();
    reader->close();
    if (readFailed) {
        writer->close();
        undo.fail(CANNOT_READ_OLD);
    }
    SlmrConfigRewrite config = rewriteSlmrConfig(oldText);
    bool written = writer->write(config.text);
    written = writer->close() && written;
    if (!written) undo.fail(olx ? CANNOT_WRITE_OLX : CANNOT_WRITE_MR);

    std::string call = converterCall(context, *letter);
    installBatchFiles(host, undo, slmrCompBat(call, config), slmrDecompBat(call, config));

    host.write(INSTALLED);
    host.write('\n');
    return FlowEnd::RETURNED;
}

FlowEnd removeSlmrOlx(host::Host& host, const InstallerContext&) {
    host.clearScreen();
    host.write(REMOVAL_INTRO);
    host.write('\n');
    if (!promptDirectory(host, PROMPT, DEFAULT_DIRECTORY, CONFIG_OLX, CONFIG_MR)) return FlowEnd::RETURNED;

    if (!host.isWritableFile(CONFIG_OLD)) {
        host.write(NO_BACKUP);
        host.write('\n');
        return FlowEnd::RETURNED;
    }
    // The backup goes back under the name of the configuration there now,
    // whichever kind it came from.
    std::string target = storedName(host, host.isWritableFile(CONFIG_OLX) ? CONFIG_OLX : CONFIG_MR);
    host.remove(target);
    host.rename(CONFIG_OLD, target);
    restoreBatchFile(host, "COMP.BAT", "COMP.OLD");
    restoreBatchFile(host, "DECOMP.BAT", "DECOMP.OLD");

    host.write(REMOVED);
    host.write('\n');
    return FlowEnd::RETURNED;
}

}  // namespace ugradik
