// The CROSCII kernel sixty-four bytes a step, with AVX-512's byte masks: the
// neighbours' tests are bit operations on the masks, an '@' or '\\' whose run
// ends (or starts) within the bytes in view is decided by them without the
// classifier, and a piece's letters are put by one look-up, their second
// bytes (into ASCII or UTF-8) beside them and compressed. Included by
// avx512.cpp after vector_steps.h, under its target.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "converter/kernels/avx512_pairs.h"
#include "converter/kernels/croscii_vector_steps.h"
#include "converter/kernels/kernel.h"

namespace kodaris::kernels {
namespace {

KODARIS_VECTOR_TARGET inline __mmask64 crosciiEq64(__m512i bytes, std::uint8_t byte) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(byte)));
}

// Bytes from `first` to `last`.
KODARIS_VECTOR_TARGET inline __mmask64 crosciiRange64(__m512i bytes, std::uint8_t first, std::uint8_t last) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(first))),
                                  _mm512_set1_epi8(static_cast<char>(last - first)));
}

KODARIS_VECTOR_TARGET inline __mmask64 crosciiUpTo64(__m512i bytes, std::uint8_t last) {
    return _mm512_cmple_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(last)));
}

// The positions of a dotted word's dot or colon among the sixty-four bytes
// at `at`: followed by a byte above '/' other than 0xE3.
KODARIS_VECTOR_TARGET inline std::uint64_t dottedLanes64(const std::uint8_t* at) {
    const __m512i bytes = _mm512_loadu_si512(at);
    const __m512i next = _mm512_loadu_si512(at + 1);
    return (crosciiEq64(bytes, '.') | crosciiEq64(bytes, ':')) & ~crosciiUpTo64(next, '/') & ~crosciiEq64(next, 0xE3);
}

// The drive colons among the sixty-four bytes at `at`: after anything from
// 'A' to 'z' that follows a byte up to '@'.
KODARIS_VECTOR_TARGET inline std::uint64_t driveLanes64(const std::uint8_t* at) {
    return crosciiEq64(_mm512_loadu_si512(at), ':') & crosciiRange64(_mm512_loadu_si512(at - 1), 'A', 'z') &
           crosciiUpTo64(_mm512_loadu_si512(at - 2), '@');
}

// For each lane of the piece at q, whether a dotted word follows it in its
// run (`dotted`), where the run ends within the next 128 bytes (`known`):
// what the classifier would answer. Needs 129 bytes from q.
KODARIS_VECTOR_TARGET __attribute__((always_inline)) inline void dottedInView(const std::uint8_t* in, std::size_t q,
                                                                              std::uint64_t& known,
                                                                              std::uint64_t& dotted) {
    const std::uint64_t dots = dottedLanes64(in + q);
    const std::uint64_t marks = crosciiUpTo64(_mm512_loadu_si512(in + q), '!') | dots;
    const std::uint64_t laterDots = dottedLanes64(in + q + 64);
    const std::uint64_t laterMarks = crosciiUpTo64(_mm512_loadu_si512(in + q + 64), '!') | laterDots;
    const bool carried = laterMarks != 0 && ((laterDots >> __builtin_ctzll(laterMarks)) & 1) != 0;
    // Which of the marks, taken in order, are dots: a mark whose next one is
    // a dot (or the piece's start, before its first) starts a stretch that
    // ends in a dot, and a dot's bit less its stretch's start is the lanes
    // between.
    const std::uint64_t dotsInOrder = _pext_u64(dots, marks);
    const std::uint64_t starts = (_pdep_u64(dotsInOrder >> 1, marks) << 1) | (dotsInOrder & 1);
    const std::uint64_t last =
        marks != 0 ? lanesAbove(static_cast<std::size_t>(63 - __builtin_clzll(marks))) : ~std::uint64_t{0};
    dotted = (dots - starts) | (carried ? last : 0);
    known = laterMarks != 0 ? ~std::uint64_t{0}
            : marks != 0    ? lanesBelow(static_cast<std::size_t>(63 - __builtin_clzll(marks | 1)))
                            : 0;
}

// For each lane of the piece at q, whether one of the `hits` (the marks
// that matter, of the 64 bytes at q and at q - 64) is the last of the marks
// before it in its run (`found`), where the run starts within those bytes
// (`known`); the blanks that start a run are marks too.
KODARIS_VECTOR_TARGET inline void hitBeforeInView(const std::uint8_t* in, std::size_t q, std::uint64_t hits,
                                                  std::uint64_t earlierHits, std::uint64_t& known,
                                                  std::uint64_t& found) {
    hitBeforeAmongBlanks(crosciiUpTo64(_mm512_loadu_si512(in + q), ' '),
                         crosciiUpTo64(_mm512_loadu_si512(in + q - 64), ' '), hits, earlierHits, known, found);
}

// A drive colon before each lane in its run. Needs 66 bytes before q.
KODARIS_VECTOR_TARGET inline void drivenInView(const std::uint8_t* in, std::size_t q, std::uint64_t& known,
                                               std::uint64_t& driven) {
    hitBeforeInView(in, q, driveLanes64(in + q), driveLanes64(in + q - 64), known, driven);
}

// A dot before each lane in its run. Needs 64 bytes before q.
KODARIS_VECTOR_TARGET inline void dotBeforeInView(const std::uint8_t* in, std::size_t q, std::uint64_t& known,
                                                  std::uint64_t& dots) {
    hitBeforeInView(in, q, crosciiEq64(_mm512_loadu_si512(in + q), '.'),
                    crosciiEq64(_mm512_loadu_si512(in + q - 64), '.'), known, dots);
}

// The neighbours' tests as look-ups: a piece's byte has a class (which
// candidate it is), each neighbour a class (which of the letters the rules
// name it is), and a table by the two classes tells what that neighbour
// makes of the byte, as bits. The two sides' bits are laid out so that one
// majority of the two and a constant gives the answer of both sides.
namespace piece_class {
inline constexpr std::uint8_t BAR = 1, CARET = 2, LEFT_BRACKET = 3, RIGHT_BRACKET = 4, AT = 5, BACKSLASH = 6, OTHER = 7;
}
// A piece's byte: its class times 8 (a candidate's is not 0), and '$' (a
// marker's start) as the top bit.
inline constexpr std::uint8_t PIECE_CLASS = 0x38;
inline constexpr std::uint8_t PIECE_DOLLAR = 0x80;
inline constexpr std::array<std::uint8_t, 128> PIECE_CLASSES = [] {
    std::array<std::uint8_t, 128> classes{};
    for (const std::uint8_t candidate : CROSCII_TABLE) classes[candidate] = piece_class::OTHER << 3;
    classes[std::uint8_t{'|'}] = piece_class::BAR << 3;
    classes[std::uint8_t{'^'}] = piece_class::CARET << 3;
    classes[std::uint8_t{'['}] = piece_class::LEFT_BRACKET << 3;
    classes[std::uint8_t{']'}] = piece_class::RIGHT_BRACKET << 3;
    classes[std::uint8_t{'@'}] = piece_class::AT << 3;
    classes[std::uint8_t{'\\'}] = piece_class::BACKSLASH << 3;
    classes[std::uint8_t{'$'}] = PIECE_DOLLAR;
    return classes;
}();
// A neighbour's classes: 1 for a small letter but those named, which have
// the class given, and 0 for any other byte but those named.
struct NamedClass {
    char byte;
    std::uint8_t neighbourClass;
};
constexpr std::array<std::uint8_t, 128> neighbourClasses(std::initializer_list<NamedClass> named) {
    std::array<std::uint8_t, 128> classes{};
    for (int b = 'a'; b <= 'z'; ++b) classes[b] = 1;
    for (const NamedClass& each : named) classes[static_cast<std::uint8_t>(each.byte)] = each.neighbourClass;
    return classes;
}
// The byte after: 2 j or l, 3 o, 4 n, 5 x, 6 c or v.
inline constexpr std::array<std::uint8_t, 128> AFTER_CLASSES =
    neighbourClasses({{'j', 2}, {'l', 2}, {'o', 3}, {'n', 4}, {'x', 5}, {'c', 6}, {'v', 6}});
// The byte before: 2 j or l, 3 o, 4 x, 5 c or v, 6 '/', 7 ESC.
inline constexpr std::array<std::uint8_t, 128> BEFORE_CLASSES =
    neighbourClasses({{'j', 2}, {'l', 2}, {'o', 3}, {'x', 4}, {'c', 5}, {'v', 5}, {'/', 6}, {'\x1B', 7}});
// What a side makes of the byte. The byte after: a letter by it (LOCAL_AFTER),
// an '@' or '\\' opened to its run. The byte before: a letter by it, the
// byte after free to make it one (not after '/' or ESC), opened, a '['
// that starts an ANSI sequence, and which the byte is.
inline constexpr std::uint8_t LOCAL_BEFORE = 0x01;
inline constexpr std::uint8_t LOCAL_AFTER = 0x02;  // also: the byte after may decide
inline constexpr std::uint8_t OPENED = 0x04;
inline constexpr std::uint8_t KEPT = 0x08;
inline constexpr std::uint8_t IS_AT = 0x10;
inline constexpr std::uint8_t IS_BACKSLASH = 0x20;
// The constant of the majority: bits the two sides give either of (OR),
// the others both (AND).
inline constexpr std::uint8_t EITHER_SIDE = LOCAL_BEFORE | OPENED | KEPT;

// crosciiLetterBeside's tests, by the byte's class and the neighbour's.
inline constexpr bool letterClass(int piece) {
    return piece != 0 && piece != piece_class::AT && piece != piece_class::BACKSLASH;
}
// An '@' beside a small letter, or a '\\' beside one its rules do not name,
// is left to its run.
inline constexpr bool opensRun(int piece, bool small, bool covx) {
    return (piece == piece_class::AT && small) || (piece == piece_class::BACKSLASH && small && !covx);
}
inline constexpr std::array<std::uint8_t, 64> AFTER_SAYS = [] {
    namespace pc = piece_class;
    std::array<std::uint8_t, 64> says{};
    for (int piece = 0; piece < 8; ++piece)
        for (int after = 0; after < 8; ++after) {
            const bool small = after >= 1 && after <= 6;
            const bool named = (piece == pc::BAR && (after == 2 || after == 3)) || (piece == pc::CARET && after == 4) ||
                               (piece == pc::LEFT_BRACKET && after == 5);
            const bool covx = after == 3 || after == 5 || after == 6;
            std::uint8_t bits = 0;
            if (small && !named && letterClass(piece)) bits |= LOCAL_AFTER;
            if (opensRun(piece, small, covx)) bits |= OPENED;
            says[piece << 3 | after] = bits;
        }
    return says;
}();
inline constexpr std::array<std::uint8_t, 64> BEFORE_SAYS = [] {
    namespace pc = piece_class;
    std::array<std::uint8_t, 64> says{};
    for (int piece = 0; piece < 8; ++piece)
        for (int before = 0; before < 8; ++before) {
            const bool small = before >= 1 && before <= 5;
            const bool named = (piece == pc::BAR && (before == 2 || before == 3)) ||
                               (piece == pc::RIGHT_BRACKET && before == 4) || piece == pc::CARET;
            const bool covx = before == 3 || before == 4 || before == 5;
            std::uint8_t bits = 0;
            if (small && !named && letterClass(piece)) bits |= LOCAL_BEFORE;
            if (before != 6 && before != 7) bits |= LOCAL_AFTER;
            if (opensRun(piece, small, covx)) bits |= OPENED;
            if (piece == pc::LEFT_BRACKET && before == 7) bits |= KEPT;
            if (piece == pc::AT) bits |= IS_AT;
            if (piece == pc::BACKSLASH) bits |= IS_BACKSLASH;
            says[piece << 3 | before] = bits;
        }
    return says;
}();

// The classes' look-ups, by a byte's low seven bits (a byte from 0x80 up
// has none), and what each side says by the two classes.
struct NeighbourLooks {
    __m512i pieceClasses0;
    __m512i pieceClasses1;
    __m512i afterClasses0;
    __m512i afterClasses1;
    __m512i beforeClasses0;
    __m512i beforeClasses1;
    __m512i afterSays;
    __m512i beforeSays;
};

// What a piece's bytes and its neighbours decide, lane by lane.
struct LocalLanes {
    std::uint64_t candidates;
    std::uint64_t others;  // '$', and bytes from 0x80 up where the rules ask about them
    std::uint64_t ats;
    std::uint64_t backslashes;
    std::uint64_t letters;
    std::uint64_t opened;
    std::uint64_t asked;
};

// A piece's classes (its kinds, the index of the neighbours' look-ups), and
// its candidates and other bytes for the rules in `m`.
KODARIS_VECTOR_TARGET __attribute__((always_inline)) inline __m512i pieceKinds64(const NeighbourLooks& k, __m512i piece,
                                                                                 bool highBytes, LocalLanes& m) {
    const std::uint64_t high = _mm512_movepi8_mask(piece);
    const __m512i kinds = _mm512_maskz_permutex2var_epi8(~high, k.pieceClasses0, piece, k.pieceClasses1);
    m.candidates = _mm512_test_epi8_mask(kinds, _mm512_set1_epi8(PIECE_CLASS));
    m.others = _mm512_test_epi8_mask(kinds, _mm512_set1_epi8(static_cast<char>(PIECE_DOLLAR))) | (highBytes ? high : 0);
    return kinds;
}

// What the neighbours say of the piece whose kinds pieceKinds64 gave.
KODARIS_VECTOR_TARGET __attribute__((always_inline)) inline void neighboursSay64(const NeighbourLooks& k,
                                                                                 const std::uint8_t* in, std::size_t q,
                                                                                 __m512i kinds, LocalLanes& m) {
    const __m512i beforeBytes = _mm512_loadu_si512(in + q - 1);
    const __m512i afterBytes = _mm512_loadu_si512(in + q + 1);
    const __m512i before = _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(beforeBytes), k.beforeClasses0,
                                                          beforeBytes, k.beforeClasses1);
    const __m512i after =
        _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(afterBytes), k.afterClasses0, afterBytes, k.afterClasses1);
    // The look-ups read the low six bits of the index: the byte's class and
    // the neighbour's.
    const __m512i beforeSaid =
        _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, _mm512_or_si512(kinds, before), k.beforeSays);
    const __m512i said = _mm512_ternarylogic_epi32(
        _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, _mm512_or_si512(kinds, after), k.afterSays), beforeSaid,
        _mm512_set1_epi8(EITHER_SIDE), 0xE8);
    m.ats = _mm512_test_epi8_mask(beforeSaid, _mm512_set1_epi8(IS_AT));
    m.backslashes = _mm512_test_epi8_mask(beforeSaid, _mm512_set1_epi8(IS_BACKSLASH));
    m.letters = _mm512_test_epi8_mask(said, _mm512_set1_epi8(LOCAL_BEFORE | LOCAL_AFTER));
    // Beside a small letter (for '\\', one its rules do not name) only the
    // run can keep an '@' or '\\' from being a letter.
    m.opened = _mm512_test_epi8_mask(said, _mm512_set1_epi8(OPENED));
    // What the rules are asked about: neither side decides it, nor keeps it
    // as it is ('[' after ESC opens an ANSI sequence, with the rules on or
    // off); the runs in view decide only open lanes, so this need not wait
    // for them.
    m.asked =
        (m.candidates & ~_mm512_test_epi8_mask(said, _mm512_set1_epi8(LOCAL_BEFORE | LOCAL_AFTER | OPENED | KEPT))) |
        m.others;
}

// From q (at least 1) while a piece and the byte after it lie in the block,
// as decideCrosciiPieces does, asking the resolver the same questions in the
// same order but for those the bytes in view answer. `stopped` when it got to
// a byte left to the byte steps. One body for each kind of destination
// (every letter one byte, or not), so that each keeps its own in registers.
template <bool ONE_BYTE>
KODARIS_VECTOR_TARGET std::size_t crosciiPiecesOf64(const CrosciiTables& t, const std::uint8_t* in, std::size_t q,
                                                    std::size_t n, std::uint8_t* out, std::size_t& o,
                                                    std::uint64_t& changes, const CrosciiResolver& resolver,
                                                    bool& stoppedThere) {
    // Each candidate's letter by its low six bits ('@' to '~' are 0x40 to
    // 0x7F), its second byte, and whether it has one.
    alignas(64) std::uint8_t firsts[64] = {};
    alignas(64) std::uint8_t seconds[64] = {};
    alignas(64) std::uint8_t wides[64] = {};
    constexpr bool oneByte = ONE_BYTE;
    for (const std::uint8_t candidate : CROSCII_TABLE) {
        const LetterCode code = t.code[candidate];
        firsts[candidate & 0x3F] = t.letter[code][0];
        seconds[candidate & 0x3F] = t.letter[code][1];
        wides[candidate & 0x3F] = t.length[code] == 2 ? 0xFF : 0x00;
    }
    const __m512i firstTable = _mm512_load_si512(firsts);
    const __m512i secondTable = _mm512_load_si512(seconds);
    const __m512i wideTable = _mm512_load_si512(wides);
    const __m512i allLanes = _mm512_set1_epi8(static_cast<char>(0xFF));
    const PairLanes pairs = pairLanes();
    const NeighbourLooks looks{
        _mm512_loadu_si512(PIECE_CLASSES.data()),  _mm512_loadu_si512(PIECE_CLASSES.data() + 64),
        _mm512_loadu_si512(AFTER_CLASSES.data()),  _mm512_loadu_si512(AFTER_CLASSES.data() + 64),
        _mm512_loadu_si512(BEFORE_CLASSES.data()), _mm512_loadu_si512(BEFORE_CLASSES.data() + 64),
        _mm512_loadu_si512(AFTER_SAYS.data()),     _mm512_loadu_si512(BEFORE_SAYS.data())};
    const bool highBytes = t.highBytes;
    const bool inView = t.runsInView;
    std::size_t undottedKnown = 0;
    std::size_t undrivenKnown = 0;
    std::size_t at = o;
    std::uint64_t counted = 0;
    // Not the caller's flag: the stores could alias it as far as the
    // compiler knows.
    bool stopped = false;
    // With one-byte letters, the pieces of a stretch go through two passes:
    // the first stores each with the letters its neighbours decide and
    // lists the pieces with anything more to decide, the second takes only
    // those. Every output byte stays where its input byte stands.
    constexpr std::size_t STRETCH = 32;
    const std::size_t firstPiece = q;
    const std::size_t firstOut = o;
    // What the second pass needs of a listed piece; an '@' and a '\\' it
    // finds again.
    struct Listed {
        std::uint64_t letters;
        std::uint64_t opened;
        std::uint64_t asked;
    };
    std::uint32_t listed[STRETCH];
    Listed listedLanes[STRETCH];
    std::size_t listCount = 0;
    std::size_t listNext = 0;
    std::size_t stretchEnd = q;
    // Where nearly every piece has more to decide (a long run of '@'), the
    // first pass would only add to the second: the pieces are taken one at
    // a time for a stretch, and the two passes tried again after it.
    bool oneAtATime = false;
    std::size_t left = 0;  // pieces of such a stretch still to take
    std::size_t busy = 0;  // of those taken, the pieces with more to decide
    for (;;) {
        bool fromList = false;
        if (oneByte && (oneAtATime ? left == 0 : listNext == listCount)) {
            if (!oneAtATime) q = stretchEnd;
            if (q + 64 + 1 > n) break;
            oneAtATime = (oneAtATime ? busy : listCount) > STRETCH * 3 / 4;
            listCount = 0;
            listNext = 0;
            if (oneAtATime) {
                left = STRETCH;
                busy = 0;
                continue;
            }
            for (std::size_t k = 0; k < STRETCH && q + 64 + 1 <= n; ++k, q += 64) {
                const __m512i piece = _mm512_loadu_si512(in + q);
                LocalLanes m;
                neighboursSay64(looks, in, q, pieceKinds64(looks, piece, highBytes, m), m);
                _mm512_storeu_si512(out + firstOut + (q - firstPiece),
                                    _mm512_mask_permutexvar_epi8(piece, m.letters, piece, firstTable));
                counted += static_cast<std::uint64_t>(__builtin_popcountll(m.letters));
                listed[listCount] = static_cast<std::uint32_t>(q);
                listedLanes[listCount] = {m.letters, m.opened, m.asked};
                listCount += (m.opened | m.asked) != 0;
            }
            stretchEnd = q;
            continue;
        }
        fromList = oneByte && !oneAtATime;
        if (!fromList && q + 64 + 1 > n) break;
        if (oneAtATime) --left;
        LocalLanes m;
        __m512i piece;
        if (fromList) {
            // As the first pass found it.
            m.letters = listedLanes[listNext].letters;
            m.opened = listedLanes[listNext].opened;
            m.asked = listedLanes[listNext].asked;
            q = listed[listNext++];
            at = firstOut + (q - firstPiece);
            piece = _mm512_loadu_si512(in + q);
            m.ats = crosciiEq64(piece, '@');
            m.backslashes = crosciiEq64(piece, '\\');
        } else {
            piece = _mm512_loadu_si512(in + q);
            const __m512i kinds = pieceKinds64(looks, piece, highBytes, m);
            if (oneByte && (m.candidates | m.others) == 0) {
                _mm512_storeu_si512(out + at, piece);
                at += 64;
                q += 64;
                continue;
            }
            neighboursSay64(looks, in, q, kinds, m);
            if (!oneByte && (m.opened | m.asked) == 0) {
                // Nothing more to decide: the letters its neighbours decide,
                // in place (a piece without any, stored as it is).
                counted += static_cast<std::uint64_t>(__builtin_popcountll(m.letters));
                const std::uint64_t wide =
                    _mm512_test_epi8_mask(_mm512_maskz_permutexvar_epi8(m.letters, piece, wideTable), allLanes);
                at += storePairs(out + at, pairs, _mm512_mask_permutexvar_epi8(piece, m.letters, piece, firstTable),
                                 _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, piece, secondTable),
                                 ~std::uint64_t{0}, wide);
                q += 64;
                continue;
            }
        }
        const std::uint64_t ats = m.ats;
        const std::uint64_t backslashes = m.backslashes;
        std::uint64_t letters = m.letters;
        std::uint64_t opened = m.opened;
        const std::uint64_t asked = m.asked;
        // The first pass counted the letters the neighbours decide.
        if (fromList) counted -= static_cast<std::uint64_t>(__builtin_popcountll(letters));
        busy += (opened | asked) != 0;
        std::uint64_t settled = 0;
        if (opened != 0 && inView) {
            std::uint64_t known = 0;
            std::uint64_t found = 0;
            // Not where a stretch found before holds the whole piece.
            if ((opened & ats) != 0 && undottedKnown < q + 63 && q + 2 * 64 + 1 <= n) {
                dottedInView(in, q, known, found);
                settled |= opened & ats & known;
                letters |= opened & ats & known & ~found;
            }
            if ((opened & backslashes) != 0 && undrivenKnown < q + 63 && q >= 64 + 2) {
                drivenInView(in, q, known, found);
                settled |= opened & backslashes & known;
                letters |= opened & backslashes & known & ~found;
            }
            opened &= ~settled;
        }
        // The open lanes before the first one asked about, decided now.
        std::uint64_t early = opened;
        std::uint64_t pending = 0;
        if (asked != 0) {
            early = opened & ((asked & (~asked + 1)) - 1);
            pending = asked | (opened & ~early);
        }
        if (early != 0)
            letters |= runDecided(early & ats, q, 64, resolver.undotted, resolver.context, undottedKnown) |
                       runDecided(early & ~ats, q, 64, resolver.undriven, resolver.context, undrivenKnown);
        const __m512i first = _mm512_mask_permutexvar_epi8(piece, letters, piece, firstTable);
        std::uint64_t wide =
            oneByte ? 0 : _mm512_test_epi8_mask(_mm512_maskz_permutexvar_epi8(letters, piece, wideTable), allLanes);
        std::size_t end = 64;
        __m512i put = first;
        __m512i second = _mm512_setzero_si512();
        if (!oneByte) second = _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, piece, secondTable);
        if (pending != 0) {
            // What the rules of the '\\', '~' and '@' asked about read of
            // their runs, where the bytes in view tell.
            using Facts = CrosciiClassifier::Facts;
            std::uint64_t driveKnown = 0;
            std::uint64_t drives = 0;
            std::uint64_t dotKnown = 0;
            std::uint64_t dots = 0;
            std::uint64_t dottedKnown = 0;
            std::uint64_t dotted = 0;
            if (inView && q >= 64 + 2) {
                if ((pending & backslashes) != 0) drivenInView(in, q, driveKnown, drives);
                if ((pending & crosciiEq64(piece, '~')) != 0) dotBeforeInView(in, q, dotKnown, dots);
            }
            if (inView && (pending & ats) != 0 && q + 2 * 64 + 1 <= n) dottedInView(in, q, dottedKnown, dotted);
            // Those facts alone keep a '\\' after a drive colon, a '~' right
            // after a '/' with a dot before it, and an '@' before a dotted
            // word as they are: no need to ask.
            const std::uint64_t unasked =
                (backslashes & driveKnown & drives) |
                (crosciiEq64(piece, '~') & crosciiEq64(_mm512_loadu_si512(in + q - 1), '/') & dotKnown & dots) |
                (ats & dottedKnown & dotted);
            // Each letter put in its lane in the registers: bytes stored
            // and read back whole would wait for each other.
            for (std::uint64_t left = pending & ~unasked; left != 0; left &= left - 1) {
                const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(left));
                const std::uint8_t known =
                    factsOfLane(i, driveKnown, drives, Facts::DRIVE_KNOWN, Facts::DRIVE_BEFORE) |
                    factsOfLane(i, dotKnown, dots, Facts::DOT_KNOWN, Facts::DOT_BEFORE) |
                    factsOfLane(i, dottedKnown, dotted, Facts::DOTTED_KNOWN, Facts::DOTTED_AFTER);
                const std::uint8_t code = askedLane(t, in, q, i, opened, early, ats, resolver, known);
                if (code == LEFT) {
                    end = i;
                    stopped = true;
                    break;
                }
                if (code == NOT_A_LETTER) continue;
                const std::uint64_t bit = std::uint64_t{1} << i;
                letters |= bit;
                put = _mm512_mask_set1_epi8(put, bit, static_cast<char>(t.letter[code][0]));
                if (t.length[code] == 2) {
                    second = _mm512_mask_set1_epi8(second, bit, static_cast<char>(t.letter[code][1]));
                    wide |= bit;
                }
            }
        }
        const std::uint64_t taken = end == 64 ? ~std::uint64_t{0} : lanesBelow(end);
        wide &= taken;
        counted += static_cast<std::uint64_t>(__builtin_popcountll(letters & taken));
        if (wide == 0) {
            _mm512_storeu_si512(out + at, put);
            at += end;
        } else {
            // Each byte beside its second byte, and the second bytes of
            // one-byte outputs dropped.
            at += storePairs(out + at, pairs, put, second, taken, wide);
        }
        if (stopped) {
            // Nor do the pieces after it count, which the first pass stored.
            for (std::size_t later = q + 64; fromList && later < stretchEnd; later += 64) {
                LocalLanes skipped;
                const __m512i laterPiece = _mm512_loadu_si512(in + later);
                neighboursSay64(looks, in, later, pieceKinds64(looks, laterPiece, highBytes, skipped), skipped);
                counted -= static_cast<std::uint64_t>(__builtin_popcountll(skipped.letters));
            }
            q += end;
            break;
        }
        if (!fromList) q += 64;
    }
    if (oneByte && !stopped) at = firstOut + (q - firstPiece);
    o = at;
    changes += counted;
    stoppedThere = stopped;
    return q;
}

KODARIS_VECTOR_TARGET inline std::size_t crosciiPieces64(const CrosciiTables& t, const std::uint8_t* in, std::size_t q,
                                                         std::size_t n, std::uint8_t* out, std::size_t& o,
                                                         std::uint64_t& changes, const CrosciiResolver& resolver,
                                                         bool& stopped) {
    bool oneByte = true;
    for (LetterCode code = 1; code <= CAPITAL_DJ_UPPER; ++code) oneByte = oneByte && t.length[code] == 1;
    return oneByte ? crosciiPiecesOf64<true>(t, in, q, n, out, o, changes, resolver, stopped)
                   : crosciiPiecesOf64<false>(t, in, q, n, out, o, changes, resolver, stopped);
}

}  // namespace
}  // namespace kodaris::kernels
