// One block through the pass with a given kernel, for the tests that hold
// the kernels to each other and to the plain rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/block_view.h"
#include "converter/conversion_pass.h"
#include "converter/kernels/kernel.h"

namespace kodaris {

struct Converted {
    std::string bytes;
    std::uint64_t changes = 0;
    std::uint64_t replacements = 0;
    MarkerState state = CONVERSION_ON;

    bool operator==(const Converted&) const = default;
};

// The block's output, a UTF-8 sequence left open at its end included.
inline Converted convertWith(const kernels::Kernel& kernel, const PassSettings& settings, const std::string& in,
                             MarkerState start) {
    static std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
    BlockConverter converter(settings, kernel);
    PassCounters counters;
    Converted result;
    result.state = start;
    const std::size_t length = converter.convert(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(),
                                                 out.data(), result.state, counters);
    result.bytes.assign(reinterpret_cast<const char*>(out.data()), length);
    const std::size_t rest = converter.finish(out.data(), counters);
    result.bytes.append(reinterpret_cast<const char*>(out.data()), rest);
    result.changes = counters.changes;
    result.replacements = counters.replacements;
    return result;
}

}  // namespace kodaris
