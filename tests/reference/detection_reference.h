// A deliberately plain second reading of source detection, for tests only:
// the sets as hex strings, the block view and membership spelled out, one
// loop over the positions. The product's detectInBlock must agree with it.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

std::vector<std::uint8_t> parseHex(const char* text);

// The standard the block's first deciding byte names (2 to 6), or 255.
int detectInBlock(const std::vector<std::uint8_t>& block);

}  // namespace reference
