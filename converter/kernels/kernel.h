// The inner loops of the pass, behind one interface with one implementation
// per instruction set: plain C++ (every machine), SSE2, AVX2 and AVX-512
// (x86-64). The best the processor has is chosen once, on first use;
// KODARIS_KERNEL=scalar, sse2, avx2 or avx512 forces one (for tests and
// benchmarks). Every kernel gives the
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

// Table sources into one-byte letters, and into ASCII (where a letter may
// be two bytes): what each byte from 0x80 up becomes.
struct SubstitutionTables {
    enum Action : std::uint8_t {
        KEEP = 0,           // stays as it is
        SWAP = 1,           // always the letter
        SWAP_UNLESS_FRAME,  // a letter on a box-drawing byte: a frame when a neighbour is box drawing too
        STOP,               // left to the byte steps
    };
    static constexpr std::size_t MAX_BYTES = 16;
    bool enabled = false;
    bool widens = false;  // some letter is two bytes
    std::array<Action, 256> actions{};
    std::array<std::uint8_t, 256> letters{};  // a kept byte's letter is the byte itself
    std::array<std::uint8_t, 256> second{};   // a two-byte letter's second byte; 0: one byte
    // Dj and DJ: the second byte is `secondUpper` unless a neighbour is lower case.
    std::array<bool, 256> cased{};
    std::array<std::uint8_t, 256> secondUpper{};
    // The same by byte, for the vector kernels that compare; '$' is tested
    // apart from the stops.
    std::uint8_t swapCount = 0;
    std::uint8_t frameCount = 0;
    std::uint8_t stopCount = 0;
    std::uint8_t wideCount = 0;
    Broadcast swapFrom[MAX_BYTES] = {};
    Broadcast swapTo[MAX_BYTES] = {};
    Broadcast frameFrom[MAX_BYTES] = {};
    Broadcast frameTo[MAX_BYTES] = {};
    Broadcast stopAt[MAX_BYTES] = {};
    Broadcast wideAt[MAX_BYTES] = {};
    // The same as sixteen-entry tables, for the vector kernels that look up
    // (each table in both halves of the register). The letter of byte
    // 0x80 + 16 k + j is the exclusive or of chain[0..k] at j, 0 for a byte
    // that is no letter. A class of bytes (those with a rule of their own,
    // frames, two-byte letters, stops) holds byte 16 h + j when bit h - 8 of
    // its table at j is set in rows[h].
    Broadcast chain[8] = {};
    // The same as two 128-byte maps of the bytes from 0x80 up, for the
    // vector kernels that permute bytes: each byte's letter (0: none), and
    // its classes (CLASS_ bits).
    static constexpr std::uint8_t CLASS_FRAME = 1, CLASS_WIDE = 2, CLASS_STOP = 4, CLASS_CASED = 8;
    Broadcast letterMap[4] = {};
    Broadcast classMap[4] = {};
    Broadcast secondMap[4] = {};
    Broadcast secondUpperMap[4] = {};
    Broadcast rows = {};
    Broadcast specialLow = {};
    Broadcast frameLow = {};
    Broadcast wideLow = {};
    Broadcast stopLow = {};
};

// A legacy source into UTF-8: each byte's UTF-8 form (its character in the
// source's code page, or its letter); a length of 0 leaves the byte to the
// byte steps. Bytes below 0x80 but '$' must be themselves.
struct ExpansionTables {
    bool enabled = false;
    std::array<std::uint8_t, 256> length{};
    std::array<std::array<std::uint8_t, 4>, 256> bytes{};
    std::array<bool, 256> letter{};  // counts as a change
    // A letter on a box-drawing byte, whose form is the same as a frame:
    // a change only when no neighbour is box drawing.
    std::array<bool, 256> frame{};
    // The same as 128-byte maps of the bytes from 0x80 up, for the vector
    // kernels that permute bytes: the two bytes of each two-byte form (a
    // lead of 0: a form of another length, left to the byte steps), and for
    // a letter 1, or 2 on a box-drawing byte.
    Broadcast leadMap[4] = {};
    Broadcast trailMap[4] = {};
    Broadcast letterMap[4] = {};
};

// UTF-8 into a one-byte destination: the byte for each character of two
// bytes (below U+0800), where it has a plain one; every other character, and
// every other sequence, is left to the byte steps.
struct ContractionTables {
    enum Kind : std::uint8_t { LEAVE = 0, DIRECT, LETTER };
    bool enabled = false;
    bool widens = false;  // some letter is two bytes
    std::array<Kind, 0x800> kind{};
    std::array<std::uint8_t, 0x800> byte{};
    // Into ASCII: a letter's second byte (0: one byte), and for Dj the one
    // it has beside no lower-case neighbour (`cased`).
    std::array<std::uint8_t, 0x800> second{};
    std::array<bool, 0x800> cased{};
    std::array<std::uint8_t, 0x800> secondUpper{};
    // The same as 256-byte maps of U+0080 to U+017F, for the vector kernels
    // that permute bytes: each character's byte (0: left) and second byte,
    // and 1 for a letter, 3 for a cased one (no letter is below U+0100).
    Broadcast byteMap[8] = {};
    Broadcast secondMap[8] = {};
    Broadcast secondUpperMap[8] = {};
    Broadcast letterMap[8] = {};
};

// What a CROSCII piece asks of the context rules, in the order of the block:
// the letter code (0 for none) of the byte at p, a candidate its neighbours
// alone do not decide or a letter of the other source read with it, given
// what the kernel knows of its run (CrosciiClassifier::Facts, 0 for nothing);
// and, for
// a run of '@' or '\\' whose neighbours leave only the run to decide, the
// last position up to which, from p on, nothing in the run keeps an '@'
// (a dotted word after it) or a '\\' (a drive colon before it) from being a
// letter; below p when p itself has one.
struct CrosciiResolver {
    std::uint8_t (*classify)(void* context, std::size_t p, std::uint8_t known);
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
    bool runsInView = false;      // an '@' or '\\' may be decided by its run where the kernel sees it whole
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
    // The same into ASCII output: a letter may be two bytes, and the output
    // moves one byte further from the input for each of them.
    std::size_t (*transliterate)(const SubstitutionTables& tables, const std::uint8_t* in, std::size_t p, std::size_t n,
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
extern const Kernel AVX512;  // AVX2's, with AVX-512's byte permutes on the same registers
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
extern const DetectionKernel AVX512_DETECTION;
#endif

// The scans that go with the kernel: by default the one a run uses.
const DetectionKernel& detectionKernelFor(const Kernel& kernel = active());

}  // namespace kodaris::kernels
