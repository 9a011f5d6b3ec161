#include "converter/conversion_pass.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "converter/croscii_context.h"
#include "converter/messages.h"
#include "converter/run_exit.h"

namespace kodaris {

std::uint8_t inputBlock[INPUT_BLOCK_SIZE];
std::uint8_t outputBlock[OUTPUT_BLOCK_SIZE];

namespace {

constexpr std::uint8_t MARKER_OFF[] = {'$', 'o', 'f', 'f', '$'};
constexpr std::uint8_t MARKER_ON[] = {'$', 'o', 'n', '$'};
constexpr int ESC_KEY = 0x1B;

constexpr bool inBoxDrawingRange(std::uint8_t byte) {
    return byte >= 0xB0 && byte <= 0xDF;
}
constexpr bool inLowerCaseRange(std::uint8_t byte) {
    return byte >= 0x60 && byte <= 0x7E;
}

template <std::size_t N>
bool markerAt(const std::uint8_t* in, std::size_t n, std::size_t p, const std::uint8_t (&marker)[N]) {
    // Bytes past the block read as NUL, so a marker must lie wholly inside it.
    return p + N <= n && std::memcmp(in + p, marker, N) == 0;
}

}  // namespace

LetterCode classifyByTable(const LetterTable& table, const BlockView& block, std::ptrdiff_t p) {
    const std::uint8_t byte = block[p];
    int k = 0;
    while (k < 10 && table[k] != byte) ++k;
    if (k == 10) return NOT_A_LETTER;
    const std::uint8_t before = block[p - 1];
    const std::uint8_t after = block[p + 1];
    // A letter on a box-drawing byte beside other box drawing is a table frame.
    if (inBoxDrawingRange(table[k]) && (inBoxDrawingRange(before) || inBoxDrawingRange(after))) return NOT_A_LETTER;
    if (k == 9) return (inLowerCaseRange(before) || inLowerCaseRange(after)) ? 10 : CAPITAL_DJ_UPPER;
    return static_cast<LetterCode>(k + 1);
}

BlockConverter::BlockConverter(const PassSettings& settings) : settings_(settings) {
    const bool croscii = settings.source == CROSCII || settings.source == CROSCII_AND_LATIN2;
    const bool latin2 = settings.source == LATIN2 || settings.source == CROSCII_AND_LATIN2;
    recognitionTable_ = latin2 ? &LATIN2_TABLE : croscii ? nullptr : &settings_.sourceTable;

    for (int b = 0; b < 256; ++b) {
        kind_[b] = PLAIN;
        fixedCode_[b] = NOT_A_LETTER;
    }
    if (recognitionTable_) {
        const LetterTable& table = *recognitionTable_;
        // Walk backwards so the first entry of a repeated byte wins.
        for (int k = 9; k >= 0; --k) {
            const std::uint8_t byte = table[k];
            if (k == 9 || inBoxDrawingRange(byte)) {
                kind_[byte] = TABLE_LETTER;  // its neighbours decide
            } else {
                kind_[byte] = FIXED_LETTER;
                fixedCode_[byte] = static_cast<LetterCode>(k + 1);
            }
        }
    }
    if (croscii) {
        for (std::uint8_t byte : CROSCII_TABLE) kind_[byte] = CROSCII_CANDIDATE;
    }

    std::uint8_t letter[2] = {0, 0};
    letterLength_[0] = 0;
    for (LetterCode code = 1; code <= CAPITAL_DJ_UPPER; ++code) {
        letterLength_[code] =
            static_cast<std::uint8_t>(outputFor(code, settings.destination, settings.destinationTable, letter));
        letterBytes_[code][0] = letter[0];
        letterBytes_[code][1] = letter[1];
    }
}

LetterCode BlockConverter::classify(const BlockView& view, std::ptrdiff_t p, std::uint8_t byte) const {
    switch (kind_[byte]) {
        case PLAIN:
            return NOT_A_LETTER;
        case FIXED_LETTER:
            return fixedCode_[byte];
        case TABLE_LETTER:
            return classifyByTable(*recognitionTable_, view, p);
        case CROSCII_CANDIDATE:
            return classifyCroscii(view, p, settings_.contextRulesOff);
    }
    return NOT_A_LETTER;
}

std::size_t BlockConverter::endOfPlainRun(const std::uint8_t* in, std::size_t n, std::size_t p,
                                          MarkerState state) const {
    // With conversion off only a '$' can change anything.
    if (state == CONVERSION_OFF) {
        const void* dollar = std::memchr(in + p, '$', n - p);
        return dollar ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(dollar) - in) : n;
    }
    while (p < n && kind_[in[p]] == PLAIN && in[p] != '$') ++p;
    return p;
}

std::size_t BlockConverter::takeMarker(const std::uint8_t* in, std::size_t n, std::size_t p, std::uint8_t* out,
                                       std::size_t& o, MarkerState& state) const {
    std::span<const std::uint8_t> marker;
    if (state == CONVERSION_ON && markerAt(in, n, p, MARKER_OFF)) {
        marker = MARKER_OFF;
        state = CONVERSION_OFF;
    } else if (state == CONVERSION_OFF && markerAt(in, n, p, MARKER_ON)) {
        marker = MARKER_ON;
        state = CONVERSION_ON;
    } else {
        return 0;
    }
    if (settings_.markerOutput == MarkerOutput::COPIED) {
        std::memcpy(out + o, marker.data(), marker.size());
        o += marker.size();
    } else if (settings_.markerOutput == MarkerOutput::BLANKS) {
        std::memset(out + o, ' ', marker.size());
        o += marker.size();
    }
    return marker.size();
}

std::size_t BlockConverter::convert(const std::uint8_t* in, std::size_t n, std::uint8_t* out, MarkerState& markerState,
                                    std::uint64_t& changes) const {
    const BlockView view{in, static_cast<std::ptrdiff_t>(n)};
    std::size_t o = 0;
    std::size_t p = 0;
    MarkerState state = markerState;
    while (p < n) {
        const std::size_t runEnd = endOfPlainRun(in, n, p, state);
        std::memcpy(out + o, in + p, runEnd - p);
        o += runEnd - p;
        p = runEnd;
        if (p >= n) break;

        // The byte right after a marker is never a marker itself.
        if (in[p] == '$' && state != MARKERS_IGNORED) {
            p += takeMarker(in, n, p, out, o, state);
            if (p >= n) break;
        }
        const std::uint8_t byte = in[p];
        const LetterCode code =
            state == CONVERSION_OFF ? NOT_A_LETTER : classify(view, static_cast<std::ptrdiff_t>(p), byte);
        if (code == NOT_A_LETTER) {
            out[o++] = byte;
        } else {
            out[o] = letterBytes_[code][0];
            out[o + 1] = letterBytes_[code][1];
            o += letterLength_[code];
            ++changes;
        }
        ++p;
    }
    markerState = state;
    return o;
}

namespace {

std::string progressFigure(std::uint64_t bytesRead, std::uint64_t inputLength) {
    // An empty input has nothing to show a share of; it reads as complete.
    int percent = 100;
    if (inputLength != 0 && bytesRead < inputLength)
        percent = static_cast<int>(static_cast<double>(bytesRead) / static_cast<double>(inputLength) * 100);
    return msg::fill(msg::PROGRESS, std::to_string(percent));
}

}  // namespace

void runConversionPass(host::Console& console, const PassFiles& files, const PassSettings& settings, bool escIgnored,
                       MarkerState& markerState, PassCounters& counters, const PassBlocks& blocks) {
    const BlockConverter converter(settings);
    for (;;) {
        const std::uint64_t left = files.inputLength - std::min(counters.bytesRead, files.inputLength);
        const long n =
            left == 0 ? 0
                      : host::readUntilFull(files.input, blocks.input, std::min<std::uint64_t>(left, INPUT_BLOCK_SIZE));
        console.write(progressFigure(counters.bytesRead, files.inputLength));
        if (n < 0) endRun(console, msg::READ_ERROR, ExitCode::READ_ERROR);
        counters.bytesRead += static_cast<std::uint64_t>(n);
        if (n == 0) return;
        // One key a block, and only ESC counts.
        if (console.keyWaiting() && console.readKey() == ESC_KEY && !escIgnored)
            endRun(console, msg::INTERRUPTED, ExitCode::STOPPED);
        const std::size_t length =
            converter.convert(blocks.input, static_cast<std::size_t>(n), blocks.output, markerState, counters.changes);
        if (!host::writeAll(files.output, std::string_view(reinterpret_cast<const char*>(blocks.output), length)))
            endRun(console, msg::WRITE_ERROR, ExitCode::WRITE_ERROR);
    }
}

}  // namespace kodaris
