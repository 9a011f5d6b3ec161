// The vector kernels' work, written once over the operations of a register
// type `V` (sixteen bytes with SSE2, thirty-two with AVX2). Included by each
// instruction set's own file after it has defined KODARIS_VECTOR_TARGET, the
// attribute that lets the compiler use that set in these functions alone; so
// nothing here may be a lambda (which would not carry the attribute), and
// everything is in the including file's own unnamed namespace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converter/kernels/croscii_steps.h"
#include "converter/kernels/croscii_vector_steps.h"
#include "converter/kernels/kernel.h"
#include "converter/kernels/scalar_steps.h"

namespace kodaris::kernels {
namespace {

template <typename V>
KODARIS_VECTOR_TARGET inline typename V::Reg scanHits(const ScanTests& t, typename V::Reg chunk) {
    // A byte from 0x80 up has its top bit set, which is all the mask reads.
    typename V::Reg found = t.highBytes ? chunk : V::zero();
    for (std::size_t i = 0; i < t.exactCount; ++i) found = V::orr(found, V::eq(chunk, V::lanes(t.exact[i])));
    if (t.foldedCount + t.rangeCount == 0) return found;
    const typename V::Reg folded = V::andd(chunk, V::set1(0xDF));
    for (std::size_t i = 0; i < t.foldedCount; ++i) found = V::orr(found, V::eq(folded, V::lanes(t.folded[i])));
    for (std::size_t i = 0; i < t.rangeCount; ++i) {
        // In the range when, shifted down to its first byte, it is at most
        // the range's span (unsigned).
        const ScanTests::Range& range = t.ranges[i];
        const typename V::Reg shifted = V::sub(range.folded ? folded : chunk, V::lanes(range.first));
        found = V::orr(found, V::eq(V::min(shifted, V::lanes(range.span)), shifted));
    }
    return found;
}

template <typename V>
KODARIS_VECTOR_TARGET std::size_t vectorNext(const ScanTests& t, const std::uint8_t* in, std::size_t p, std::size_t n) {
    // Text full of candidates (a long "a@a@a@" run) stops within a few bytes:
    // those are looked at one by one before a vector is loaded.
    for (const std::size_t near = p + 4 < n ? p + 4 : n; p < near; ++p)
        if (t.set[in[p]]) return p;
    if (t.vector) {
        for (; p + V::WIDTH <= n; p += V::WIDTH) {
            const std::uint64_t mask = V::mask(scanHits<V>(t, V::load(in + p)));
            if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctzll(mask));
        }
    }
    return scanBytes(t, in, p, n);
}

template <typename V>
KODARIS_VECTOR_TARGET std::size_t vectorCopyUntil(const ScanTests& t, const std::uint8_t* in, std::size_t p,
                                                  std::size_t n, std::uint8_t* out, std::size_t& o,
                                                  ScanWindow& window) {
    constexpr std::size_t W = V::WIDTH;
    const std::size_t shift = o - p;  // the copy of in[q] goes to out[q + shift]; unsigned, so it may wrap
    std::size_t q = p;
    if (t.vector) {
        // Output at another offset may have overwritten the stored stretch:
        // it is done with then, even if the offset comes back.
        if (shift != window.shift) window.length = 0;
        if (window.length != 0 && q >= window.start && q < window.start + window.length) {
            const std::uint64_t rest = window.stops >> (q - window.start);
            if (rest != 0) {
                q += static_cast<std::size_t>(__builtin_ctzll(rest));
                o = q + shift;
                return q;
            }
            q = window.start + window.length;  // the rest of it is copied already
        }
        std::uint64_t stops = 0;
        std::size_t length = 0;
        // Two pieces a step while they fit, then one.
        for (; q + 2 * W <= n; q += 2 * W) {
            const typename V::Reg low = V::load(in + q);
            const typename V::Reg high = V::load(in + q + W);
            V::store(out + (q + shift), low);
            V::store(out + (q + W + shift), high);
            stops = V::mask(scanHits<V>(t, low)) | V::mask(scanHits<V>(t, high)) << W;
            if (stops != 0) {
                length = 2 * W;
                break;
            }
        }
        for (; stops == 0 && q + W <= n; q += W) {
            const typename V::Reg piece = V::load(in + q);
            V::store(out + (q + shift), piece);
            stops = V::mask(scanHits<V>(t, piece));
            if (stops != 0) {
                length = W;
                break;
            }
        }
        if (stops != 0) {
            window = {q, length, shift, stops};
            q += static_cast<std::size_t>(__builtin_ctzll(stops));
            o = q + shift;
            return q;
        }
    }
    const std::size_t from = q;
    q = scanBytes(t, in, q, n);
    std::memcpy(out + (from + shift), in + from, q - from);
    o = q + shift;
    return q;
}

// Bytes from 0xB0 to 0xDF.
template <typename V>
KODARIS_VECTOR_TARGET inline typename V::Reg boxDrawingLanes(typename V::Reg bytes) {
    const typename V::Reg shifted = V::sub(bytes, V::set1(0xB0));
    return V::eq(V::min(shifted, V::set1(0xDF - 0xB0)), shifted);
}

// What the tables make of a piece that holds bytes from 0x80 up or a '$':
// each byte's output (its letter, or the byte itself), the lanes of the
// letters, and those of the bytes with a rule of their own.
template <typename V>
struct LookedUp {
    typename V::Reg result;
    typename V::Reg frameLanes;  // letters on box-drawing bytes
    std::uint64_t letters;
    std::uint64_t frames;
    std::uint64_t wide;   // two-byte letters
    std::uint64_t stops;  // '$' and the bytes left to the byte steps
};

template <typename V>
KODARIS_VECTOR_TARGET inline std::uint64_t nonZeroLanes(typename V::Reg bytes) {
    constexpr std::uint64_t ALL = (std::uint64_t{1} << V::WIDTH) - 1;
    return ~V::mask(V::eq(bytes, V::zero())) & ALL;
}

// With a byte shuffle: the letters by the chained tables, the classes by
// the two nibbles of each byte; the same work for any number of letters.
template <typename V>
KODARIS_VECTOR_TARGET inline __attribute__((always_inline)) LookedUp<V> lookUpByShuffle(const SubstitutionTables& t,
                                                                                        typename V::Reg piece) {
    LookedUp<V> found;
    // Byte 0x80 + i reads index i - 16 k in table k: a negative index reads
    // 0, so the tables up to its own are the ones that count.
    typename V::Reg index = V::xorr(piece, V::set1(0x80));
    typename V::Reg letter = V::shuffle(V::lanes(t.chain[0]), index);
#pragma GCC unroll 8
    for (std::size_t k = 1; k < 8; ++k) {
        index = V::sub(index, V::set1(16));
        letter = V::xorr(letter, V::shuffle(V::lanes(t.chain[k]), index));
    }
    // Bytes below 0x80 may have wrapped round into the tables.
    letter = V::andd(letter, V::gt(V::zero(), piece));
    const typename V::Reg none = V::eq(letter, V::zero());
    found.result = V::blend(letter, piece, none);
    found.letters = ~V::mask(none) & ((std::uint64_t{1} << V::WIDTH) - 1);
    const typename V::Reg low = V::andd(piece, V::set1(0x0F));
    const typename V::Reg rows = V::shuffle(V::lanes(t.rows), V::andd(V::shiftRight4(piece), V::set1(0x0F)));
    found.frames = found.wide = found.stops = 0;
    found.frameLanes = V::zero();
    if (nonZeroLanes<V>(V::andd(V::shuffle(V::lanes(t.specialLow), low), rows)) == 0) return found;
    const typename V::Reg frame = V::andd(V::shuffle(V::lanes(t.frameLow), low), rows);
    found.frameLanes = V::andnot(V::eq(frame, V::zero()), V::set1(0xFF));
    found.frames = V::mask(found.frameLanes);
    found.wide = nonZeroLanes<V>(V::andd(V::shuffle(V::lanes(t.wideLow), low), rows));
    found.stops = nonZeroLanes<V>(V::andd(V::shuffle(V::lanes(t.stopLow), low), rows));
    return found;
}

// With a permute of sixty-four bytes: each of the maps looked up whole, in
// two halves chosen by bit 6.
template <typename V>
KODARIS_VECTOR_TARGET inline typename V::Reg mapHighBytes(const Broadcast (&map)[4], typename V::Reg piece) {
    const typename V::Reg low = V::permute(V::lanes(map[0]), piece, V::lanes(map[1]));
    const typename V::Reg high = V::permute(V::lanes(map[2]), piece, V::lanes(map[3]));
    // Bit 6 doubled is the top bit, which the blend reads; bytes below
    // 0x80 read 0.
    return V::blend(V::zero(), V::blend(low, high, V::add(piece, piece)), piece);
}

template <typename V>
KODARIS_VECTOR_TARGET inline __attribute__((always_inline)) LookedUp<V> lookUpByPermuting(const SubstitutionTables& t,
                                                                                          typename V::Reg piece) {
    LookedUp<V> found;
    const typename V::Reg letter = mapHighBytes<V>(t.letterMap, piece);
    const typename V::Reg none = V::eq(letter, V::zero());
    found.result = V::blend(letter, piece, none);
    found.letters = ~V::mask(none) & ((std::uint64_t{1} << V::WIDTH) - 1);
    found.frames = found.wide = found.stops = 0;
    found.frameLanes = V::zero();
    const typename V::Reg classes = mapHighBytes<V>(t.classMap, piece);
    if (nonZeroLanes<V>(classes) == 0) return found;
    found.frameLanes =
        V::andnot(V::eq(V::andd(classes, V::set1(SubstitutionTables::CLASS_FRAME)), V::zero()), V::set1(0xFF));
    found.frames = V::mask(found.frameLanes);
    found.wide = nonZeroLanes<V>(V::andd(classes, V::set1(SubstitutionTables::CLASS_WIDE)));
    found.stops = nonZeroLanes<V>(V::andd(classes, V::set1(SubstitutionTables::CLASS_STOP)));
    return found;
}

// Without one: each letter byte compared and its letter blended in.
template <typename V>
KODARIS_VECTOR_TARGET inline __attribute__((always_inline)) LookedUp<V> lookUpByComparing(const SubstitutionTables& t,
                                                                                          typename V::Reg piece) {
    // Read once: the stores of the caller may alias the tables as far as
    // the compiler knows.
    const std::size_t swaps = t.swapCount;
    const std::size_t frames = t.frameCount;
    const std::size_t wides = t.wideCount;
    const std::size_t stops = t.stopCount;
    LookedUp<V> found;
    typename V::Reg result = piece;
    typename V::Reg letters = V::zero();
    typename V::Reg frameLanes = V::zero();
    for (std::size_t i = 0; i < swaps; ++i) {
        const typename V::Reg match = V::eq(piece, V::lanes(t.swapFrom[i]));
        result = V::blend(result, V::lanes(t.swapTo[i]), match);
        letters = V::orr(letters, match);
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const typename V::Reg match = V::eq(piece, V::lanes(t.frameFrom[i]));
        result = V::blend(result, V::lanes(t.frameTo[i]), match);
        frameLanes = V::orr(frameLanes, match);
    }
    typename V::Reg wide = V::zero();
    for (std::size_t i = 0; i < wides; ++i) wide = V::orr(wide, V::eq(piece, V::lanes(t.wideAt[i])));
    typename V::Reg stop = V::zero();
    for (std::size_t i = 0; i < stops; ++i) stop = V::orr(stop, V::eq(piece, V::lanes(t.stopAt[i])));
    found.result = result;
    found.frameLanes = frameLanes;
    found.frames = V::mask(frameLanes);
    found.letters = V::mask(letters) | found.frames;
    found.wide = V::mask(wide);
    found.stops = V::mask(stop);
    return found;
}

// One piece of a table source at in + q, put at out + at (which moves on
// with it). Returns the lane of the first byte left to the byte steps, or
// the width when there is none.
template <typename V, bool WIDE>
KODARIS_VECTOR_TARGET inline __attribute__((always_inline)) std::size_t letterPiece(
    const SubstitutionTables& t, const std::uint8_t* in, std::size_t q, typename V::Reg piece, std::uint8_t* out,
    std::size_t& at, std::uint64_t& counted, std::uint8_t* held) {
    constexpr std::size_t W = V::WIDTH;
    constexpr std::uint64_t ALL = (std::uint64_t{1} << W) - 1;
    LookedUp<V> found;
    if constexpr (V::PERMUTES)
        found = lookUpByPermuting<V>(t, piece);
    else if constexpr (V::SHUFFLES)
        found = lookUpByShuffle<V>(t, piece);
    else
        found = lookUpByComparing<V>(t, piece);
    typename V::Reg result = found.result;
    std::uint64_t letters = found.letters;
    if (found.frames != 0) {
        // Before the block stands a colon, no box drawing: shifted in as 0.
        const typename V::Reg before = q == 0 ? V::shiftInZero(piece) : V::load(in + q - 1);
        const typename V::Reg framed =
            V::andd(found.frameLanes, V::orr(boxDrawingLanes<V>(before), boxDrawingLanes<V>(V::load(in + q + 1))));
        const std::uint64_t kept = V::mask(framed);
        if (kept != 0) {
            result = V::blend(result, piece, framed);
            letters &= ~kept;
        }
    }
    const std::uint64_t stops = found.stops | V::mask(V::eq(piece, V::set1('$')));
    const std::size_t end = stops != 0 ? static_cast<std::size_t>(__builtin_ctzll(stops)) : W;
    const std::uint64_t taken = stops != 0 ? (stops & (~stops + 1)) - 1 : ALL;
    std::uint64_t wide = WIDE ? found.wide & taken : 0;
    // A two-byte letter is counted by the byte step that puts it.
    counted += static_cast<std::uint64_t>(__builtin_popcountll(letters & taken & ~wide));
    if (wide == 0) {
        V::store(out + at, result);
        at += end;
        return end;
    }
    V::store(held, result);
    std::size_t from = 0;
    for (; wide != 0; wide &= wide - 1) {
        const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(wide));
        V::store(out + at, V::load(held + from));
        at += i - from;
        transliterateByte(t, in, q + i, out, at, counted);
        from = i + 1;
    }
    V::store(out + at, V::load(held + from));
    at += end - from;
    return end;
}

// Table sources into one-byte letters (WIDE false), or into ASCII, where a
// letter may be two bytes (WIDE true): a piece a step, its letters looked up
// and blended in, a frame's neighbours looked at only where a letter stands
// on a box-drawing byte; a two-byte letter is put in its place by the byte
// step and the rest of the piece stored again after it. Stops at the first
// byte the tables leave to the byte steps; the last byte of the block,
// whose neighbour lies past it, is theirs too.
template <typename V, bool WIDE>
KODARIS_VECTOR_TARGET std::size_t vectorLetters(const SubstitutionTables& t, const std::uint8_t* in, std::size_t p,
                                                std::size_t n, std::uint8_t* out, std::size_t& o,
                                                std::uint64_t& changes) {
    if (!t.enabled) return p;
    constexpr std::size_t W = V::WIDTH;
    // Pieces go in fours: in Croatian text nearly every four hold a letter,
    // in plain ASCII nearly none does, and whether a single piece holds one
    // is a branch the processor cannot foretell.
    constexpr std::size_t GROUP = 4;
    std::uint64_t counted = 0;
    std::size_t q = p;
    std::size_t at = o;  // the output position of in[q]
    // A piece as converted, to store again from a lane on.
    std::uint8_t held[2 * MAX_WIDTH] = {};
    std::size_t end = W;
    if constexpr (V::PERMUTES) {
        // Steps of its own as far as they go, then the last pieces.
        bool stopped = false;
        q = V::template letters64<WIDE>(t, in, q, n, out, at, counted, stopped);
        if (stopped) {
            changes += counted;
            o = at;
            return q;
        }
    }
    for (; q + GROUP * W + 1 <= n; q += GROUP * W) {
        const typename V::Reg first = V::load(in + q);
        const typename V::Reg second = V::load(in + q + W);
        const typename V::Reg third = V::load(in + q + 2 * W);
        const typename V::Reg fourth = V::load(in + q + 3 * W);
        const typename V::Reg dollar = V::set1('$');
        const typename V::Reg any = V::orr(V::orr(V::orr(first, second), V::orr(third, fourth)),
                                           V::orr(V::orr(V::eq(first, dollar), V::eq(second, dollar)),
                                                  V::orr(V::eq(third, dollar), V::eq(fourth, dollar))));
        if (V::mask(any) == 0) {
            V::store(out + at, first);
            V::store(out + at + W, second);
            V::store(out + at + 2 * W, third);
            V::store(out + at + 3 * W, fourth);
            at += GROUP * W;
            continue;
        }
        end = letterPiece<V, WIDE>(t, in, q, first, out, at, counted, held);
        if (end != W) break;
        end = letterPiece<V, WIDE>(t, in, q + W, second, out, at, counted, held);
        if (end != W) {
            q += W;
            break;
        }
        end = letterPiece<V, WIDE>(t, in, q + 2 * W, third, out, at, counted, held);
        if (end != W) {
            q += 2 * W;
            break;
        }
        end = letterPiece<V, WIDE>(t, in, q + 3 * W, fourth, out, at, counted, held);
        if (end != W) {
            q += 3 * W;
            break;
        }
    }
    if (end == W) {
        for (; q + W + 1 <= n; q += W) {
            end = letterPiece<V, WIDE>(t, in, q, V::load(in + q), out, at, counted, held);
            if (end != W) break;
        }
    }
    if (end != W) q += end;
    changes += counted;
    o = at;
    return q;
}

// A piece is stored as it is read; each byte from 0x80 up (or '$') in it is
// then put in its place, and the rest of the piece stored again after it, so
// the ASCII between takes no step of its own. The last pieces of the block,
// whose stores would read past it, go byte by byte.
template <typename V>
KODARIS_VECTOR_TARGET std::size_t vectorExpand(const ExpansionTables& t, const std::uint8_t* in, std::size_t p,
                                               std::size_t n, std::uint8_t* out, std::size_t& o,
                                               std::uint64_t& changes) {
    if (!t.enabled) return p;
    constexpr std::size_t W = V::WIDTH;
    std::size_t q = p;
    if constexpr (V::PERMUTES) {
        bool stopped = false;
        q = V::expand64(t, in, q, n, out, o, changes, stopped);
        if (stopped) return q;
    }
    while (q + 2 * W <= n) {
        const typename V::Reg piece = V::load(in + q);
        V::store(out + o, piece);
        std::uint64_t bits = V::mask(piece) | V::mask(V::eq(piece, V::set1('$')));
        std::size_t done = q;  // the input up to here is in place
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t at = q + static_cast<std::size_t>(__builtin_ctzll(bits));
            o += at - done;
            const std::uint8_t byte = in[at];
            const std::uint8_t length = t.length[byte];
            if (length == 0) return at;
            std::memcpy(out + o, t.bytes[byte].data(), 4);
            o += length;
            changes += expandedLetter(t, in, at, n);
            done = at + 1;
            V::store(out + o, V::load(in + done));
        }
        o += q + W - done;
        q += W;
    }
    return expandBytes(t, in, q, n, out, o, changes);
}

template <typename V>
KODARIS_VECTOR_TARGET std::size_t vectorContract(const ContractionTables& t, const std::uint8_t* in, std::size_t p,
                                                 std::size_t n, std::uint8_t* out, std::size_t& o,
                                                 std::uint64_t& changes) {
    if (!t.enabled) return p;
    constexpr std::size_t W = V::WIDTH;
    std::size_t q = p;
    if constexpr (V::PERMUTES) {
        bool stopped = false;
        q = V::contract64(t, in, q, n, out, o, changes, stopped);
        if (stopped) return q;
    }
    // A sequence's second byte may lie one past the piece, and the store
    // after it reads a piece from there.
    while (q + 2 * W + 1 <= n) {
        const typename V::Reg piece = V::load(in + q);
        V::store(out + o, piece);
        std::uint64_t bits = V::mask(piece) | V::mask(V::eq(piece, V::set1('$')));
        std::size_t done = q;  // the input up to here is in place
        while (bits != 0) {
            const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(bits));
            const std::size_t at = q + i;
            o += at - done;
            const std::uint8_t byte = in[at];
            const std::uint8_t second = in[at + 1];
            if (byte < 0xC2 || byte > 0xDF || (second & 0xC0) != 0x80) return at;
            const unsigned point = (byte & 0x1Fu) << 6 | (second & 0x3Fu);
            if (t.kind[point] == ContractionTables::LEAVE) return at;
            putContracted(t, point, in, at, n, out, o, changes);
            done = at + 2;
            V::store(out + o, V::load(in + done));
            // The second byte is taken with the first.
            bits &= ~((std::uint64_t{4} << i) - 1);
        }
        o += q + W > done ? q + W - done : 0;
        q = q + W > done ? q + W : done;
    }
    return contractBytes(t, in, q, n, n, out, o, changes);
}

}  // namespace
}  // namespace kodaris::kernels

// A kernel's entry points over its lanes, each compiled for the kernel's
// instruction set, and the kernel made of them: the whole of sse2.cpp and
// avx2.cpp but for their lanes. Used inside namespace kodaris::kernels.
#define KODARIS_VECTOR_KERNEL(LANES, KERNEL, NAME)                                                                     \
    namespace {                                                                                                        \
    KODARIS_VECTOR_TARGET std::size_t next(const ScanTests& t, const std::uint8_t* in, std::size_t p, std::size_t n) { \
        return vectorNext<LANES>(t, in, p, n);                                                                         \
    }                                                                                                                  \
    KODARIS_VECTOR_TARGET std::size_t copyUntil(const ScanTests& t, const std::uint8_t* in, std::size_t p,             \
                                                std::size_t n, std::uint8_t* out, std::size_t& o, ScanWindow& w) {     \
        return vectorCopyUntil<LANES>(t, in, p, n, out, o, w);                                                         \
    }                                                                                                                  \
    KODARIS_VECTOR_TARGET std::size_t substitute(const SubstitutionTables& t, const std::uint8_t* in, std::size_t p,   \
                                                 std::size_t n, std::uint8_t* out, std::size_t& o,                     \
                                                 std::uint64_t& changes) {                                             \
        return vectorLetters<LANES, false>(t, in, p, n, out, o, changes);                                              \
    }                                                                                                                  \
    KODARIS_VECTOR_TARGET std::size_t transliterate(const SubstitutionTables& t, const std::uint8_t* in,               \
                                                    std::size_t p, std::size_t n, std::uint8_t* out, std::size_t& o,   \
                                                    std::uint64_t& changes) {                                          \
        return vectorLetters<LANES, true>(t, in, p, n, out, o, changes);                                               \
    }                                                                                                                  \
    KODARIS_VECTOR_TARGET std::size_t expand(const ExpansionTables& t, const std::uint8_t* in, std::size_t p,          \
                                             std::size_t n, std::uint8_t* out, std::size_t& o,                         \
                                             std::uint64_t& changes) {                                                 \
        return vectorExpand<LANES>(t, in, p, n, out, o, changes);                                                      \
    }                                                                                                                  \
    KODARIS_VECTOR_TARGET std::size_t contract(const ContractionTables& t, const std::uint8_t* in, std::size_t p,      \
                                               std::size_t n, std::uint8_t* out, std::size_t& o,                       \
                                               std::uint64_t& changes) {                                               \
        return vectorContract<LANES>(t, in, p, n, out, o, changes);                                                    \
    }                                                                                                                  \
    KODARIS_VECTOR_TARGET std::size_t decideCroscii(const CrosciiTables& t, const std::uint8_t* in, std::size_t p,     \
                                                    std::size_t n, std::uint8_t* out, std::size_t& o,                  \
                                                    std::uint64_t& changes, const CrosciiResolver& r) {                \
        return vectorDecideCroscii<LANES>(t, in, p, n, out, o, changes, r);                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    const Kernel KERNEL = {NAME, next, copyUntil, substitute, transliterate, expand, contract, decideCroscii};
