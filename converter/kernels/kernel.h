// The inner loops of the pass, behind one interface with one implementation
// per instruction set: plain C++ (every machine), SSE2 and AVX2 (x86-64). The
// best the processor has is chosen once, on first use; KODARIS_KERNEL=scalar,
// sse2 or avx2 forces one (for tests and benchmarks). Every kernel gives the
// same bytes; only the speed differs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kodaris::kernels {

// The widest vector register of any kernel: the tests below are held
// broadcast to it, so a kernel loads them as they are.
inline constexpr std::size_t MAX_WIDTH = 32;
using Broadcast = std::array<std::uint8_t, MAX_WIDTH>;

inline constexpr Broadcast broadcast(std::uint8_t byte) {
    Broadcast lanes{};
    lanes.fill(byte);
    return lanes;
}

// The bytes a scan stops at, as the vector kernels test for them: exact bytes,
// bytes compared with bit 5 cleared (a letter and its other case at once), and
// ranges; with `highBytes`, every byte from 0x80 up stops the vector scan,
// and the caller passes over those that are not in `set`.
struct ScanTests {
    static constexpr std::size_t MAX_TESTS = 16;
    struct Range {
        bool folded;  // bit 5 cleared first
        Broadcast first;
        Broadcast span;
    };
    std::array<bool, 256> set{};
    bool vector = false;  // false: the set needs more tests than there are, and is scanned byte by byte
    bool highBytes = false;
    std::uint8_t exactCount = 0;
    std::uint8_t foldedCount = 0;
    std::uint8_t rangeCount = 0;
    Broadcast exact[MAX_TESTS] = {};
    Broadcast folded[MAX_TESTS] = {};
    Range ranges[MAX_TESTS] = {};
};

// The last stretch of the block a vector copy stored, and where the set's
// bytes lie in it: the copy goes on from it, stop after stop, without looking
// at its bytes again, while the output stays at the offset from the input it
// was stored at: once the offset moves, what was stored ahead may be
// overwritten, and the stretch is done with. One to a block.
struct ScanWindow {
    std::size_t start = 0;
    std::size_t length = 0;  // 0: none
    std::size_t shift = 0;
    std::uint64_t stops = 0;
};

// Table sources into one-byte letters: what each byte from 0x80 up becomes.
struct SubstitutionTables {
    enum Action : std::uint8_t {
        KEEP = 0,           // stays as it is
        SWAP = 1,           // always the letter
        SWAP_UNLESS_FRAME,  // a letter on a box-drawing byte: a frame when a neighbour is box drawing too
        STOP,               // left to the byte steps
    };
    static constexpr std::size_t MAX_BYTES = 16;
    bool enabled = false;
    std::array<Action, 256> actions{};
    std::array<std::uint8_t, 256> letters{};  // a kept byte's letter is the byte itself
    // The same by byte, for the vector kernels; '$' is the first stop.
    std::uint8_t swapCount = 0;
    std::uint8_t frameCount = 0;
    std::uint8_t stopCount = 0;
    Broadcast swapFrom[MAX_BYTES] = {};
    Broadcast swapTo[MAX_BYTES] = {};
    Broadcast frameFrom[MAX_BYTES] = {};
    Broadcast frameTo[MAX_BYTES] = {};
    Broadcast stopAt[MAX_BYTES] = {};
};

// A legacy source into UTF-8: each byte's UTF-8 form (its character in the
// source's code page, or its letter); a length of 0 leaves the byte to the
// byte steps. Bytes below 0x80 but '$' must be themselves.
struct ExpansionTables {
    bool enabled = false;
    std::array<std::uint8_t, 256> length{};
    std::array<std::array<std::uint8_t, 4>, 256> bytes{};
    std::array<bool, 256> letter{};  // counts as a change
};

// UTF-8 into a one-byte destination: the byte for each character of two
// bytes (below U+0800), where it has a plain one; every other character, and
// every other sequence, is left to the byte steps.
struct ContractionTables {
    enum Kind : std::uint8_t { LEAVE = 0, DIRECT, LETTER };
    bool enabled = false;
    std::array<Kind, 0x800> kind{};
    std::array<std::uint8_t, 0x800> byte{};
};

// CROSCII into one byte: the candidates a small letter after them decides
// (see crosciiLetterBeforeLetter) put as their letters; every other
// candidate, '@', '\\' and '$' are left to the byte steps.
struct CrosciiTables {
    static constexpr std::size_t DECIDED = 8;
    bool enabled = false;
    std::array<std::uint8_t, 256> letter{};  // the destination's byte for a decided candidate
    std::array<bool, 256> candidate{};       // one of the DECIDED
    std::array<bool, 256> stop{};            // left to the byte steps always
    Broadcast from[DECIDED] = {};
    Broadcast to[DECIDED] = {};
};

struct Kernel {
    const char* name;
    // The first position from p on (at most n) whose byte may be in the set.
    std::size_t (*next)(const ScanTests& tests, const std::uint8_t* in, std::size_t p, std::size_t n);
    // Copies the bytes from p up to the next that may be in the set into
    // out + o, moves o on by as many and returns that byte's position. Whole
    // stretches are stored: bytes past the copy, up to the output position of
    // input byte n, may be written.
    std::size_t (*copyUntil)(const ScanTests& tests, const std::uint8_t* in, std::size_t p, std::size_t n,
                             std::uint8_t* out, std::size_t& o, ScanWindow& window);
    // Converts the bytes from p into out + o up to the first byte it leaves
    // to the byte steps (a STOP, or one of the last bytes of the block, whose
    // neighbour lies beyond it); o and `changes` (the letters put) go on with
    // it. Returns the position it got to.
    std::size_t (*substitute)(const SubstitutionTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                              std::uint8_t* out, std::size_t& o, std::uint64_t& changes);
    // The same for a legacy source into UTF-8 (up to four bytes written at
    // the output position, however long the form) and for UTF-8 into a
    // one-byte destination.
    std::size_t (*expand)(const ExpansionTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                          std::uint8_t* out, std::size_t& o, std::uint64_t& changes);
    std::size_t (*contract)(const ContractionTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                            std::uint8_t* out, std::size_t& o, std::uint64_t& changes);
    // CROSCII into one byte, as substitute does (output at the input's offset).
    std::size_t (*decideCroscii)(const CrosciiTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                                 std::uint8_t* out, std::size_t& o, std::uint64_t& changes);
};

extern const Kernel SCALAR;
#if defined(__x86_64__) || defined(_M_X64)
extern const Kernel SSE2;
extern const Kernel AVX2;
#endif

// The kernels this processor runs, the plainest first.
std::span<const Kernel* const> available();
// The one KODARIS_KERNEL names, when the processor runs it; else the best.
const Kernel& active();

}  // namespace kodaris::kernels

namespace kodaris::kernels {

// Source detection's scans (detection_*.cpp), one set for each kernel above.
struct DetectionKernel {
    const char* name;
    // The UTF-8 validity check: how many of the n bytes at `in`, which begin
    // a sequence, are whole well-formed sequences. What follows them, when
    // anything does, is no UTF-8 or a sequence cut off at n. `multibyte` is
    // set when those whole sequences hold a character beyond ASCII, and left
    // as it was otherwise.
    std::size_t (*wellFormed)(const std::uint8_t* in, std::size_t n, bool& multibyte);
    // The first of the n bytes that any rule of detection looks at (see
    // STIRRING_BYTES), or n: text without them leaves every rule as it was.
    std::size_t (*firstStirring)(const std::uint8_t* in, std::size_t n);
};

extern const DetectionKernel SCALAR_DETECTION;
#if defined(__x86_64__) || defined(_M_X64)
extern const DetectionKernel SSE2_DETECTION;
extern const DetectionKernel AVX2_DETECTION;
#endif

// The scans that go with the kernel: by default the one a run uses.
const DetectionKernel& detectionKernelFor(const Kernel& kernel = active());

}  // namespace kodaris::kernels
