// Any bytes as one input block: the first byte picks /GLUP, the rest (up to
// 16384 bytes) is the block. Every position is classified; a letter code must
// be 0 to 11, and 0 for every byte that is not one of the ten candidates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "converter/croscii_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kodaris;
    if (size < 2) return 0;
    const bool contextRulesOff = (data[0] & 1) != 0;
    // A copy of exactly n bytes, so that the sanitizer catches any read past the valid bytes.
    const std::size_t n = std::min(size - 1, INPUT_BLOCK_SIZE);
    const std::vector<std::uint8_t> bytes(data + 1, data + 1 + n);
    const BlockView block{bytes.data(), static_cast<std::ptrdiff_t>(n)};
    for (std::ptrdiff_t p = 0; p < block.count; ++p) {
        const LetterCode code = classifyCroscii(block, p, contextRulesOff);
        if (code > CAPITAL_DJ_UPPER) std::abort();
        if (code != NOT_A_LETTER && !isCrosciiCandidate(bytes[p])) std::abort();
    }
    return 0;
}
