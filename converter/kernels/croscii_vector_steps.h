// The CROSCII kernel over the operations of a register type `V`; included by
// vector_steps.h, under the same rules (no lambdas, the including file's
// target attribute, its own unnamed namespace).
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/kernels/croscii_steps.h"
#include "converter/kernels/kernel.h"

namespace kodaris::kernels {
namespace {

// Bytes from `first` to first + span (unsigned).
template <typename V>
KODARIS_VECTOR_TARGET inline typename V::Reg inRangeLanes(typename V::Reg bytes, std::uint8_t first,
                                                          std::uint8_t span) {
    const typename V::Reg shifted = V::sub(bytes, V::set1(first));
    return V::eq(V::min(shifted, V::set1(span)), shifted);
}

template <typename V>
KODARIS_VECTOR_TARGET inline typename V::Reg jloLanes(typename V::Reg bytes) {
    return V::orr(V::orr(V::eq(bytes, V::set1('j')), V::eq(bytes, V::set1('l'))), V::eq(bytes, V::set1('o')));
}

// crosciiLetterBeside lane by lane: the lanes of `piece` whose candidate (of
// those it may decide) is a letter by its neighbours.
template <typename V>
KODARIS_VECTOR_TARGET inline typename V::Reg decidedBesideLanes(typename V::Reg piece, typename V::Reg before,
                                                                typename V::Reg after) {
    const typename V::Reg bar = V::eq(piece, V::set1('|'));
    const typename V::Reg caret = V::eq(piece, V::set1('^'));
    const typename V::Reg afterNamed =
        V::orr(V::orr(V::eq(before, V::set1('/')), V::eq(before, V::set1(0x1B))),
               V::orr(V::andd(bar, jloLanes<V>(after)),
                      V::orr(V::andd(caret, V::eq(after, V::set1('n'))),
                             V::andd(V::eq(piece, V::set1('[')), V::eq(after, V::set1('x'))))));
    const typename V::Reg beforeNamed = V::orr(
        caret,
        V::orr(V::andd(bar, jloLanes<V>(before)), V::andd(V::eq(piece, V::set1(']')), V::eq(before, V::set1('x')))));
    return V::orr(V::andnot(afterNamed, inRangeLanes<V>(after, 'a', 'z' - 'a')),
                  V::andnot(beforeNamed, inRangeLanes<V>(before, 'a', 'z' - 'a')));
}

// Each piece is read with the byte before it and the piece after it. One
// with nothing but plain bytes is stored as it is; in one with candidates,
// those decided by their neighbours are blended in as their one-byte letters,
// and each other candidate (or letter of a two-byte form, or byte the
// resolver decides) is put in its place, the rest of the piece stored again
// after it.
template <typename V>
KODARIS_VECTOR_TARGET std::size_t decideCrosciiPieces(const CrosciiTables& t, const std::uint8_t* in, std::size_t p,
                                                      std::size_t n, std::uint8_t* out, std::size_t& o,
                                                      std::uint64_t& changes, const CrosciiResolver& resolver) {
    if (!t.enabled) return p;
    constexpr std::size_t W = V::WIDTH;
    std::size_t q = p;
    if (q == 0) {
        // The first byte's neighbour lies before the block.
        q = crosciiBytes(t, in, q, n < 1 ? n : 1, n, out, o, changes, resolver);
        if (q < 1) return q;
    }
    // Read once: the stores below may alias the tables as far as the
    // compiler knows.
    const bool highBytes = t.highBytes;
    const std::size_t blendCount = t.blendCount;
    std::uint8_t stored[2 * MAX_WIDTH];
    while (q + 2 * W <= n) {
        const typename V::Reg piece = V::load(in + q);
        // '@' and '`', '[' to '^' and '{' to '~': with bit 5 cleared, 0x40 and 0x5B to 0x5E.
        const typename V::Reg folded = V::andd(piece, V::set1(0xDF));
        const std::uint64_t candidates =
            V::mask(V::orr(V::eq(folded, V::set1(0x40)), inRangeLanes<V>(folded, 0x5B, 3)));
        const std::uint64_t others = V::mask(V::eq(piece, V::set1('$'))) | (highBytes ? V::mask(piece) : 0);
        if ((candidates | others) == 0) {
            V::store(out + o, piece);
            o += W;
            q += W;
            continue;
        }
        const std::uint64_t far = V::mask(V::orr(V::eq(piece, V::set1('@')), V::eq(piece, V::set1('\\'))));
        const std::uint64_t decided =
            V::mask(decidedBesideLanes<V>(piece, V::load(in + q - 1), V::load(in + q + 1))) & candidates & ~far;
        typename V::Reg result = piece;
        typename V::Reg blended = V::zero();
        for (std::size_t i = 0; i < blendCount; ++i) {
            const typename V::Reg match = V::eq(piece, V::lanes(t.from[i]));
            result = V::blend(result, V::lanes(t.to[i]), match);
            blended = V::orr(blended, match);
        }
        const std::uint64_t swapped = decided & V::mask(blended);
        std::uint64_t lanes = (candidates & ~swapped) | others;
        if (lanes == 0) {
            V::store(out + o, result);
            o += W;
            q += W;
            changes += static_cast<std::uint64_t>(__builtin_popcountll(swapped));
            continue;
        }
        V::store(stored, result);
        V::store(stored + W, V::load(in + q + W));
        V::store(out + o, result);
        std::size_t done = q;  // the input up to here is in place
        for (; lanes != 0; lanes &= lanes - 1) {
            const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(lanes));
            const std::size_t at = q + i;
            o += at - done;
            const std::uint8_t byte = in[at];
            const CrosciiTables::Kind kind = t.kind[byte];
            if (kind == CrosciiTables::LEAVE) {
                changes += static_cast<std::uint64_t>(__builtin_popcountll(swapped & ((std::uint64_t{1} << i) - 1)));
                return at;
            }
            LetterCode code = NOT_A_LETTER;
            if ((decided >> i & 1) != 0)
                code = t.code[byte];
            else if (kind != CrosciiTables::PLAIN)
                code = resolver.classify(resolver.context, at);
            putCroscii(t, byte, code, out, o, changes);
            done = at + 1;
            V::store(out + o, V::load(stored + (done - q)));
        }
        o += q + W - done;
        q += W;
        changes += static_cast<std::uint64_t>(__builtin_popcountll(swapped));
    }
    return crosciiBytes(t, in, q, n, n, out, o, changes, resolver);
}

// The output position and count kept in registers: the stores would make
// the compiler write them back at every step.
template <typename V>
KODARIS_VECTOR_TARGET std::size_t vectorDecideCroscii(const CrosciiTables& t, const std::uint8_t* in, std::size_t p,
                                                      std::size_t n, std::uint8_t* out, std::size_t& o,
                                                      std::uint64_t& changes, const CrosciiResolver& resolver) {
    std::size_t at = o;
    std::uint64_t counted = 0;
    p = decideCrosciiPieces<V>(t, in, p, n, out, at, counted, resolver);
    o = at;
    changes += counted;
    return p;
}

}  // namespace
}  // namespace kodaris::kernels
