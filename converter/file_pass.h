// The program's pass over one file: the input read in pieces of several
// 16384-byte blocks into the run's static buffers and converted block by
// block, progress shown, ESC taken, the output written in whole pages; a
// failure ends the run.
#pragma once

#include <cstdint>
#include <optional>

#include "converter/conversion_pass.h"
#include "converter/report.h"
#include "platform/host.h"

namespace kodaris {

// The two buffers of a run, reused for every piece and file; the input's first
// block serves source detection too.
extern std::uint8_t inputBlock[INPUT_PIECE_SIZE];
extern std::uint8_t outputBlock[OUTPUT_BUFFER_SIZE];

struct PassFiles {
    host::File& input;
    host::File& output;
    // The input's length when it was opened: no more is read, so an input
    // that grows meanwhile (the run's own screen text going into it) ends.
    // None for a pipe, read to its end without a progress figure; 0 for a
    // file that tells no length (a /proc file), read to its end too.
    std::optional<std::uint64_t> inputLength;
    // The input's first bytes, in the output already as they stand (source
    // detection wrote them): whole output pieces of bytes that every
    // conversion from a detected standard copies as they are, no '$' among
    // them. The input and the output stand right after them.
    std::uint64_t inOutput = 0;
};

// The buffers the pass reads into and converts into.
struct PassBlocks {
    std::uint8_t* input;   // INPUT_PIECE_SIZE bytes
    std::uint8_t* output;  // OUTPUT_BUFFER_SIZE bytes
};

// Converts the whole input into the output. Ends the run (RunExit 1, 13 or 14,
// after its message) on ESC, a read failure or a write failure; the caller's
// guards close and delete the files on the way out.
void runConversionPass(Report& report, const PassFiles& files, const PassSettings& settings, bool escIgnored,
                       MarkerState& markerState, PassCounters& counters, const PassBlocks& blocks);

}  // namespace kodaris
