// A deliberately plain rendering of the byte steps, for the tests only: no
// tables worked out in advance, every rule read straight as it is written.
#pragma once

#include <cstdint>
#include <string>

#include "converter/conversion_pass.h"

namespace reference {

struct ConvertedBlock {
    std::string output;
    std::uint64_t changes = 0;
};

ConvertedBlock convertBlock(const std::string& block, const kodaris::PassSettings& settings,
                            kodaris::MarkerState& state);

}  // namespace reference
