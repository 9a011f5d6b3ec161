#include "converter/utf8.h"

namespace kodaris {

bool isValidUtf8Prefix(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        i += asciiPrefixLength(bytes + i, count - i);
        if (i == count) break;
        const Utf8Step step = decodeUtf8(bytes + i, count - i);
        if (step.status == Utf8Status::INVALID) return false;
        i += step.length;  // a TRUNCATED step takes the rest
    }
    return true;
}

}  // namespace kodaris
