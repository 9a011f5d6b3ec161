#include "converter/utf8.h"

#include <algorithm>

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

std::size_t Utf8Validator::completePending(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t joined[2 * MAX_UTF8_LENGTH];
    const std::size_t taken = std::min(count, static_cast<std::size_t>(MAX_UTF8_LENGTH));
    std::memcpy(joined, pending_, pendingLength_);
    std::memcpy(joined + pendingLength_, bytes, taken);
    const Utf8Step step = decodeUtf8(joined, pendingLength_ + taken);
    // A well-formed start: whatever it becomes takes all the carried bytes.
    const std::size_t fromHere = step.length - pendingLength_;
    if (step.status == Utf8Status::INVALID) {
        valid_ = false;
    } else if (step.status == Utf8Status::TRUNCATED) {
        std::memcpy(pending_, joined, step.length);
        pendingLength_ = step.length;
        return fromHere;
    } else {
        multibyte_ = true;
    }
    pendingLength_ = 0;
    return fromHere;
}

bool Utf8Validator::feed(const std::uint8_t* bytes, std::size_t count) {
    if (!valid_) return false;
    std::size_t i = pendingLength_ > 0 ? completePending(bytes, count) : 0;
    while (valid_ && i < count) {
        i += asciiPrefixLength(bytes + i, count - i);
        // Runs of two-byte characters (most accented letters) without the
        // general decoder.
        while (i + 1 < count && bytes[i] >= 0xC2 && bytes[i] <= 0xDF && (bytes[i + 1] & 0xC0) == 0x80) {
            multibyte_ = true;
            i += 2;
        }
        if (i >= count || bytes[i] < 0x80) continue;
        const Utf8Step step = decodeUtf8(bytes + i, count - i);
        if (step.status == Utf8Status::INVALID) {
            valid_ = false;
        } else if (step.status == Utf8Status::TRUNCATED) {
            std::memcpy(pending_, bytes + i, step.length);
            pendingLength_ = step.length;
        } else {
            multibyte_ = true;
        }
        i += step.length;
    }
    return valid_;
}

}  // namespace kodaris
