// SLMR and OLX: the archiver lines rewritten, the batch files built from the
// old commands, and the install.
#include "installer/slmr_olx.h"

#include "installer/batch_files.h"
#include "installer/installer_exit.h"
#include "installer/menus.h"
#include "installer/messages.h"
#include "installer/undo_journal.h"

namespace ugradik {
namespace {

constexpr std::string_view CONFIG_OLX = "CONFIG.OLX";
constexpr std::string_view CONFIG_MR = "CONFIG.MR";
// Both configurations are backed up under this one name, so the backup itself does not show which
// of them it came from.
constexpr std::string_view CONFIG_OLD = "CONFIG.OLD";

constexpr std::string_view BACKUPS[] = {CONFIG_OLD};

// OLX's configuration or SLMR's, with the messages of a failed install.
constexpr ConfigInstall OLX = {CONFIG_OLX,
                               CONFIG_OLD,
                               true,
                               msg::CANNOT_RENAME_OLX,
                               msg::CANNOT_OPEN_CONFIG_OLD,
                               msg::CANNOT_READ_CONFIG_OLD,
                               msg::CANNOT_CREATE_OLX,
                               msg::CANNOT_WRITE_OLX};
constexpr ConfigInstall MR = {CONFIG_MR,
                              CONFIG_OLD,
                              true,
                              msg::CANNOT_RENAME_MR,
                              msg::CANNOT_OPEN_CONFIG_OLD,
                              msg::CANNOT_READ_CONFIG_OLD,
                              msg::CANNOT_CREATE_MR,
                              msg::CANNOT_WRITE_MR};

struct ArchiverLine {
    std::string_view key;  // compared over its whole length, case-sensitively
    std::string_view replacement;
};

// A key's place here is also its index in `saved`, and `ifLines` counts on it: packers at 0 to 3,
// their unpackers at 4 to 7 in the same order. UNZIP does not begin with ZIP, nor does any other
// key begin another, so a line matches one entry at most. The replacements keep the value at
// offset 15.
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

// `first` is 0 for the packers and 4 for the unpackers: with 4, LZH (i = 2) reads `saved[6]`, the
// UNLZH command. Both batch files test the same four names because the rewritten UNLZH line calls
// DECOMP with LZH.
std::string ifLines(const SlmrConfigRewrite& config, std::size_t first) {
    std::string text;
    for (std::size_t i = 0; i < ARCHIVERS.size(); ++i) {
        text += archiverLine(ARCHIVERS[i], slmrBatchCommand(config.saved[first + i]));
    }
    return text;
}

// The backup goes back under the name of the configuration there now,
// whichever kind it came from.
std::optional<ConfigRestore> findBackup(host::Host& host) {
    if (!host.isWritableFile(CONFIG_OLD)) return std::nullopt;
    // CONFIG.OLX wins when both are there, as in the install; with neither writable, the target is
    // CONFIG.MR.
    return ConfigRestore{CONFIG_OLD, storedName(host, host.isWritableFile(CONFIG_OLX) ? CONFIG_OLX : CONFIG_MR)};
}

}  // namespace

const MailReader SLMR_OLX = {
    .introFirst = msg::INTRO_SLMR_OLX_FIRST,
    .introFifth = msg::INTRO_SLMR_OLX_FIFTH,
    .installPrompt = msg::SLMR_OLX_PROMPT,
    .removalPrompt = msg::SLMR_OLX_PROMPT,
    .defaultDirectory = msg::SLMR_OLX_DEFAULT_DIRECTORY,
    .configA = CONFIG_OLX,
    .configB = CONFIG_MR,
    .backups = BACKUPS,
    .removalIntro = msg::SLMR_OLX_REMOVAL_INTRO,
    .removed = msg::SLMR_OLX_REMOVED,
    .findBackup = findBackup,
};

SlmrConfigRewrite rewriteSlmrConfig(std::string_view text) {
    SlmrConfigRewrite result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The piece keeps its '\n'; a last line without one runs to the end of the text.
        end = end == std::string_view::npos ? text.size() : end + 1;
        // The '\n' counts towards the limit. A line of 600 characters and its '\n' gives pieces of
        // 511 and 90, and the second is compared with the keys as well.
        if (end - pos > SLMR_PIECE_LENGTH) end = pos + SLMR_PIECE_LENGTH;
        const std::string_view piece = text.substr(pos, end - pos);
        pos = end;

        bool replaced = false;
        // For "ZIP", ten blanks, "= PKZIP !\n", the value starts at offset 15, so `saved[0]`
        // becomes "PKZIP !\n".
        for (std::size_t k = 0; k < ARCHIVER_LINES.size(); ++k) {
            if (!piece.starts_with(ARCHIVER_LINES[k].key)) continue;
            // A line too short to reach the value column has an empty value.
            result.saved[k] = std::string(piece.size() > VALUE_COLUMN ? piece.substr(VALUE_COLUMN) : "");
            result.text += ARCHIVER_LINES[k].replacement;
            replaced = true;
            break;
        }
        // Copied with its own line end, if it has one, so the pieces of a long line join up again
        // unchanged.
        if (!replaced) result.text += piece;
    }
    return result;
}

std::string slmrBatchCommand(const std::optional<std::string>& saved) {
    // The size test keeps the cut from reaching past the start of the value; an empty value ends
    // here too.
    if (!saved || saved->size() < SLMR_CUT) return std::string(NOTHING_TO_RUN);
    return adaptCommand(*saved, SLMR_CUT);
}

std::string slmrCompBat(std::string_view converterCall, const SlmrConfigRewrite& config) {
    std::string text = "@echo off\n";
    text += converterCall;
    // No blank before the "c": it joins the standard letter that ends `converterCall`. The
    // conversion stands ahead of the if-lines, so it runs before the packer.
    text += "c /da! /ostavi /esc %3\n";
    text += ifLines(config, 0);
    return text;
}

std::string slmrDecompBat(std::string_view converterCall, const SlmrConfigRewrite& config) {
    std::string text = "@echo off\n";
    // Here the unpacker comes first, since the converter works on the files it leaves.
    text += ifLines(config, ARCHIVERS.size());
    // The dots keep the comparison valid when %3 is empty: it then reads ". == .", which holds.
    // With a third argument only the second test holds, so the converter is called once either
    // way.
    text += "if %3.==. ";
    text += converterCall;
    text += " /bbs /da! /ostavi /esc MESSAGES.DAT\n";
    text += "if not %3.==. ";
    text += converterCall;
    text += " /bbs /da! /ostavi /esc %3*.MSG";  // the last line has no line end
    return text;
}

FlowEnd installSlmrOlx(host::Host& host, const InstallerContext& context, UndoJournal& journal) {
    const std::optional<char> letter = chooseStandard(host, SLMR_OLX);
    if (!letter) return FlowEnd::BACK_TO_MENU;
    // Leaving here or at the menu above records nothing in the journal, which is first handed on
    // in the last call.
    if (!promptReaderDirectory(host, SLMR_OLX, SLMR_OLX.installPrompt)) return FlowEnd::RETURNED;

    const std::string call = converterCall(context.converterPath, *letter);
    // `call` is captured by reference, so the lambda must not be kept beyond this function.
    const auto rewrite = [&call](std::string_view oldText) {
        SlmrConfigRewrite config = rewriteSlmrConfig(oldText);
        // Moving `config.text` out first does no harm: the two builders read only `config.saved`.
        return InstallTexts{std::move(config.text), slmrCompBat(call, config), slmrDecompBat(call, config)};
    };
    // Without a writable CONFIG.OLX the install goes ahead as MR, with no test for CONFIG.MR at
    // this point.
    return installIntoMailReader(host, journal, host.isWritableFile(CONFIG_OLX) ? OLX : MR, rewrite,
                                 msg::SLMR_OLX_INSTALLED);
}

}  // namespace ugradik
