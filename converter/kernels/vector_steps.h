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

template <typename V>
KODARIS_VECTOR_TARGET std::size_t vectorSubstitute(const SubstitutionTables& t, const std::uint8_t* in, std::size_t p,
                                                   std::size_t n, std::uint8_t* out, std::size_t& o,
                                                   std::uint64_t& changes) {
    if (!t.enabled) return p;
    constexpr std::size_t W = V::WIDTH;
    const std::size_t shift = o - p;  // unsigned, so it may wrap
    std::uint64_t swapped = 0;
    std::size_t q = p;
    // Read once: the stores below may alias the tables as far as the
    // compiler knows.
    const std::size_t swaps = t.swapCount;
    const std::size_t frames = t.frameCount;
    const std::size_t stopCount = t.stopCount;
    // Each piece with the byte after it in the block: a frame's neighbour.
    for (; q + W + 1 <= n; q += W) {
        const typename V::Reg piece = V::load(in + q);
        typename V::Reg stop = V::zero();
        for (std::size_t i = 0; i < stopCount; ++i) stop = V::orr(stop, V::eq(piece, V::lanes(t.stopAt[i])));
        const std::uint64_t stops = V::mask(stop);
        const std::uint64_t upper = V::mask(piece);
        if ((stops | upper) == 0) {
            // Plain ASCII, the most of most text.
            V::store(out + (q + shift), piece);
            continue;
        }
        if (stops != 0 || (q == 0 && frames != 0)) {
            // A piece cut by a stop, or one whose first byte has its
            // neighbour before the block: byte by byte, as rare as they are.
            V::store(out + (q + shift), piece);
            const std::size_t stopped = substituteUpper(t, in, q, upper, stops, out, shift, swapped);
            if (stopped != NOT_STOPPED) {
                q = stopped;
                break;
            }
            continue;
        }
        typename V::Reg result = piece;
        typename V::Reg changed = V::zero();
        for (std::size_t i = 0; i < swaps; ++i) {
            const typename V::Reg match = V::eq(piece, V::lanes(t.swapFrom[i]));
            result = V::blend(result, V::lanes(t.swapTo[i]), match);
            changed = V::orr(changed, match);
        }
        for (std::size_t i = 0; i < frames; ++i) {
            const typename V::Reg match = V::eq(piece, V::lanes(t.frameFrom[i]));
            // Most pieces hold no letter on a box-drawing byte: their
            // neighbours are not looked at.
            if (V::mask(match) == 0) continue;
            const typename V::Reg frame =
                V::orr(boxDrawingLanes<V>(V::load(in + q - 1)), boxDrawingLanes<V>(V::load(in + q + 1)));
            const typename V::Reg letter = V::andnot(frame, match);
            result = V::blend(result, V::lanes(t.frameTo[i]), letter);
            changed = V::orr(changed, letter);
        }
        V::store(out + (q + shift), result);
        swapped += static_cast<std::uint64_t>(__builtin_popcountll(V::mask(changed)));
    }
    changes += swapped;
    o = q + shift;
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
            changes += t.letter[byte];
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
            const ContractionTables::Kind kind = t.kind[point];
            if (kind == ContractionTables::LEAVE) return at;
            out[o++] = t.byte[point];
            changes += kind == ContractionTables::LETTER;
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
        return vectorSubstitute<LANES>(t, in, p, n, out, o, changes);                                                  \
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
    const Kernel KERNEL = {NAME, next, copyUntil, substitute, expand, contract, decideCroscii};
