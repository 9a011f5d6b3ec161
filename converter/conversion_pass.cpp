#include "converter/conversion_pass.h"

#include <cstring>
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

std::size_t BlockConverter::convert(const std::uint8_t* in, std::size_t n, std::uint8_t* out, MarkerState& markerState,
                                    std::uint32_t& changes) const {
    const BlockView view{in, static_cast<std::ptrdiff_t>(n)};
    std::size_t o = 0;
    std::size_t p = 0;
    MarkerState state = markerState;
    while (p < n) {
        // Runs of bytes that can be neither a letter nor a marker are copied
        // whole; with conversion off only a '$' can change anything.
        const std::size_t runStart = p;
        if (state == CONVERSION_OFF) {
            const void* dollar = std::memchr(in + p, '$', n - p);
            p = dollar ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(dollar) - in) : n;
        } else {
            while (p < n && kind_[in[p]] == PLAIN && in[p] != '$') ++p;
        }
        std::memcpy(out + o, in + runStart, p - runStart);
        o += p - runStart;
        if (p >= n) break;

        std::uint8_t byte = in[p];
        if (byte == '$' && state != MARKERS_IGNORED) {
            std::size_t length = 0;
            const std::uint8_t* marker = nullptr;
            if (state == CONVERSION_ON && markerAt(in, n, p, MARKER_OFF)) {
                marker = MARKER_OFF;
                length = sizeof MARKER_OFF;
                state = CONVERSION_OFF;
            } else if (state == CONVERSION_OFF && markerAt(in, n, p, MARKER_ON)) {
                marker = MARKER_ON;
                length = sizeof MARKER_ON;
                state = CONVERSION_ON;
            }
            if (marker) {
                if (settings_.markerOutput == MarkerOutput::COPIED) {
                    std::memcpy(out + o, marker, length);
                    o += length;
                } else if (settings_.markerOutput == MarkerOutput::BLANKS) {
                    std::memset(out + o, ' ', length);
                    o += length;
                }
                p += length;
                if (p >= n) break;
                // The byte right after a marker is never a marker itself.
                byte = in[p];
            }
        }
        if (state == CONVERSION_OFF) {
            out[o++] = byte;
            ++p;
            continue;
        }
        const LetterCode code = classify(view, static_cast<std::ptrdiff_t>(p), byte);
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

// Fills the block but at the end of the input: a short read from the host is
// not the end of the file.
long readBlock(host::File& input, std::uint8_t* block) {
    std::size_t filled = 0;
    while (filled < INPUT_BLOCK_SIZE) {
        long got = input.read(block + filled, INPUT_BLOCK_SIZE - filled);
        if (got < 0) return -1;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<long>(filled);
}

std::string progressFigure(std::uint32_t bytesRead, std::uint32_t inputLength) {
    // An empty input has nothing to show a share of; it reads as complete.
    int percent = 100;
    if (inputLength != 0) percent = static_cast<int>(static_cast<double>(bytesRead) / inputLength * 100);
    return msg::fill(msg::PROGRESS, std::to_string(percent));
}

}  // namespace

void runConversionPass(host::Host& host, const PassFiles& files, const PassSettings& settings, bool escIgnored,
                       MarkerState& markerState, std::uint32_t& bytesRead, std::uint32_t& changes) {
    const BlockConverter converter(settings);
    for (;;) {
        const long n = readBlock(files.input, inputBlock);
        host.write(progressFigure(bytesRead, files.inputLength));
        if (n < 0) {
            host.write(msg::asLine(msg::READ_ERROR));
            throw RunExit{13};
        }
        bytesRead += static_cast<std::uint32_t>(n);
        if (n == 0) return;
        if (host.keyWaiting()) {
            const int key = host.readKey();
            if (key == ESC_KEY && !escIgnored) {
                host.write(msg::asLine(msg::INTERRUPTED));
                throw RunExit{1};
            }
        }
        const std::size_t length =
            converter.convert(inputBlock, static_cast<std::size_t>(n), outputBlock, markerState, changes);
        if (length > 0 && files.output.write(outputBlock, length) != static_cast<long>(length)) {
            host.write(msg::asLine(msg::WRITE_ERROR));
            throw RunExit{14};
        }
    }
}

}  // namespace kodaris
