// A deliberately plain model of the CROSCII context rules, for tests only:
// sets as strings of bytes, the block view as a function, every predicate a
// plain loop. The product's classifyCroscii must agree with it everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace reference {

// The letter code (0 to 11) of block[p], the block being all of `block`.
std::uint8_t classifyCroscii(const std::string& block, long p, bool contextRulesOff);

}  // namespace reference
