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
// those it may decide) is a letter by its neighbours, given the lanes of
// small letters before and after.
template <typename V>
KODARIS_VECTOR_TARGET inline typename V::Reg decidedBesideLanes(typename V::Reg piece, typename V::Reg before,
                                                                typename V::Reg after, typename V::Reg smallBefore,
                                                                typename V::Reg smallAfter) {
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
    return V::orr(V::andnot(afterNamed, smallAfter), V::andnot(beforeNamed, smallBefore));
}

// c, o, v and x: the small letters the rules for '\\' name beside it.
template <typename V>
KODARIS_VECTOR_TARGET inline typename V::Reg covxLanes(typename V::Reg bytes) {
    return V::orr(V::orr(V::eq(bytes, V::set1('c')), V::eq(bytes, V::set1('o'))),
                  V::orr(V::eq(bytes, V::set1('v')), V::eq(bytes, V::set1('x'))));
}

// Of the lanes in `open` (at q + their bit), those up to which the run
// leaves them letters, asking `through` once for each stretch; `known` is the
// end of the last stretch found (0 for none), which a long run carries from
// piece to piece.
inline std::uint64_t runDecided(std::uint64_t open, std::size_t q, std::size_t width,
                                std::size_t (*through)(void*, std::size_t), void* context, std::size_t& known) {
    std::uint64_t decided = 0;
    while (open != 0) {
        const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(open));
        const std::size_t last = q + i <= known ? known : through(context, q + i);
        if (last < q + i) {
            open &= open - 1;
            continue;
        }
        known = last;
        // Lanes i to last - q, within the piece.
        const std::uint64_t upTo = last - q >= width - 1 ? ~std::uint64_t{0} : (std::uint64_t{2} << (last - q)) - 1;
        decided |= open & upTo;
        open &= ~upTo;
    }
    return decided;
}

// Lanes above i, and below it.
inline std::uint64_t lanesAbove(std::size_t i) {
    return ~((std::uint64_t{2} << i) - 1);
}
inline std::uint64_t lanesBelow(std::size_t i) {
    return (std::uint64_t{1} << i) - 1;
}

// The bits of a mask in reverse order.
inline std::uint64_t reversedBits(std::uint64_t x) {
    x = __builtin_bswap64(x);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
    x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
    return ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
}

// Of the lanes that are no marks, those whose last mark below them is a hit
// (one of the marks); `carried` when the last mark below the word is one. A
// hit's lane starts a carry that runs up through the lanes after it to the
// next mark.
inline std::uint64_t afterAHit(std::uint64_t marks, std::uint64_t hits, bool carried) {
    const std::uint64_t free = ~marks;
    return ((free + ((hits << 1) | static_cast<std::uint64_t>(carried))) ^ free) & free;
}

// Of one lane, what the masks of the facts in view say, as the
// classifier's Facts bits.
inline std::uint8_t factsOfLane(std::size_t i, std::uint64_t known, std::uint64_t found, std::uint8_t knownBit,
                                std::uint8_t foundBit) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    return static_cast<std::uint8_t>(((known & bit) != 0 ? knownBit : 0) | ((found & known & bit) != 0 ? foundBit : 0));
}

// hitBeforeInView's reading from the masks of the blanks (the bytes up to
// ' ') of the 64 bytes at q and at q - 64.
inline void hitBeforeAmongBlanks(std::uint64_t blanks, std::uint64_t earlierBlanks, std::uint64_t hits,
                                 std::uint64_t earlierHits, std::uint64_t& known, std::uint64_t& found) {
    const std::uint64_t marks = blanks | hits;
    const std::uint64_t earlierMarks = earlierBlanks | earlierHits;
    const bool carried = earlierMarks != 0 && ((earlierHits >> (63 - __builtin_clzll(earlierMarks | 1))) & 1) != 0;
    found = afterAHit(marks, hits, carried);
    const std::uint64_t first = marks & (~marks + 1);
    known = earlierMarks != 0 ? ~std::uint64_t{0} : ~((first << 1) - 1);
}

// Masks of the sixty-four bytes from `at`, a register at a time: the bytes
// equal to `byte`, from `first` to first + span, up to `last`.
template <typename V>
KODARIS_VECTOR_TARGET inline std::uint64_t equalLanes64(const std::uint8_t* at, std::uint8_t byte) {
    std::uint64_t lanes = 0;
    for (std::size_t k = 0; k < 64; k += V::WIDTH) lanes |= V::mask(V::eq(V::load(at + k), V::set1(byte))) << k;
    return lanes;
}

template <typename V>
KODARIS_VECTOR_TARGET inline std::uint64_t rangeLanes64(const std::uint8_t* at, std::uint8_t first, std::uint8_t span) {
    std::uint64_t lanes = 0;
    for (std::size_t k = 0; k < 64; k += V::WIDTH) lanes |= V::mask(inRangeLanes<V>(V::load(at + k), first, span)) << k;
    return lanes;
}

template <typename V>
KODARIS_VECTOR_TARGET inline std::uint64_t upToLanes64(const std::uint8_t* at, std::uint8_t last) {
    return rangeLanes64<V>(at, 0, last);
}

// The positions of a dotted word's dot or colon among the sixty-four bytes
// at `at`: followed by a byte above '/' other than 0xE3.
template <typename V>
KODARIS_VECTOR_TARGET inline std::uint64_t dottedLanesOf(const std::uint8_t* at) {
    return (equalLanes64<V>(at, '.') | equalLanes64<V>(at, ':')) & ~upToLanes64<V>(at + 1, '/') &
           ~equalLanes64<V>(at + 1, 0xE3);
}

// The drive colons among the sixty-four bytes at `at`: after anything from
// 'A' to 'z' that follows a byte up to '@'.
template <typename V>
KODARIS_VECTOR_TARGET inline std::uint64_t driveLanesOf(const std::uint8_t* at) {
    return equalLanes64<V>(at, ':') & rangeLanes64<V>(at - 1, 'A', 'z' - 'A') & upToLanes64<V>(at - 2, '@');
}

// For each of the sixty-four lanes from q, whether a dotted word follows it
// in its run (`dotted`), where the run ends within the next 128 bytes
// (`known`): what the classifier would answer. Needs 129 bytes from q.
template <typename V>
KODARIS_VECTOR_TARGET inline void dottedInViewOf(const std::uint8_t* in, std::size_t q, std::uint64_t& known,
                                                 std::uint64_t& dotted) {
    const std::uint64_t dots = dottedLanesOf<V>(in + q);
    const std::uint64_t marks = upToLanes64<V>(in + q, '!') | dots;
    const std::uint64_t laterDots = dottedLanesOf<V>(in + q + 64);
    const std::uint64_t laterMarks = upToLanes64<V>(in + q + 64, '!') | laterDots;
    // Read backwards, the first mark after a lane is the last before it.
    const bool carried = laterMarks != 0 && ((laterDots >> __builtin_ctzll(laterMarks)) & 1) != 0;
    dotted = reversedBits(afterAHit(reversedBits(marks), reversedBits(dots), carried));
    known = laterMarks != 0 ? ~std::uint64_t{0}
            : marks != 0    ? lanesBelow(static_cast<std::size_t>(63 - __builtin_clzll(marks)))
                            : 0;
}

// For each of the sixty-four lanes from q, whether one of the `hits` (the
// marks that matter, of the bytes from q and from q - 64) is the last of
// the marks before it in its run (`found`), where the run starts within
// those bytes (`known`); the blanks that start a run are marks too.
template <typename V>
KODARIS_VECTOR_TARGET inline void hitBeforeInViewOf(const std::uint8_t* in, std::size_t q, std::uint64_t hits,
                                                    std::uint64_t earlierHits, std::uint64_t& known,
                                                    std::uint64_t& found) {
    hitBeforeAmongBlanks(upToLanes64<V>(in + q, ' '), upToLanes64<V>(in + q - 64, ' '), hits, earlierHits, known,
                         found);
}

// A drive colon before each lane in its run. Needs 66 bytes before q.
template <typename V>
KODARIS_VECTOR_TARGET inline void drivenInViewOf(const std::uint8_t* in, std::size_t q, std::uint64_t& known,
                                                 std::uint64_t& driven) {
    hitBeforeInViewOf<V>(in, q, driveLanesOf<V>(in + q), driveLanesOf<V>(in + q - 64), known, driven);
}

// A dot before each lane in its run. Needs 64 bytes before q.
template <typename V>
KODARIS_VECTOR_TARGET inline void dotBeforeInViewOf(const std::uint8_t* in, std::size_t q, std::uint64_t& known,
                                                    std::uint64_t& dots) {
    hitBeforeInViewOf<V>(in, q, equalLanes64<V>(in + q, '.'), equalLanes64<V>(in + q - 64, '.'), known, dots);
}

// A lane's code is this when its byte is left to the byte steps.
inline constexpr std::uint8_t LEFT = 0xFF;

// The code of lane i of the piece at q that the neighbours did not decide:
// an open '@' or '\\' by its run (kept by it when asked already, `early`),
// any other candidate or letter by the resolver, told what is `known` of its
// run.
inline std::uint8_t askedLane(const CrosciiTables& t, const std::uint8_t* in, std::size_t q, std::size_t i,
                              std::uint64_t opened, std::uint64_t early, std::uint64_t ats,
                              const CrosciiResolver& resolver, std::uint8_t known = 0) {
    const std::size_t position = q + i;
    const std::uint8_t byte = in[position];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if ((early & bit) != 0) return NOT_A_LETTER;
    if ((opened & bit) != 0) {
        const auto through = (ats & bit) != 0 ? resolver.undotted : resolver.undriven;
        return through(resolver.context, position) >= position ? t.code[byte] : NOT_A_LETTER;
    }
    switch (t.kind[byte]) {
        case CrosciiTables::LEAVE:
            return LEFT;
        case CrosciiTables::PLAIN:
            return NOT_A_LETTER;
        default:
            return resolver.classify(resolver.context, position, known);
    }
}

// Each piece is read with the byte before it and the piece after it. One
// with nothing but plain bytes is stored as it is. In one with candidates,
// those decided by their neighbours, and the '@' and '\\' that only their
// run decides (asked a stretch at a time), are blended in as their one-byte
// letters; every other candidate (or letter of two bytes, or byte the
// resolver decides) is put in its place in order, the rest of the piece
// stored again after it. The resolver is asked in the order of the block:
// a run is asked ahead only for the lanes before the first it is asked about.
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
    if constexpr (requires { &V::croscii64; }) {
        // Steps of its own as far as they go, then the last pieces.
        bool stopped = false;
        q = V::croscii64(t, in, q, n, out, o, changes, resolver, stopped);
        if (stopped) return q;
    }
    // Read once: the stores below may alias the tables as far as the
    // compiler knows.
    const bool highBytes = t.highBytes;
    const std::size_t blendCount = t.blendCount;
    const bool oneByte = blendCount == CrosciiTables::CANDIDATES;
    std::uint8_t stored[2 * MAX_WIDTH];
    std::size_t undottedKnown = 0;
    std::size_t undrivenKnown = 0;
    while (q + 2 * W <= n) {
        const typename V::Reg piece = V::load(in + q);
        // '@' and '`', '[' to '^' and '{' to '~': with bit 5 cleared, 0x40 and 0x5B to 0x5E.
        const typename V::Reg folded = V::andd(piece, V::set1(0xDF));
        const typename V::Reg candidateLanes = V::orr(V::eq(folded, V::set1(0x40)), inRangeLanes<V>(folded, 0x5B, 3));
        const std::uint64_t candidates = V::mask(candidateLanes);
        const std::uint64_t others = V::mask(V::eq(piece, V::set1('$'))) | (highBytes ? V::mask(piece) : 0);
        if ((candidates | others) == 0) {
            V::store(out + o, piece);
            o += W;
            q += W;
            continue;
        }
        const typename V::Reg before = V::load(in + q - 1);
        const typename V::Reg after = V::load(in + q + 1);
        const typename V::Reg smallBefore = inRangeLanes<V>(before, 'a', 'z' - 'a');
        const typename V::Reg smallAfter = inRangeLanes<V>(after, 'a', 'z' - 'a');
        const typename V::Reg at = V::eq(piece, V::set1('@'));
        const typename V::Reg backslash = V::eq(piece, V::set1('\\'));
        const std::uint64_t ats = V::mask(at);
        const std::uint64_t far = ats | V::mask(backslash);
        // Beside a small letter (for '\\', one its rules do not name) only
        // the run can keep them from being letters.
        typename V::Reg open = V::zero();
        if (far != 0)
            open = V::orr(V::andd(at, V::orr(smallBefore, smallAfter)),
                          V::andd(backslash, V::orr(V::andnot(covxLanes<V>(before), smallBefore),
                                                    V::andnot(covxLanes<V>(after), smallAfter))));
        const typename V::Reg local = decidedBesideLanes<V>(piece, before, after, smallBefore, smallAfter);
        std::uint64_t opened = V::mask(open);
        const std::uint64_t decided = V::mask(local) & candidates & ~far;
        // '[' after ESC opens an ANSI sequence, with the rules on or off.
        const std::uint64_t kept = V::mask(V::andd(V::eq(piece, V::set1('[')), V::eq(before, V::set1(0x1B))));
        const std::uint64_t asked = (candidates & ~decided & ~opened & ~kept) | others;
        std::uint64_t letters = decided;
        // The open lanes whose runs lie in view, decided by the bytes in
        // view; those their runs keep as they are go with the early ones.
        std::uint64_t unlettered = 0;
        if (opened != 0 && t.runsInView) {
            std::uint64_t known = 0;
            std::uint64_t found = 0;
            std::uint64_t settled = 0;
            // Not where a stretch found before holds the whole piece.
            if ((opened & ats) != 0 && undottedKnown < q + W - 1 && q + 2 * 64 + 1 <= n) {
                dottedInViewOf<V>(in, q, known, found);
                settled |= opened & ats & known;
                letters |= opened & ats & known & ~found;
            }
            if ((opened & ~ats) != 0 && undrivenKnown < q + W - 1 && q >= 64 + 2 && q + 64 <= n) {
                drivenInViewOf<V>(in, q, known, found);
                settled |= opened & ~ats & known;
                letters |= opened & ~ats & known & ~found;
            }
            unlettered = settled & ~letters;
            opened &= ~settled;
        }
        // The open lanes before the first one asked about, decided now.
        const std::uint64_t early = opened & (asked != 0 ? (asked & (~asked + 1)) - 1 : ~std::uint64_t{0});
        if (early != 0)
            letters |= runDecided(early & ats, q, W, resolver.undotted, resolver.context, undottedKnown) |
                       runDecided(early & ~ats, q, W, resolver.undriven, resolver.context, undrivenKnown);
        const std::uint64_t settledEarly = early | unlettered;
        // What the rules of the '\\' and '~' asked about read of their runs,
        // where the bytes in view tell.
        using Facts = CrosciiClassifier::Facts;
        std::uint64_t driveKnown = 0;
        std::uint64_t drives = 0;
        std::uint64_t dotKnown = 0;
        std::uint64_t dots = 0;
        if (t.runsInView && q >= 64 + 2 && q + 64 <= n && (asked & candidates) != 0) {
            if ((asked & far & ~ats) != 0) drivenInViewOf<V>(in, q, driveKnown, drives);
            if ((asked & V::mask(V::eq(piece, V::set1('~')))) != 0) dotBeforeInViewOf<V>(in, q, dotKnown, dots);
        }
        // Those facts alone keep a '\\' after a drive colon and a '~' right
        // after a '/' with a dot before it as they are: no need to ask.
        const std::uint64_t unasked =
            ((far & ~ats & driveKnown & drives) |
             (V::mask(V::andd(V::eq(piece, V::set1('~')), V::eq(before, V::set1('/')))) & dotKnown & dots)) &
            asked;
        const typename V::Reg where = V::orr(V::andnot(V::orr(at, backslash), local), open);
        typename V::Reg result = piece;
        typename V::Reg blended = V::zero();
        if constexpr (requires(typename V::Reg r) { V::shuffle(r, r); }) {
            // The letters looked up by the candidates' low four bits, and
            // whether each is one byte.
            const typename V::Reg low = V::andd(piece, V::set1(0x0F));
            const typename V::Reg high = V::eq(V::andd(piece, V::set1(0x20)), V::set1(0x20));
            const typename V::Reg letter =
                V::blend(V::shuffle(V::lanes(t.lowLetters), low), V::shuffle(V::lanes(t.highLetters), low), high);
            blended = V::andd(V::andd(where, candidateLanes), V::blend(V::shuffle(V::lanes(t.lowSingle), low),
                                                                       V::shuffle(V::lanes(t.highSingle), low), high));
            result = V::blend(piece, letter, blended);
        } else {
            for (std::size_t i = 0; i < blendCount; ++i) {
                const typename V::Reg match = V::andd(V::eq(piece, V::lanes(t.from[i])), where);
                result = V::blend(result, V::lanes(t.to[i]), match);
                blended = V::orr(blended, match);
            }
        }
        if (oneByte) {
            // Every letter one byte: the lanes the rules are asked about put
            // in place, in order, over the piece stored.
            V::store(out + o, result);
            for (std::uint64_t lanes = (candidates | others) & ~letters & ~kept & ~unasked; lanes != 0;
                 lanes &= lanes - 1) {
                const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(lanes));
                const std::uint8_t code =
                    askedLane(t, in, q, i, opened, settledEarly, ats, resolver,
                              factsOfLane(i, driveKnown, drives, Facts::DRIVE_KNOWN, Facts::DRIVE_BEFORE) |
                                  factsOfLane(i, dotKnown, dots, Facts::DOT_KNOWN, Facts::DOT_BEFORE));
                if (code == LEFT) {
                    changes +=
                        static_cast<std::uint64_t>(__builtin_popcountll(letters & ((std::uint64_t{1} << i) - 1)));
                    o += i;
                    return q + i;
                }
                out[o + i] = code != NOT_A_LETTER ? t.letter[code][0] : in[q + i];
                changes += code != NOT_A_LETTER;
            }
            changes += static_cast<std::uint64_t>(__builtin_popcountll(letters));
            o += W;
            q += W;
            continue;
        }
        const std::uint64_t swapped = letters & V::mask(blended);
        std::uint64_t lanes = (candidates | others) & ~swapped & ~kept & ~unasked;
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
            const std::size_t position = q + i;
            o += position - done;
            const std::uint8_t byte = in[position];
            const std::uint64_t bit = std::uint64_t{1} << i;
            const std::uint8_t code =
                (letters & bit) != 0
                    ? t.code[byte]
                    : askedLane(t, in, q, i, opened, settledEarly, ats, resolver,
                                factsOfLane(i, driveKnown, drives, Facts::DRIVE_KNOWN, Facts::DRIVE_BEFORE) |
                                    factsOfLane(i, dotKnown, dots, Facts::DOT_KNOWN, Facts::DOT_BEFORE));
            if (code == LEFT) {
                changes += static_cast<std::uint64_t>(__builtin_popcountll(swapped & (bit - 1)));
                return position;
            }
            putCroscii(t, byte, code, out, o, changes);
            done = position + 1;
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
