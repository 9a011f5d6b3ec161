#include "converter/source_detection.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converter/byte_scan.h"
#include "converter/croscii_context.h"
#include "converter/kernels/detection_steps.h"
#include "converter/utf8.h"

namespace kodaris {
namespace {

// The signature and context sets. The four 8-bit
// signatures hold only letters whose byte is no Croatian letter in the other
// three 8-bit standards, so a signature byte can be explained by one standard.
constexpr std::uint8_t CROSCII_SIGNATURE[] = {0x7E, 0x7B, 0x7D, 0x7C, 0x5C};
// Common punctuation (TAB and blank included), the ten CROSCII characters, then
// Y T X I L O V M S C W 7 8 l j x c v; 0x60 is stored twice.
constexpr std::uint8_t CROSCII_NEIGHBOURS[] = {
    0x21, 0x22, 0x23, 0x25, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C, 0x3D,
    0x3E, 0x5F, 0x09, 0x20, 0x40, 0x5C, 0x60, 0x7C, 0x7E, 0x5B, 0x5D, 0x7B, 0x7D, 0x5E, 0x60, 0x59, 0x54,
    0x58, 0x49, 0x4C, 0x4F, 0x56, 0x4D, 0x53, 0x43, 0x57, 0x37, 0x38, 0x6C, 0x6A, 0x78, 0x63, 0x76};
constexpr std::uint8_t LATIN2_SIGNATURE[] = {0x9F, 0xE7, 0xA7, 0xAC, 0xA6, 0xD1};
// Code page 437 box-drawing characters that stand beside 0xD1, 0xB9 or 0xBE
// in a drawn table, where those bytes are lines rather than letters.
constexpr std::uint8_t BOX_BEFORE[] = {0xC6, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD1, 0xD8};
constexpr std::uint8_t BOX_AFTER[] = {0xB5, 0xB8, 0xB9, 0xBB, 0xBC, 0xBE, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF, 0xD1, 0xD8};
constexpr std::uint8_t D_STANDARD_SIGNATURE[] = {0x81, 0x84, 0x82, 0x94, 0x90, 0x99};
constexpr std::uint8_t WIN_EE_SIGNATURE[] = {0x9E, 0x8A};
constexpr std::uint8_t ISO_8859_2_SIGNATURE[] = {0xB9, 0xBE, 0xA9, 0xAE};
constexpr std::uint8_t ISO_BOX_CHECK[] = {0xB9, 0xBE};

using Membership = std::array<bool, 256>;

// NUL belongs to every set: the NUL past a block's valid bytes acts as a separator.
template <std::size_t N>
constexpr Membership membershipOf(const std::uint8_t (&bytes)[N]) {
    Membership table{};
    table[0x00] = true;
    for (std::uint8_t b : bytes) table[b] = true;
    return table;
}

constexpr Membership IN_CROSCII_SIGNATURE = membershipOf(CROSCII_SIGNATURE);
constexpr Membership IN_CROSCII_NEIGHBOURS = membershipOf(CROSCII_NEIGHBOURS);
constexpr Membership IN_LATIN2_SIGNATURE = membershipOf(LATIN2_SIGNATURE);
constexpr Membership IN_BOX_BEFORE = membershipOf(BOX_BEFORE);
constexpr Membership IN_BOX_AFTER = membershipOf(BOX_AFTER);
constexpr Membership IN_D_STANDARD_SIGNATURE = membershipOf(D_STANDARD_SIGNATURE);
constexpr Membership IN_WIN_EE_SIGNATURE = membershipOf(WIN_EE_SIGNATURE);
constexpr Membership IN_ISO_8859_2_SIGNATURE = membershipOf(ISO_8859_2_SIGNATURE);
constexpr Membership IN_ISO_BOX_CHECK = membershipOf(ISO_BOX_CHECK);

// Every byte of any signature, NUL among them: only at these does a byte's
// neighbourhood need a look.
constexpr Membership IN_ANY_SIGNATURE = [] {
    Membership any{};
    for (int b = 0; b < 256; ++b)
        any[b] = IN_CROSCII_SIGNATURE[b] || IN_LATIN2_SIGNATURE[b] || IN_D_STANDARD_SIGNATURE[b] ||
                 IN_WIN_EE_SIGNATURE[b] || IN_ISO_8859_2_SIGNATURE[b];
    return any;
}();

// Every byte from 0x80 up and the CROSCII candidates: what can make a block
// more than plain ASCII.
constexpr Membership IN_PLAIN_ASCII_STOPS = [] {
    Membership stops{};
    for (int b = 0; b < 256; ++b) stops[b] = b >= 0x80 || isCrosciiCandidate(static_cast<std::uint8_t>(b));
    return stops;
}();

// A block without any of the bytes the detection kernels scan for (and
// without a UTF-8 sequence carried into it) leaves every rule where it was:
// they are every signature byte, candidate and high byte.
static_assert([] {
    for (int b = 0; b < 256; ++b)
        if (kernels::STIRRING_BYTES[b] != (IN_PLAIN_ASCII_STOPS[b] || IN_ANY_SIGNATURE[b])) return false;
    return true;
}());

// The standard the byte at p proposes, or UNDETECTED. The five tests run in
// order and a later match overwrites an earlier one; only NUL can match more
// than one, and so it ends on the last test that it passes.
StandardId candidateAt(const BlockView& block, std::ptrdiff_t p) {
    const std::uint8_t before = block[p - 1];
    const std::uint8_t here = block[p];
    const std::uint8_t after = block[p + 1];
    StandardId candidate = UNDETECTED;

    if (IN_CROSCII_SIGNATURE[here]) {
        // A CROSCII letter stands inside a word; beside punctuation or in ASCII
        // art the same character is just itself.
        candidate = CROSCII;
        if (IN_CROSCII_NEIGHBOURS[before]) candidate = UNDETECTED;
        if (IN_CROSCII_NEIGHBOURS[after]) candidate = UNDETECTED;
    }
    if (IN_LATIN2_SIGNATURE[here]) {
        candidate = LATIN2;
        if (here == 0xD1) {
            if (IN_BOX_BEFORE[before]) candidate = UNDETECTED;
            if (IN_BOX_AFTER[after]) candidate = UNDETECTED;
        }
    }
    if (IN_D_STANDARD_SIGNATURE[here]) candidate = D_STANDARD;
    if (IN_WIN_EE_SIGNATURE[here]) candidate = WIN_EE;
    if (IN_ISO_8859_2_SIGNATURE[here]) {
        candidate = ISO_8859_2;
        if (IN_ISO_BOX_CHECK[here] && IN_BOX_BEFORE[before]) candidate = UNDETECTED;
    }
    return candidate;
}

}  // namespace

bool isUtf8WithLetters(const BlockView& block) {
    const auto count = static_cast<std::size_t>(block.count);
    if (!isValidUtf8Prefix(block.bytes, count)) return false;
    // Every letter's form is C4 or C5 and a second byte; ASCII is passed over.
    for (std::size_t i = asciiPrefixLength(block.bytes, count); i + 1 < count;
         i += 1 + asciiPrefixLength(block.bytes + i + 1, count - i - 1)) {
        const std::uint8_t lead = block.bytes[i];
        if (lead != 0xC4 && lead != 0xC5) continue;
        for (LetterCode code = 1; code <= 10; ++code) {
            const std::array<std::uint8_t, 2> form = utf8Form(code);
            if (form[0] == lead && form[1] == block.bytes[i + 1]) return true;
        }
    }
    return false;
}

StandardId detectInBlock(const BlockView& block) {
    static const ByteScanner scanner(IN_ANY_SIGNATURE);
    const auto n = static_cast<std::size_t>(block.count);
    for (std::size_t p = scanner.next(block.bytes, 0, n); p < n; p = scanner.next(block.bytes, p + 1, n)) {
        if (!IN_ANY_SIGNATURE[block.bytes[p]]) continue;
        const StandardId candidate = candidateAt(block, static_cast<std::ptrdiff_t>(p));
        if (candidate != UNDETECTED) return candidate;
    }
    return UNDETECTED;
}

bool isPlainAsciiBlock(const BlockView& block) {
    // Only a high byte or a candidate can make a block more than ASCII.
    static const ByteScanner scanner(IN_PLAIN_ASCII_STOPS);
    CrosciiClassifier croscii(block, false);
    const auto n = static_cast<std::size_t>(block.count);
    for (std::size_t p = scanner.next(block.bytes, 0, n); p < n; p = scanner.next(block.bytes, p + 1, n)) {
        const std::uint8_t byte = block.bytes[p];
        if (byte > 0x7F) return false;
        if (isCrosciiCandidate(byte) && croscii.classify(static_cast<std::ptrdiff_t>(p)) != NOT_A_LETTER) return false;
    }
    return true;
}

namespace {

// How often each byte from 0x80 up stood in the blocks read to decide.
using HighByteCounts = std::array<std::uint64_t, 128>;

void countHighBytes(const BlockView& block, HighByteCounts& counts) {
    const auto n = static_cast<std::size_t>(block.count);
    for (std::size_t p = asciiPrefixLength(block.bytes, n); p < n;) {
        ++counts[block.bytes[p] - 0x80];
        ++p;
        p += asciiPrefixLength(block.bytes + p, n - p);
    }
}

constexpr StandardId EIGHT_BIT_STANDARDS[] = {LATIN2, D_STANDARD, WIN_EE, ISO_8859_2};

std::uint64_t lettersIn(StandardId standard, const HighByteCounts& counts) {
    std::uint64_t letters = 0;
    // Each table's ten bytes differ from one another, so none counts twice.
    for (std::uint8_t byte : builtInTable(standard))
        if (byte >= 0x80) letters += counts[byte - 0x80];
    return letters;
}

// The standard the rules decided, unless fewer than half the high bytes read
// are its letters and another 8-bit standard reads more of them as letters:
// the one that reads the most then (the first of them in the rules' order
// on a tie among them).
StandardId checkAgainstText(StandardId decided, const HighByteCounts& counts) {
    if (std::find(std::begin(EIGHT_BIT_STANDARDS), std::end(EIGHT_BIT_STANDARDS), decided) ==
        std::end(EIGHT_BIT_STANDARDS))
        return decided;
    std::uint64_t total = 0;
    for (std::uint64_t count : counts) total += count;
    std::uint64_t best = lettersIn(decided, counts);
    // A text whose high bytes are mostly this standard's letters is what
    // the first deciding byte said.
    if (2 * best >= total) return decided;
    StandardId chosen = decided;
    for (StandardId other : EIGHT_BIT_STANDARDS) {
        const std::uint64_t letters = lettersIn(other, counts);
        if (letters > best) {
            best = letters;
            chosen = other;
        }
    }
    return chosen;
}

}  // namespace

namespace {

// What the blocks read so far have shown, block by block.
class BlockScan {
public:
    // The next block (all of INPUT_BLOCK_SIZE bytes but the file's last);
    // false once nothing later can change the outcome.
    bool take(const std::uint8_t* bytes, std::size_t n) {
        const BlockView view{bytes, static_cast<std::ptrdiff_t>(n)};
        passedOver_ = false;
        if (decided_ == UNDETECTED) {
            // Plain ASCII prose changes nothing here, and is passed over at
            // the cost of one vector scan.
            const bool quiet = !utf8_.pending() && kernel_.firstStirring(bytes, n) == n;
            passedOver_ = quiet;
            if (!quiet) {
                utf8_.feed(bytes, n);
                decided_ = first_ && isUtf8WithLetters(view) ? UTF8 : detectInBlock(view);
                countHighBytes(view, counts_);
                plainAscii_ = plainAscii_ && decided_ == UNDETECTED && isPlainAsciiBlock(view);
            }
        } else {
            utf8_.feed(bytes, n);
        }
        first_ = false;
        // UTF-8 either way; or decided, and no longer UTF-8 by its form.
        return !(decided_ == UTF8 || (decided_ != UNDETECTED && !utf8_.validSoFar()));
    }

    // The file's source, given whether its last block has been taken.
    StandardId standard(bool atEnd) const {
        return atEnd && utf8_.wholeFileIsUtf8() ? UTF8 : checkAgainstText(decided_, counts_);
    }
    bool plainAscii() const { return plainAscii_; }
    // The last block taken was passed over: nothing decided yet, and none
    // of the bytes the rules look at in it.
    bool passedOver() const { return passedOver_; }

private:
    const kernels::DetectionKernel& kernel_ = kernels::detectionKernelFor();
    Utf8Validator utf8_{kernel_};
    HighByteCounts counts_{};
    StandardId decided_ = UNDETECTED;
    bool plainAscii_ = true;
    bool first_ = true;
    bool passedOver_ = false;
};

// Puts the input right after the `inOutput` bytes the output holds; where
// the input cannot go there, both go back to their start. False when the
// input cannot be put anywhere known.
bool goOnAfterOutput(host::File& input, host::File* output, std::uint64_t& inOutput) {
    if (inOutput > 0) {
        if (input.seekTo(inOutput)) return true;
        if (!output->seekToStart()) return false;
        inOutput = 0;
    }
    return input.seekToStart();
}

}  // namespace

DetectionResult scanForSourceStandard(host::File& input, std::uint64_t length, std::uint8_t* buffer, std::size_t size,
                                      host::File* output) {
    const std::size_t piece = std::max(INPUT_BLOCK_SIZE, size - size % INPUT_BLOCK_SIZE);
    BlockScan scan;
    bool atEnd = false;
    std::uint64_t scanned = 0;
    std::size_t lastFill = 0;  // the bytes of the last piece read, at the buffer's start
    // The pass writes whole output pieces; what goes out here is a number of them.
    bool quietSoFar = output != nullptr && piece % OUTPUT_PIECE == 0;
    bool quietInBuffer = false;  // the piece in the buffer is whole, quiet and not yet out
    std::uint64_t inOutput = 0;
    for (bool more = true; more;) {
        const std::uint64_t left = length - std::min(scanned, length);
        if (left == 0) {
            atEnd = true;
            break;
        }
        // A quiet piece goes out only once another is read: a file read in
        // one piece is converted from the buffer, and its output written once.
        if (quietInBuffer) {
            quietInBuffer = false;
            if (host::writeAll(*output, std::string_view(reinterpret_cast<const char*>(buffer), lastFill))) {
                inOutput += lastFill;
            } else {
                // The pass writes it again and meets the failure itself.
                quietSoFar = false;
                if (!output->seekTo(inOutput)) return {DetectionStatus::WRITE_FAILED};
            }
        }
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece));
        // Read until full, as the pass reads: a failure still lets the whole
        // blocks before it be looked at, which may decide without it.
        std::size_t filled = 0;
        bool failed = false;
        while (filled < wanted) {
            const long got = input.read(buffer + filled, wanted - filled);
            if (got < 0) failed = true;
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
        const std::size_t whole = failed ? filled - filled % INPUT_BLOCK_SIZE : filled;
        quietSoFar = quietSoFar && filled == piece && !failed;
        for (std::size_t at = 0; more && at < whole; at += INPUT_BLOCK_SIZE) {
            const std::size_t n = std::min(INPUT_BLOCK_SIZE, whole - at);
            more = scan.take(buffer + at, n);
            quietSoFar = quietSoFar && scan.passedOver();
            // A short block is the file's last.
            if (more && n < INPUT_BLOCK_SIZE) {
                atEnd = true;
                more = false;
            }
        }
        // A marker's '$' changes what comes after it.
        quietSoFar = quietSoFar && more && std::memchr(buffer, '$', filled) == nullptr;
        quietInBuffer = quietSoFar;
        if (more && failed) return {DetectionStatus::READ_FAILED};
        if (more && filled == 0) {
            atEnd = true;
            more = false;
        }
        // Where the reads failed, the position in the file is not known; a
        // read at the end leaves the buffer as it was.
        if (filled > 0 || failed) lastFill = failed ? 0 : filled;
        scanned += filled;
    }
    // Everything read is still at the buffer's start, and the input stands
    // right after it: the conversion takes it from there.
    const std::size_t held = scanned == lastFill ? lastFill : 0;
    const StandardId standard = scan.standard(atEnd);
    if (standard == UNDETECTED) return {DetectionStatus::NOT_DETECTED, UNDETECTED, scan.plainAscii(), held, inOutput};
    if (held == 0 && !goOnAfterOutput(input, output, inOutput)) return {DetectionStatus::READ_FAILED};
    return {DetectionStatus::DECIDED, standard, false, held, inOutput};
}

DetectionResult detectForConversion(std::unique_ptr<host::File>& input, std::optional<std::uint64_t> length,
                                    std::uint8_t* buffer, std::size_t size, host::File* output) {
    const bool stream = !length;
    // A file that tells a length of 0 (as /proc files do) is read to its end.
    DetectionResult detected = scanForSourceStandard(*input, length && *length > 0 ? *length : UINT64_MAX, buffer,
                                                     stream ? INPUT_BLOCK_SIZE : size, stream ? nullptr : output);
    if (detected.status != DetectionStatus::DECIDED && !detected.plainAscii) return detected;
    if (detected.held > 0 && !stream) {
        input = std::make_unique<HeldInput>(std::move(input), buffer, detected.held);
        return detected;
    }
    // Plain ASCII was not taken back, nor a stream held.
    if (detected.plainAscii && detected.held == 0) {
        if (!goOnAfterOutput(*input, output, detected.inOutput)) return {DetectionStatus::READ_FAILED};
    } else if (detected.held > 0 && !input->seekToStart()) {
        return {DetectionStatus::READ_FAILED};
    }
    detected.held = 0;
    return detected;
}

long HeldInput::read(void* buffer, std::size_t size) {
    if (taken_ == count_) return file_->read(buffer, size);
    const std::size_t n = std::min(size, count_ - taken_);
    // Read back into the buffer it stands in, it is in place already.
    if (buffer != held_ + taken_) std::memmove(buffer, held_ + taken_, n);
    taken_ += n;
    return static_cast<long>(n);
}

bool HeldInput::seekToStart() {
    taken_ = count_;
    return file_->seekToStart();
}

}  // namespace kodaris
