/*
 * Checks the UTF-8 form of one block, or of a file fed in order. The kernel measures the
 * well-formed start, then decodeUtf8 tells a sequence cut at the end from a wrong byte. Cut bytes
 * and both flags last between blocks.
 */
#include "converter/utf8.h"

namespace kodaris {

bool isValidUtf8Prefix(const std::uint8_t* bytes, std::size_t count, const kernels::DetectionKernel& check) {
    bool multibyte = false;
    const std::size_t whole = check.wellFormed(bytes, count, multibyte);
    // Equality is tested first because decodeUtf8 needs at least one byte.
    return whole == count || decodeUtf8(bytes + whole, count - whole).status == Utf8Status::TRUNCATED;
}

std::size_t Utf8Validator::completePending(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t joined[2 * MAX_UTF8_LENGTH];
    std::size_t fromHere = 0;
    const Utf8Step step = carried_.join(bytes, count, joined, fromHere);
    if (step.status == Utf8Status::INVALID) valid_ = false;
    // The kernel never gets a character split between blocks whole, so it is noted here.
    if (step.status == Utf8Status::VALID) multibyte_ = true;
    return fromHere;
}

bool Utf8Validator::feed(const std::uint8_t* bytes, std::size_t count) {
    if (!valid_) return false;
    const std::size_t from = carried_.empty() ? 0 : completePending(bytes, count);
    // With E2 82 carried, a block AC 41 gives from 1, and checking resumes at 41.
    if (!valid_ || from >= count) return valid_;
    const std::size_t whole = from + check_->wellFormed(bytes + from, count - from, multibyte_);
    if (whole == count) return true;
    // What stops the check is no UTF-8, or a sequence the block's end cuts off.
    const Utf8Step step = decodeUtf8(bytes + whole, count - whole);
    if (step.status == Utf8Status::TRUNCATED) {
        carried_.carry(bytes + whole, step.length);
    } else {
        valid_ = false;
    }
    return valid_;
}

}  // namespace kodaris
