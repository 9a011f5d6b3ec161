#include "converter/utf8.h"

#include <algorithm>

namespace kodaris {

bool isValidUtf8Prefix(const std::uint8_t* bytes, std::size_t count, const kernels::DetectionKernel& check) {
    bool multibyte = false;
    const std::size_t whole = check.wellFormed(bytes, count, multibyte);
    return whole == count || decodeUtf8(bytes + whole, count - whole).status == Utf8Status::TRUNCATED;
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
    const std::size_t from = pendingLength_ > 0 ? completePending(bytes, count) : 0;
    if (!valid_ || from >= count) return valid_;
    const std::size_t whole = from + check_->wellFormed(bytes + from, count - from, multibyte_);
    if (whole == count) return true;
    // What stops the check is no UTF-8, or a sequence the block's end cuts off.
    const Utf8Step step = decodeUtf8(bytes + whole, count - whole);
    if (step.status == Utf8Status::TRUNCATED) {
        std::memcpy(pending_, bytes + whole, step.length);
        pendingLength_ = step.length;
    } else {
        valid_ = false;
    }
    return valid_;
}

}  // namespace kodaris
