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

// What a CROSCII piece asks of the context rules, in the order of the block:
// the letter code (0 for none) of the byte at p, a candidate its neighbours
// alone do not decide or a letter of the other source read with it; and, for
// a run of '@' or '\\' whose neighbours leave only the run to decide, the
// last position up to which, from p on, nothing in the run keeps an '@'
// (a dotted word after it) or a '\\' (a drive colon before it) from being a
// letter; below p when p itself has one.
struct CrosciiResolver {
    std::uint8_t (*classify)(void* context, std::size_t p);
    std::size_t (*undotted)(void* context, std::size_t p);
    std::size_t (*undriven)(void* context, std::size_t p);
    void* context;
};

// CROSCII (with /BBS, and Latin 2 with it) into a legacy destination or
// UTF-8: what each byte is to the kernel, and the bytes each letter code puts.
struct CrosciiTables {
    enum Kind : std::uint8_t {
        PLAIN = 0,  // copied as it is
        LOCAL,      // a candidate the byte before it or after it may decide (see crosciiLetterBeside)
        ASK,        // the resolver decides ('@' and '\\' too); when it is no letter, it is copied as it is
        LEAVE,      // left to the byte steps (a marker's '$', a byte of the code page into UTF-8)
    };
    static constexpr std::size_t CANDIDATES = 10;
    bool enabled = false;
    bool highBytes = false;       // some byte from 0x80 up is not PLAIN
    std::uint8_t blendCount = 0;  // the candidates whose letters are one byte, blended in the vector
    std::array<Kind, 256> kind{};
    std::array<std::uint8_t, 256> code{};  // a candidate's letter code when it is one (Dj for '\\')
    std::array<std::array<std::uint8_t, 2>, 12> letter{};
    std::array<std::uint8_t, 12> length{};  // of each letter code's bytes; 0 for none
    // Each of those bytes and its letter.
    Broadcast from[CANDIDATES] = {};
    Broadcast to[CANDIDATES] = {};
    // The same by the low four bits of the candidate, for '@' and '[' to '^'
    // and for '`' and '{' to '~' (bit 5 set), twice over.
    Broadcast lowLetters = {};
    Broadcast highLetters = {};
    Broadcast lowSingle = {};  // 0xFF for those whose letter is one byte
    Broadcast highSingle = {};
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
    // CROSCII: converts the bytes from p into out + o up to the first LEAVE
    // byte or the block's end, asking the resolver where the neighbours do
    // not decide; o and `changes` go on with it. Bytes past the output, up to
    // four for each input byte, may be written. Returns the position it got to.
    std::size_t (*decideCroscii)(const CrosciiTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
                                 std::uint8_t* out, std::size_t& o, std::uint64_t& changes,
                                 const CrosciiResolver& resolver);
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
