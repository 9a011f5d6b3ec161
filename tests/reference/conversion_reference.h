// A deliberately plain rendering of the byte steps, for the tests only: no
// tables worked out in advance, every rule read straight as it is written.
// Only the code pages' characters and the fallback table are shared with the
// product, as data that is checked on its own (against the system's iconv
// and the table's own rows).
#pragma once

#include <cstdint>
#include <string>

#include "converter/conversion_pass.h"

namespace reference {

struct ConvertedBlock {
    std::string output;
    std::uint64_t changes = 0;
    std::uint64_t replacements = 0;
};

ConvertedBlock convertBlock(const std::string& block, const kodaris::PassSettings& settings,
                            kodaris::MarkerState& state);

// A whole file read in blocks of 16384 bytes, UTF-8 sources and destinations
// included: a sequence cut by a block's end is completed from the next.
ConvertedBlock convertFile(const std::string& file, const kodaris::PassSettings& settings, kodaris::MarkerState& state);

}  // namespace reference
