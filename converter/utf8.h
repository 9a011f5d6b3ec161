// UTF-8 read and written strictly: each Unicode scalar value (U+0000..U+10FFFF
// without the surrogates U+D800..U+DFFF) has exactly one form, its shortest.
//
// Bytes that are no such form are taken as maximal subparts, the practice the
// Unicode Standard recommends and web browsers follow: the longest run of
// bytes at the read position that could still begin a well-formed character
// (at least one byte) counts as one invalid sequence, so the caller puts one
// U+FFFD in its place and reads on after it. For example E2 82 41 is one
// invalid E2 82 and then 'A'; ED A0 80 (a surrogate) is three invalid single
// bytes, as no character begins ED A0; C0 80 (an overlong NUL) is two.
// Because the rule looks only at the bytes from the read position on, text
// read block by block gives the same characters as read whole, provided a
// sequence cut at a block's end is carried into the next block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "converter/kernels/kernel.h"

namespace kodaris {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
inline constexpr char32_t MAX_CODE_POINT = 0x10FFFF;
inline constexpr int MAX_UTF8_LENGTH = 4;

enum class Utf8Status : std::uint8_t {
    VALID,      // a whole character
    INVALID,    // a maximal subpart: replace it with one U+FFFD
    TRUNCATED,  // a well-formed start that runs to the end of the available bytes
};

// One step of decoding. For INVALID and TRUNCATED the code point is U+FFFD,
// what a caller writes for the bytes; at the end of the input that is also the
// right output for a TRUNCATED sequence, one U+FFFD for its bytes.
struct Utf8Step {
    char32_t codePoint;
    std::uint8_t length;  // bytes taken, 1 to 4; for TRUNCATED all that were available
    Utf8Status status;
};

// What a byte says as the first of a sequence: how long the sequence is (0
// when no sequence begins with it: continuation bytes 80..BF, C0 and C1, which
// could only begin overlong forms, and F5..FF, which could only begin values
// above U+10FFFF), the bits of the value it carries, and the range of the
// second byte. The second byte's range is where overlong forms (E0 and F0),
// surrogates (ED) and values above U+10FFFF (F4) are cut off; every later
// byte is 80..BF.
struct Utf8Lead {
    std::uint8_t length;
    std::uint8_t valueMask;
    std::uint8_t secondLow;
    std::uint8_t secondHigh;
};

inline constexpr std::array<Utf8Lead, 256> UTF8_LEADS = [] {
    std::array<Utf8Lead, 256> leads{};
    for (int b = 0x00; b <= 0x7F; ++b) leads[b] = {1, 0x7F, 0, 0};
    for (int b = 0xC2; b <= 0xDF; ++b) leads[b] = {2, 0x1F, 0x80, 0xBF};
    for (int b = 0xE0; b <= 0xEF; ++b) leads[b] = {3, 0x0F, 0x80, 0xBF};
    for (int b = 0xF0; b <= 0xF4; ++b) leads[b] = {4, 0x07, 0x80, 0xBF};
    leads[0xE0].secondLow = 0xA0;   // below: U+0000..U+07FF in three bytes
    leads[0xED].secondHigh = 0x9F;  // above: U+D800..U+DFFF
    leads[0xF0].secondLow = 0x90;   // below: U+0000..U+FFFF in four bytes
    leads[0xF4].secondHigh = 0x8F;  // above: U+110000 and up
    return leads;
}();

// Decodes the sequence at p, of which `available` bytes (at least 1) may be
// read; never reads beyond them. A caller at the end of a block that gets
// TRUNCATED carries those bytes in front of the next block; at the end of the
// input it writes one U+FFFD for them.
constexpr Utf8Step decodeUtf8(const std::uint8_t* p, std::size_t available) {
    const std::uint8_t first = p[0];
    if (first < 0x80) return {first, 1, Utf8Status::VALID};
    const Utf8Lead lead = UTF8_LEADS[first];
    if (lead.length == 0) return {REPLACEMENT_CHARACTER, 1, Utf8Status::INVALID};
    char32_t codePoint = first & lead.valueMask;
    std::uint8_t low = lead.secondLow;
    std::uint8_t high = lead.secondHigh;
    for (std::uint8_t i = 1; i < lead.length; ++i) {
        if (i == available) return {REPLACEMENT_CHARACTER, i, Utf8Status::TRUNCATED};
        const std::uint8_t b = p[i];
        if (b < low || b > high) return {REPLACEMENT_CHARACTER, i, Utf8Status::INVALID};
        codePoint = codePoint << 6 | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {codePoint, lead.length, Utf8Status::VALID};
}

// Writes the UTF-8 form of codePoint at out (room for MAX_UTF8_LENGTH bytes)
// and returns its length, 1 to 4. A value that is no scalar value (a
// surrogate, or above U+10FFFF) is written as U+FFFD, so what comes out is
// always well-formed.
constexpr int encodeUtf8(char32_t codePoint, std::uint8_t* out) {
    if (codePoint < 0x80) {
        out[0] = static_cast<std::uint8_t>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | codePoint >> 6);
        out[1] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > MAX_CODE_POINT) codePoint = REPLACEMENT_CHARACTER;
    if (codePoint < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | codePoint >> 12);
        out[1] = static_cast<std::uint8_t>(0x80 | (codePoint >> 6 & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | codePoint >> 18);
    out[1] = static_cast<std::uint8_t>(0x80 | (codePoint >> 12 & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (codePoint >> 6 & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    return 4;
}

// How many of the first `count` bytes are ASCII before the first byte above
// 0x7F (count when there is none): most text is mostly ASCII, and a run of it
// is copied or passed over whole. Tests 32 or 16 bytes at a time where the
// machine has AVX2 or SSE2 (every x86-64 has SSE2), eight elsewhere.
inline std::size_t asciiPrefixLength(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
#if defined(__AVX2__)
    for (; i + 32 <= count; i += 32) {
        const __m256i piece = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(piece));
        if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(high));
    }
#endif
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(piece));
        if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(high));
    }
#endif
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (i < count && bytes[i] < 0x80) ++i;
    return i;
}

// True when the bytes are well-formed UTF-8 but for, perhaps, a sequence cut
// off at their end: what detection asks of a file's first block.
bool isValidUtf8Prefix(const std::uint8_t* bytes, std::size_t count,
                       const kernels::DetectionKernel& check = kernels::detectionKernelFor());

// A sequence that a block's end cut off, carried into the next block: what
// the validity check and the conversion from UTF-8 both do with it.
class CarriedSequence {
public:
    bool empty() const { return length_ == 0; }
    void carry(const std::uint8_t* bytes, std::size_t length) {
        std::memcpy(bytes_, bytes, length);
        length_ = length;
    }
    void drop() { length_ = 0; }
    // The carried bytes completed from the `count` bytes of the next block:
    // the sequence they make (its bytes in `joined`), and in `fromHere` how
    // many of the block's bytes it took. The carried bytes are a
    // well-formed start, so it takes all of them; one that the block is
    // still too short to finish stays carried, any other is dropped.
    Utf8Step join(const std::uint8_t* bytes, std::size_t count, std::uint8_t (&joined)[2 * MAX_UTF8_LENGTH],
                  std::size_t& fromHere) {
        const std::size_t taken = count < MAX_UTF8_LENGTH ? count : MAX_UTF8_LENGTH;
        std::memcpy(joined, bytes_, length_);
        std::memcpy(joined + length_, bytes, taken);
        const Utf8Step step = decodeUtf8(joined, length_ + taken);
        fromHere = step.length - length_;
        if (step.status == Utf8Status::TRUNCATED)
            carry(joined, step.length);
        else
            drop();
        return step;
    }

private:
    std::uint8_t bytes_[MAX_UTF8_LENGTH] = {};
    std::size_t length_ = 0;
};

// Follows a file block by block and tells whether the whole of it is UTF-8:
// well-formed from its first byte to its last, with at least one character
// beyond ASCII (a byte-order mark is one). A sequence that a block's end cuts
// off is completed from the next block; one still cut off at the end of the
// file makes the file no UTF-8. Once a byte is no UTF-8 the rest is not
// looked at.
class Utf8Validator {
public:
    explicit Utf8Validator(const kernels::DetectionKernel& check = kernels::detectionKernelFor()) : check_(&check) {}

    // The next block of the file; false from the first byte that is no UTF-8 on.
    bool feed(const std::uint8_t* bytes, std::size_t count);
    bool validSoFar() const { return valid_; }
    // A sequence the last block cut off waits for the next one.
    bool pending() const { return !carried_.empty(); }
    // After the file's last block.
    bool wholeFileIsUtf8() const { return valid_ && carried_.empty() && multibyte_; }

private:
    // From `bytes`, the sequence cut off by the last block; the bytes of
    // this block it took.
    std::size_t completePending(const std::uint8_t* bytes, std::size_t count);

    const kernels::DetectionKernel* check_;
    bool valid_ = true;
    bool multibyte_ = false;
    CarriedSequence carried_;
};

}  // namespace kodaris
