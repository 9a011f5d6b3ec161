// Tells a CROSCII letter from the same ASCII character used as punctuation,
// in addresses, paths, exponents, smileys or escape sequences, by the bytes
// around it in its block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "converter/block_view.h"
#include "converter/standards.h"

namespace kodaris {

// The letter code of the byte at p (0 <= p < block.count). With
// contextRulesOff (/GLUP) every context test answers no; the ESC test before
// '[' and the case choice for '\' still apply.
LetterCode classifyCroscii(const BlockView& block, std::ptrdiff_t p, bool contextRulesOff);

// The ten bytes that classifyCroscii can turn into letters, as a table indexed
// by byte; every other byte is never a CROSCII letter.
inline constexpr std::array<bool, 256> CROSCII_CANDIDATES = [] {
    std::array<bool, 256> candidates{};
    for (std::uint8_t c : CROSCII_TABLE) candidates[c] = true;
    return candidates;
}();

inline constexpr bool isCrosciiCandidate(std::uint8_t byte) {
    return CROSCII_CANDIDATES[byte];
}

}  // namespace kodaris
