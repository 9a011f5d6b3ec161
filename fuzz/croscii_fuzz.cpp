// Any bytes as one input block: the first byte picks /GLUP, the rest (up to
// 16384 bytes) is the block. Every position is classified; a letter code must
// be 0 to 11, and 0 for every byte that is not one of the ten candidates. The
// classifier that reads the block in order gives the same codes, and each
// stretch it answers for holds its fact at every position in it.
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
    CrosciiClassifier inOrder(block, contextRulesOff);
    CrosciiClassifier stretches(block, contextRulesOff);
    for (std::ptrdiff_t p = 0; p < block.count; ++p) {
        const LetterCode code = classifyCroscii(block, p, contextRulesOff);
        if (code > CAPITAL_DJ_UPPER) std::abort();
        if (code != NOT_A_LETTER && !isCrosciiCandidate(bytes[p])) std::abort();
        if (isCrosciiCandidate(bytes[p]) && inOrder.classify(p) != code) std::abort();
        // Where the stretch ends, the next position asked for has the fact
        // (or is past the block).
        if (!contextRulesOff && (bytes[p] == '@' || bytes[p] == '\\')) {
            const std::ptrdiff_t undotted = stretches.undottedThrough(p);
            const std::ptrdiff_t undriven = stretches.undrivenThrough(p);
            if (undotted < p - 1 || undriven < p - 1) std::abort();
            if ((undotted < p) != CrosciiClassifier(block, false).dottedWordAfter(p)) std::abort();
            if ((undriven < p) != CrosciiClassifier(block, false).driveBefore(p)) std::abort();
        }
    }
    return 0;
}
