// The conversion pass: the input read in blocks, every byte classified by the
// source standard and written in the destination standard, the "$off$" and
// "$on$" markers honoured, progress shown and letters counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converter/block_view.h"
#include "converter/run_options.h"
#include "converter/standards.h"
#include "platform/host.h"

namespace kodaris {

// The two block buffers of a run, reused for every block and file; the input
// block serves source detection too.
extern std::uint8_t inputBlock[INPUT_BLOCK_SIZE];
extern std::uint8_t outputBlock[OUTPUT_BLOCK_SIZE];

// What the byte steps need to know of the run.
struct PassSettings {
    StandardId source;
    StandardId destination;
    LetterTable sourceTable;
    LetterTable destinationTable;
    MarkerOutput markerOutput;
    bool contextRulesOff;
};

// The letter code of the byte at p by a table search, with the guard for
// box-drawing neighbours and the case rule for Đ.
LetterCode classifyByTable(const LetterTable& table, const BlockView& block, std::ptrdiff_t p);

// The byte steps for one file's settings, with every byte's class worked out
// once, so the per-byte work is a table look-up for all but the letters.
class BlockConverter {
public:
    explicit BlockConverter(const PassSettings& settings);

    // Converts one block of n bytes (1 to INPUT_BLOCK_SIZE) into `out`, which
    // has room for OUTPUT_BLOCK_SIZE bytes. Returns the bytes put there;
    // updates the marker state and adds the letters found to `changes`.
    std::size_t convert(const std::uint8_t* in, std::size_t n, std::uint8_t* out, MarkerState& markerState,
                        std::uint64_t& changes) const;

private:
    enum ByteKind : std::uint8_t { PLAIN, FIXED_LETTER, TABLE_LETTER, CROSCII_CANDIDATE };

    // The end of the run of bytes from p that nothing can change.
    std::size_t endOfPlainRun(const std::uint8_t* in, std::size_t n, std::size_t p, MarkerState state) const;
    // A marker at p switches the state and puts its output at `out`; returns
    // the bytes it took (0 when none is there).
    std::size_t takeMarker(const std::uint8_t* in, std::size_t n, std::size_t p, std::uint8_t* out, std::size_t& o,
                           MarkerState& state) const;
    LetterCode classify(const BlockView& view, std::ptrdiff_t p, std::uint8_t byte) const;

    PassSettings settings_;
    const LetterTable* recognitionTable_;  // the table searched for this source
    ByteKind kind_[256];
    LetterCode fixedCode_[256];
    std::uint8_t letterBytes_[12][2];
    std::uint8_t letterLength_[12];
};

struct PassFiles {
    host::File& input;
    host::File& output;
    // The input's length when it was opened: no more is read, so an input
    // that grows meanwhile (the run's own screen text going into it) ends.
    std::uint64_t inputLength;
};

// The buffers the pass reads into and converts into.
struct PassBlocks {
    std::uint8_t* input;   // INPUT_BLOCK_SIZE bytes
    std::uint8_t* output;  // OUTPUT_BLOCK_SIZE bytes
};

struct PassCounters {
    std::uint64_t bytesRead = 0;
    std::uint64_t changes = 0;  // bytes that got a letter code
};

// Converts the whole input into the output. Ends the run (RunExit 1, 13 or 14,
// after its message) on ESC, a read failure or a write failure; the caller's
// guards close and delete the files on the way out.
void runConversionPass(host::Console& console, const PassFiles& files, const PassSettings& settings, bool escIgnored,
                       MarkerState& markerState, PassCounters& counters, const PassBlocks& blocks);

}  // namespace kodaris
