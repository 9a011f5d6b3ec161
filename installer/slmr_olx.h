// SLMR and OLX: the archiver lines of CONFIG.MR and CONFIG.OLX rewritten to
// call COMP and DECOMP, and the two batch files that run the old archiver
// commands with the converter around them; the install flow, and the
// description the removal works from.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "installer/mail_reader.h"
#include "platform/host.h"

namespace ugradik {

extern const MailReader SLMR_OLX;

// DOS reads the configuration with a 512-byte line buffer: longer lines come
// in pieces of 511 bytes, and each piece is judged like a line.
inline constexpr std::size_t SLMR_PIECE_LENGTH = 511;

// The eight archiver lines, in the order a line is compared with them: four
// packers (ZIP, ARC, LZH, ARJ), then their four unpackers.
inline constexpr std::size_t SLMR_ARCHIVER_LINES = 8;

struct SlmrConfigRewrite {
    std::string text;  // the new configuration, line ends as '\n'
    // The value of each archiver line with its line end: the packers ZIP,
    // ARC, LZH and ARJ, then their unpackers. A later line of the same key
    // replaces an earlier one.
    std::array<std::optional<std::string>, SLMR_ARCHIVER_LINES> saved;
};

// The configuration `text` (carriage returns already dropped) with every line
// that begins with an archiver key replaced by the line that calls COMP or
// DECOMP; every other line is copied as it was.
SlmrConfigRewrite rewriteSlmrConfig(std::string_view text);

// A saved command made into the tail of an if-line of a batch file: the "!"
// and the line end give way to "%2 %3" and a line end. An archiver without a
// line, or with a value too short to hold "!" and its line end, gets a REM.
std::string slmrBatchCommand(const std::optional<std::string>& saved);

// The batch files, line ends as '\n'. `converterCall` is the converter path,
// a blank and the standard letter.
std::string slmrCompBat(std::string_view converterCall, const SlmrConfigRewrite& config);
std::string slmrDecompBat(std::string_view converterCall, const SlmrConfigRewrite& config);

// Main-menu item 1.
FlowEnd installSlmrOlx(host::Host& host, const InstallerContext& context, UndoJournal& journal);

}  // namespace ugradik
