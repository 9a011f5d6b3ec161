/*
 * Converts text block by block, replacing the letters of one standard with those of another. The
 * constructor sorts the 256 byte values into kinds and from them builds the scanner's set, each
 * letter's output bytes and the tables of at most one vector kernel. convert then repeats three
 * steps: the kernel takes what it can, copyRun copies what cannot change, and convertByte settles
 * the one byte that stopped them. The input offset p and output offset o run through all of these.
 * A UTF-8 sequence cut off by the end of a block waits in carried_, so blocks must come in order
 * and finish must follow the last.
 */
#include "converter/conversion_pass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "converter/croscii_context.h"
#include "converter/fallbacks.h"

namespace kodaris {

static_assert(MAX_FALLBACK_LENGTH <= MAX_OUTPUT_PER_BYTE, "the output block holds a fallback for every input byte");

namespace {

constexpr std::uint8_t MARKER_OFF[] = {'$', 'o', 'f', 'f', '$'};
constexpr std::uint8_t MARKER_ON[] = {'$', 'o', 'n', '$'};

constexpr bool inBoxDrawingRange(std::uint8_t byte) {
    return byte >= 0xB0 && byte <= 0xDF;
}
// Wider than a to z: it also takes '`', '{', '|', '}' and '~', so one of these beside a Dj byte
// makes it Dj and not DJ.
constexpr bool inLowerCaseRange(std::uint8_t byte) {
    return byte >= 0x60 && byte <= 0x7E;
}

template <std::size_t N>
bool markerAt(const std::uint8_t* in, std::size_t n, std::size_t p, const std::uint8_t (&marker)[N]) {
    // Bytes past the block read as NUL, so a marker must lie wholly inside it.
    return p + N <= n && std::memcmp(in + p, marker, N) == 0;
}

}  // namespace

// A letter's code is its index in the table plus one, and the first match wins: a byte found at
// table[4] gives 5. The last entry, index 9, stands for both Dj (code 10) and DJ, so the
// neighbours' case picks one; with no lower-case neighbour, as between two blanks, it is DJ.
LetterCode classifyByTable(const LetterTable& table, const BlockView& block, std::ptrdiff_t p) {
    const std::uint8_t byte = block[p];
    int k = 0;
    while (k < 10 && table[k] != byte) ++k;
    if (k == 10) return NOT_A_LETTER;
    const std::uint8_t before = block[p - 1];
    const std::uint8_t after = block[p + 1];
    // A letter on a box-drawing byte beside other box drawing is a table frame.
    if (inBoxDrawingRange(table[k]) && (inBoxDrawingRange(before) || inBoxDrawingRange(after))) return NOT_A_LETTER;
    if (k == 9) return (inLowerCaseRange(before) || inLowerCaseRange(after)) ? 10 : CAPITAL_DJ_UPPER;
    return static_cast<LetterCode>(k + 1);
}

namespace {

// The code page a legacy source's other bytes are read in, into UTF-8.
CodePage sourceCodePage(StandardId source) {
    switch (source) {
        case LATIN2:
        case CROSCII_AND_LATIN2:
            return CodePage::CP852;
        case WIN_EE:
            return CodePage::CP1250;
        case ISO_8859_2:
            return CodePage::ISO_8859_2;
        default:
            // CROSCII, the D-standard and user tables: the DOS default, which
            // keeps box drawing and ANSI art.
            return CodePage::CP437;
    }
}

// The code page a destination writes other characters in, from UTF-8; none
// for ASCII (and UTF-8 itself).
const ReverseTable* destinationCodePage(StandardId destination) {
    // With no table putOther finds no byte for a character and goes on to its fallback text.
    switch (destination) {
        case ASCII:
        case UTF8:
            return nullptr;
        case LATIN2:
            return &reverseTable(CodePage::CP852);
        case WIN_EE:
            return &reverseTable(CodePage::CP1250);
        case ISO_8859_2:
            return &reverseTable(CodePage::ISO_8859_2);
        default:
            return &reverseTable(CodePage::CP437);
    }
}

// The letter code of a code point, by its place in the letter order; the
// ten lie between U+0106 and U+017E.
constexpr char32_t FIRST_LETTER_POINT = 0x0106;
// Has 121 slots, indexed by the distance from U+0106, so U+017E is slot 120, the last. Slots
// between the letters stay zero.
constexpr std::array<LetterCode, 0x017E - FIRST_LETTER_POINT + 1> LETTER_OF_POINT = [] {
    std::array<LetterCode, 0x017E - FIRST_LETTER_POINT + 1> codes{};
    for (std::size_t k = 0; k < LETTER_CODE_POINTS.size(); ++k)
        codes[LETTER_CODE_POINTS[k] - FIRST_LETTER_POINT] = static_cast<LetterCode>(k + 1);
    return codes;
}();

constexpr LetterCode letterOfPoint(char32_t point) {
    // The subtraction is unsigned, so a point below U+0106 wraps round to a huge index: U+0041
    // gives 0xFFFFFF3B. The one comparison below thus refuses points on both sides of the table.
    const char32_t index = point - FIRST_LETTER_POINT;
    return index < LETTER_OF_POINT.size() ? LETTER_OF_POINT[index] : NOT_A_LETTER;
}

constexpr std::uint8_t BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};
constexpr std::uint8_t REPLACEMENT_UTF8[] = {0xEF, 0xBF, 0xBD};

}  // namespace

namespace {

// The bytes the conversion must look at; every other byte is copied in runs.
template <typename Kinds>
ByteScanner::ByteSet interestingBytes(const Kinds& kinds) {
    ByteScanner::ByteSet set{};
    for (int b = 0; b < 256; ++b) set[b] = kinds[b] != 0;
    // '$' has the kind PLAIN unless a letter table claims it, yet it may begin a marker, so the
    // scan has to stop there all the same.
    set['$'] = true;
    return set;
}

}  // namespace

// The order matters. Kinds are laid down from the general to the particular, each later step
// overwriting the earlier: plain, then UTF-8 starts or mapped bytes, then table letters, then
// CROSCII candidates. The scanner and the letters' output bytes follow, and the prepare methods
// come last because they read all of these. Their conditions exclude each other, so at most one
// kernel is set up; from UTF-8 into UTF-8 there is none.
BlockConverter::BlockConverter(const PassSettings& settings, const kernels::Kernel& kernel)
    : settings_(settings),
      kernel_(kernel),
      fromUtf8_(settings.source == UTF8),
      intoUtf8_(settings.destination == UTF8),
      scanner_(ByteScanner::ByteSet{}, kernel) {
    const bool croscii = settings.source == CROSCII || settings.source == CROSCII_AND_LATIN2;
    const bool latin2 = settings.source == LATIN2 || settings.source == CROSCII_AND_LATIN2;
    // Null for plain CROSCII and for UTF-8, whose letters are found by context and by code point.
    // The mixed source has both this table and the CROSCII candidates. Other sources take the
    // table in the settings, which the caller must have filled.
    recognitionTable_ = latin2 ? &LATIN2_TABLE : (croscii || fromUtf8_) ? nullptr : &settings_.sourceTable;

    for (int b = 0; b < 256; ++b) {
        kind_[b] = PLAIN;
        fixedCode_[b] = NOT_A_LETTER;
    }
    if (fromUtf8_) {
        for (int b = 0x80; b < 256; ++b) kind_[b] = UTF8_START;
    } else if (intoUtf8_ || settings.allCharacters) {
        // Every byte from 0x80 up becomes its character.
        for (int b = 0x80; b < 256; ++b) kind_[b] = MAPPED;
        if (intoUtf8_)
            sourcePage_ = &utf8Table(sourceCodePage(settings.source));
        else
            sourceCodePage_ = sourceCodePage(settings.source);
    }
    if (!intoUtf8_ && (fromUtf8_ || settings.allCharacters)) {
        destinationPage_ = destinationCodePage(settings.destination);
        // Marks the bytes that mean a letter in the destination's table but not in its code page.
        // Where the page has no byte for the letter the comparison with an empty result is true as
        // well, so the byte is marked. putOther and prepareContraction refuse to write a marked
        // byte for another character, as it would read back as the letter.
        if (destinationPage_ && settings.destination != ASCII) {
            for (std::size_t k = 0; k < 10; ++k) {
                const std::uint8_t byte = settings.destinationTable[k];
                if (destinationPage_->byteFor(LETTER_CODE_POINTS[k]) != byte) misread_[byte] = true;
            }
        }
    }
    if (recognitionTable_) {
        const LetterTable& table = *recognitionTable_;
        // Walk backwards so the first entry of a repeated byte wins.
        for (int k = 9; k >= 0; --k) {
            const std::uint8_t byte = table[k];
            // The last entry is left to the neighbours wherever it lies, because their case
            // chooses between Dj and DJ. The other entries depend on them only when the byte could
            // be part of a frame.
            if (k == 9 || inBoxDrawingRange(byte)) {
                kind_[byte] = TABLE_LETTER;  // its neighbours decide
            } else {
                kind_[byte] = FIXED_LETTER;
                fixedCode_[byte] = static_cast<LetterCode>(k + 1);
            }
        }
    }
    if (croscii) {
        for (std::uint8_t byte : CROSCII_TABLE) kind_[byte] = CROSCII_CANDIDATE;
    }

    static_assert(PLAIN == 0, "the scanner takes every other kind as a byte to stop at");
    // Replaces the empty scanner made in the initializer list, which had to exist before the kinds
    // were known.
    scanner_ = ByteScanner(interestingBytes(kind_), kernel_);

    // The buffer is not cleared between codes, so after a one-byte letter the second stored byte
    // may be left over from another. It counts only where letterLength_ is 2.
    std::uint8_t letter[2] = {0, 0};
    letterLength_[0] = 0;
    for (LetterCode code = 1; code <= CAPITAL_DJ_UPPER; ++code) {
        letterLength_[code] =
            static_cast<std::uint8_t>(outputFor(code, settings.destination, settings.destinationTable, letter));
        letterBytes_[code][0] = letter[0];
        letterBytes_[code][1] = letter[1];
    }
    // The vector swap keeps a letter's byte that its neighbours make a frame;
    // with every character converted that byte is a character too.
    if (!croscii && !fromUtf8_ && !intoUtf8_ && !settings.allCharacters && recognitionTable_) prepareSubstitution();
    if (!croscii && !fromUtf8_ && intoUtf8_) prepareExpansion();
    if (fromUtf8_ && !intoUtf8_) prepareContraction();
    if (croscii) prepareCroscii();
}

// Sorts the bytes by what the kernel may do with them: pass them on, settle them by their
// neighbours, ask resolveCroscii, or leave them to convertByte. `enabled` is set last, so the
// early return for a letter that is not one or two bytes long keeps the kernel out of use and the
// byte steps do all the work.
void BlockConverter::prepareCroscii() {
    using Kinds = kernels::CrosciiTables;
    Kinds& t = croscii_;
    for (LetterCode code = 1; code <= CAPITAL_DJ_UPPER; ++code) {
        if (letterLength_[code] < 1 || letterLength_[code] > 2) return;
        t.length[code] = letterLength_[code];
        t.letter[code] = {letterBytes_[code][0], letterBytes_[code][1]};
    }
    // A '\\' the kernel decides stands beside a small letter: Dj.
    for (std::size_t k = 0; k < CROSCII_TABLE.size(); ++k) t.code[CROSCII_TABLE[k]] = static_cast<LetterCode>(k + 1);
    // A byte the kernel puts as it is when the resolver finds no letter.
    const auto keptAsItIs = [&](std::uint8_t byte) { return byte < 0x80 || (!intoUtf8_ && !sourceCodePage_); };
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        switch (kind_[byte]) {
            case PLAIN:
                // A marker can begin at '$', and only convertByte handles markers, so the kernel
                // must stop there.
                t.kind[byte] = byte == '$' ? Kinds::LEAVE : Kinds::PLAIN;
                break;
            case CROSCII_CANDIDATE:
                t.kind[byte] = CROSCII_LETTER_BESIDE[byte] != NOT_A_LETTER ? Kinds::LOCAL : Kinds::ASK;
                break;
            case FIXED_LETTER:
            case TABLE_LETTER:
                // These are the Latin 2 letters of the mixed source. The kernel may ask about one
                // only if it can put the byte unchanged when the answer is no; where that byte
                // would have to become its code page's character, it is left to putUnconverted.
                t.kind[byte] = keptAsItIs(byte) ? Kinds::ASK : Kinds::LEAVE;
                break;
            default:
                t.kind[byte] = Kinds::LEAVE;
        }
        if (byte >= 0x80 && t.kind[byte] != Kinds::PLAIN) t.highBytes = true;
        // Letters that become one byte can be exchanged in place. Bit 5 of the byte picks the high
        // or low table and its low four bits the slot, written again 16 further on so that both
        // halves of 32 bytes hold the same: 0x7B goes to slots 11 and 27 of the high tables. The
        // 0xFF entries tell filled slots from empty ones.
        if (kind_[byte] == CROSCII_CANDIDATE && letterLength_[t.code[byte]] == 1) {
            t.from[t.blendCount] = kernels::broadcast(byte);
            t.to[t.blendCount] = kernels::broadcast(letterBytes_[t.code[byte]][0]);
            ++t.blendCount;
            kernels::Broadcast& letters = (byte & 0x20) != 0 ? t.highLetters : t.lowLetters;
            kernels::Broadcast& single = (byte & 0x20) != 0 ? t.highSingle : t.lowSingle;
            letters[byte & 0x0F] = letters[(byte & 0x0F) + 16] = letterBytes_[t.code[byte]][0];
            single[byte & 0x0F] = single[(byte & 0x0F) + 16] = 0xFF;
        }
    }
    t.runsInView = !settings_.contextRulesOff;
    t.enabled = true;
}

// Gives each byte its UTF-8 form for the kernel. Bytes skipped by `continue` get no form here and
// remain the byte steps' work. A plain `return` gives up the kernel altogether, since `enabled` is
// set only at the end.
void BlockConverter::prepareExpansion() {
    kernels::ExpansionTables& t = expansion_;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        // Left out because it may begin a marker.
        if (byte == '$') continue;
        if (kind_[byte] == PLAIN) {
            // Only plain text below 0x80: the kernel copies it in pieces.
            if (byte >= 0x80) return;
            t.length[byte] = 1;
            t.bytes[byte][0] = byte;
        } else if (kind_[byte] == MAPPED && !(*sourcePage_)[byte].replaced) {
            // Forms marked as replaced are kept out by the condition above: they must be counted
            // as replacements, and the kernel is handed only the count of changes.
            const Utf8Form& form = (*sourcePage_)[byte];
            t.length[byte] = form.length;
            std::copy(form.bytes.begin(), form.bytes.end(), t.bytes[byte].begin());
        } else if (kind_[byte] == FIXED_LETTER && byte >= 0x80) {
            const LetterCode code = fixedCode_[byte];
            t.length[byte] = letterLength_[code];
            t.bytes[byte] = {letterBytes_[code][0], letterBytes_[code][1], 0, 0};
            t.letter[byte] = true;
        } else if (kind_[byte] == TABLE_LETTER && byte >= 0x80 && letterBytes_[10][0] == letterBytes_[11][0] &&
                   letterBytes_[10][1] == letterBytes_[11][1]) {
            // A letter its neighbours may make a frame: taken where the
            // frame's character in the source's code page is the letter
            // itself, so only whether it counts depends on them.
            std::size_t k = 0;
            while ((*recognitionTable_)[k] != byte) ++k;
            const auto code = static_cast<LetterCode>(k + 1);
            const Utf8Form& form = (*sourcePage_)[byte];
            if (form.replaced || form.length != 2 || form.bytes[0] != letterBytes_[code][0] ||
                form.bytes[1] != letterBytes_[code][1])
                continue;
            t.length[byte] = 2;
            t.bytes[byte] = {form.bytes[0], form.bytes[1], 0, 0};
            t.letter[byte] = true;
            t.frame[byte] = inBoxDrawingRange(byte);
        } else if (byte < 0x80) {
            // A letter on a byte below 0x80 breaks the rule that such bytes are copied as they
            // are, so a source that has one does without this kernel.
            return;
        }
    }
    // The 128 high bytes are cut into four maps of 32 entries: 0xC6 is 70 past 0x80 and lands in
    // map 2, slot 6. Only two-byte forms go in. In letterMap 1 is a letter that always counts as a
    // change, 2 one that counts unless its neighbours make it a frame, and 0 any other character.
    for (int b = 0x80; b < 256; ++b) {
        if (t.length[b] != 2) continue;
        const int i = b - 0x80;
        t.leadMap[i / 32][i % 32] = t.bytes[b][0];
        t.trailMap[i / 32][i % 32] = t.bytes[b][1];
        t.letterMap[i / 32][i % 32] = t.frame[b] ? 2 : t.letter[b] ? 1 : 0;
    }
    t.enabled = true;
}

// Covers the characters from U+0080 to U+07FF, those UTF-8 writes in two bytes. A point that gets
// neither LETTER nor DIRECT stays LEAVE, and the byte steps find its fallback or count its
// replacement.
void BlockConverter::prepareContraction() {
    kernels::ContractionTables& t = contraction_;
    for (char32_t point = 0x80; point < 0x800; ++point) {
        const LetterCode code = letterOfPoint(point);
        if (code != NOT_A_LETTER) {
            // Đ is Dj or DJ by its neighbours' case, which may differ only
            // in the second byte here.
            const LetterCode other = code == 10 ? CAPITAL_DJ_UPPER : code;
            // Dj and DJ must agree in length and first byte, or the point is left to putCharacter.
            // If they are written "Dj" and "DJ", both begin with 'D' and only the second byte
            // depends on case, so `cased` is set.
            if (letterLength_[code] != letterLength_[other] || letterBytes_[code][0] != letterBytes_[other][0])
                continue;
            t.kind[point] = kernels::ContractionTables::LETTER;
            t.byte[point] = letterBytes_[code][0];
            if (letterLength_[code] == 2) {
                t.second[point] = letterBytes_[code][1];
                t.widens = true;
                t.cased[point] = letterBytes_[other][1] != letterBytes_[code][1];
                t.secondUpper[point] = letterBytes_[other][1];
            }
        } else if (const std::optional<std::uint8_t> byte =
                       destinationPage_ ? destinationPage_->byteFor(point) : std::nullopt;
                   byte && !misread_[*byte]) {
            // A byte that would read back as a letter is no such character:
            // the byte steps give it its fallback.
            t.kind[point] = kernels::ContractionTables::DIRECT;
            t.byte[point] = *byte;
        }
    }
    // The points up to U+017F, which take in all ten letters, are laid out again in eight maps of
    // 32: U+0110 is 144 past U+0080 and lands in map 4, slot 16. Where case does not matter
    // secondUpperMap repeats the ordinary second byte, so either map gives the right one. In
    // letterMap 3 is a letter whose second byte depends on case, 1 any other letter and 0 a
    // character that is no letter.
    for (char32_t point = 0x80; point < 0x180; ++point) {
        const std::size_t i = point - 0x80;
        if (t.kind[point] == kernels::ContractionTables::LEAVE) continue;
        t.byteMap[i / 32][i % 32] = t.byte[point];
        t.secondMap[i / 32][i % 32] = t.second[point];
        t.secondUpperMap[i / 32][i % 32] = t.cased[point] ? t.secondUpper[point] : t.second[point];
        t.letterMap[i / 32][i % 32] = t.cased[point] ? 3 : t.kind[point] == kernels::ContractionTables::LETTER ? 1 : 0;
    }
    t.enabled = true;
}

// Sets up the exchange between two legacy standards. A plain byte is kept, a letter swapped, and
// anything that cannot be swapped directly stops the run so that convertByte settles it.
void BlockConverter::prepareSubstitution() {
    using Action = LetterSubstitution::Action;
    LetterSubstitution::Tables t;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        t.actions[b] = kind_[byte] == PLAIN && byte != '$' ? Action::KEEP : Action::STOP;
        LetterCode code = NOT_A_LETTER;
        if (kind_[byte] == FIXED_LETTER) {
            code = fixedCode_[byte];
            t.actions[b] = Action::SWAP;
        } else if (kind_[byte] == TABLE_LETTER) {
            const LetterTable& table = *recognitionTable_;
            std::size_t k = 0;
            while (table[k] != byte) ++k;
            code = static_cast<LetterCode>(k + 1);
            // A frame byte may be kept unchanged here because this path runs only when other
            // characters are not converted, where putUnconverted would copy it too.
            t.actions[b] = inBoxDrawingRange(byte) ? Action::SWAP_UNLESS_FRAME : Action::SWAP;
            // Dj and DJ differ only by their neighbours' case: taken here
            // where they differ at most in a second byte.
            if (k == 9) {
                const bool sameFirst = letterBytes_[10][0] == letterBytes_[CAPITAL_DJ_UPPER][0];
                const bool oneByteEach = letterLength_[10] == 1 && letterLength_[CAPITAL_DJ_UPPER] == 1;
                const bool twoBytesEach = letterLength_[10] == 2 && letterLength_[CAPITAL_DJ_UPPER] == 2;
                // If Dj and DJ differ in their first byte or in length, one entry cannot serve
                // both, and the byte steps must choose.
                if (!sameFirst || !(oneByteEach || twoBytesEach)) t.actions[b] = Action::STOP;
                if (twoBytesEach && letterBytes_[10][1] != letterBytes_[CAPITAL_DJ_UPPER][1]) {
                    t.cased[b] = true;
                    t.secondUpper[b] = letterBytes_[CAPITAL_DJ_UPPER][1];
                }
            }
        }
        if (code == NOT_A_LETTER || t.actions[b] == Action::STOP) continue;
        t.letters[b] = letterBytes_[code][0];
        if (letterLength_[code] == 2) t.second[b] = letterBytes_[code][1];
        if (t.cased[b] && t.secondUpper[b] == t.second[b]) t.cased[b] = false;
    }
    substitution_ = LetterSubstitution(t, kernel_);
}

// Gives the letter code of the byte at p, or NOT_A_LETTER. For a CROSCII candidate the two
// neighbours are tried first, and only when they give no code are the wider context rules asked.
// At the edges of the block the view supplies the neighbours, ':' before it and NUL after it.
LetterCode BlockConverter::classify(const BlockView& view, std::ptrdiff_t p, std::uint8_t byte,
                                    CrosciiClassifier& croscii) const {
    switch (kind_[byte]) {
        case FIXED_LETTER:
            return fixedCode_[byte];
        case TABLE_LETTER:
            return classifyByTable(*recognitionTable_, view, p);
        case CROSCII_CANDIDATE:
            if (const LetterCode code = crosciiLetterBeside(view[p - 1], byte, view[p + 1])) return code;
            return croscii.classify(p);
        default:
            return NOT_A_LETTER;
    }
}

// Called back by the kernel through a plain function pointer, so the converter, view and
// classifier travel in `context`, which must be the CrosciiAsked made by convert. Candidates go
// directly to the context rules with what the kernel passes as `known`; the Latin 2 letters of the
// mixed source go through classify.
std::uint8_t BlockConverter::resolveCroscii(void* context, std::size_t p, std::uint8_t known) {
    const CrosciiAsked& asked = *static_cast<const CrosciiAsked*>(context);
    const std::uint8_t byte = asked.view.bytes[p];
    const auto at = static_cast<std::ptrdiff_t>(p);
    // The kernel has tried the neighbours already.
    if (asked.self.kind_[byte] == CROSCII_CANDIDATE) return asked.croscii.classify(at, known);
    return asked.self.classify(asked.view, at, byte, asked.croscii);
}

std::size_t BlockConverter::undottedCroscii(void* context, std::size_t p) {
    return static_cast<std::size_t>(
        static_cast<const CrosciiAsked*>(context)->croscii.undottedThrough(static_cast<std::ptrdiff_t>(p)));
}

std::size_t BlockConverter::undrivenCroscii(void* context, std::size_t p) {
    return static_cast<std::size_t>(
        static_cast<const CrosciiAsked*>(context)->croscii.undrivenThrough(static_cast<std::ptrdiff_t>(p)));
}

// Takes a marker at p only if it would change the state: "$on$" while conversion is on is ordinary
// text. Returns the number of input bytes used, or 0 with nothing written and the state unchanged.
// Blanks are as many as the marker is long, five for "$off$"; with neither copying nor blanks it
// leaves no output.
std::size_t BlockConverter::takeMarker(const std::uint8_t* in, std::size_t n, std::size_t p, std::uint8_t* out,
                                       std::size_t& o, MarkerState& state) const {
    std::span<const std::uint8_t> marker;
    if (state == CONVERSION_ON && markerAt(in, n, p, MARKER_OFF)) {
        marker = MARKER_OFF;
        state = CONVERSION_OFF;
    } else if (state == CONVERSION_OFF && markerAt(in, n, p, MARKER_ON)) {
        marker = MARKER_ON;
        state = CONVERSION_ON;
    } else {
        return 0;
    }
    if (settings_.markerOutput == MarkerOutput::COPIED) {
        std::memcpy(out + o, marker.data(), marker.size());
        o += marker.size();
    } else if (settings_.markerOutput == MarkerOutput::BLANKS) {
        std::memset(out + o, ' ', marker.size());
        o += marker.size();
    }
    return marker.size();
}

// Writes a byte that was found to be no letter. It stays as it is below 0x80 or when only letters
// are converted. Otherwise it goes by its code point into a legacy destination, or by its
// ready-made form into UTF-8; only one of the two source pages is ever set.
void BlockConverter::putUnconverted(std::uint8_t byte, std::uint8_t* out, std::size_t& o,
                                    PassCounters& counters) const {
    if (byte < 0x80 || (!intoUtf8_ && !sourceCodePage_)) {
        out[o++] = byte;
        return;
    }
    if (sourceCodePage_) {
        const char32_t point = codePointOf(*sourceCodePage_, byte);
        if (point == NO_CODE_POINT) {
            putReplacement(out, o, counters);
        } else if (const LetterCode code = letterOfPoint(point); code != NOT_A_LETTER) {
            // A letter's byte its neighbours kept from being one is still
            // that letter's character.
            putLetter(code, out, o, counters);
        } else {
            putOther(point, out, o, counters);
        }
        return;
    }
    const Utf8Form& form = (*sourcePage_)[byte];
    for (std::uint8_t i = 0; i < form.length; ++i) out[o++] = form.bytes[i];
    if (form.replaced) ++counters.replacements;
}

void BlockConverter::putLetter(LetterCode code, std::uint8_t* out, std::size_t& o, PassCounters& counters) const {
    // Nothing past the letter is written: the copy may have put the bytes
    // that follow there already.
    out[o] = letterBytes_[code][0];
    if (letterLength_[code] == 2) out[o + 1] = letterBytes_[code][1];
    o += letterLength_[code];
    ++counters.changes;
}

// Counts one replacement for each call, so callers with a malformed sequence call it once per
// byte.
void BlockConverter::putReplacement(std::uint8_t* out, std::size_t& o, PassCounters& counters) const {
    if (intoUtf8_) {
        std::memcpy(out + o, REPLACEMENT_UTF8, sizeof REPLACEMENT_UTF8);
        o += sizeof REPLACEMENT_UTF8;
    } else {
        out[o++] = '?';
    }
    ++counters.replacements;
}

// Letters are looked up first even when the destination is UTF-8, so that they are counted as
// changes like any others. The neighbours are raw input bytes: a Đ followed by 'a' becomes Dj, one
// between two capitals DJ.
void BlockConverter::putCharacter(char32_t point, const std::uint8_t* bytes, std::size_t length, std::uint8_t before,
                                  std::uint8_t after, std::uint8_t* out, std::size_t& o, PassCounters& counters) const {
    LetterCode code = letterOfPoint(point);
    if (code != NOT_A_LETTER) {
        // Dj beside lower case, DJ inside upper-case text, as in Latin 2.
        if (code == 10 && !inLowerCaseRange(before) && !inLowerCaseRange(after)) code = CAPITAL_DJ_UPPER;
        putLetter(code, out, o, counters);
        return;
    }
    if (intoUtf8_) {
        std::memcpy(out + o, bytes, length);
        o += length;
        return;
    }
    if (point < 0x80) {
        out[o++] = static_cast<std::uint8_t>(point);
        return;
    }
    putOther(point, out, o, counters);
}

// Tries the code page's own byte, then the fallback text, then '?'.
void BlockConverter::putOther(char32_t point, std::uint8_t* out, std::size_t& o, PassCounters& counters) const {
    const std::optional<std::uint8_t> byte = destinationPage_ ? destinationPage_->byteFor(point) : std::nullopt;
    if (byte && !misread_[*byte]) {
        out[o++] = *byte;
        return;
    }
    // Not the character itself: a replacement, whether it is written as
    // its plain equivalent or as "?".
    ++counters.replacements;
    const Fallback* fallback = fallbackFor(point);
    // A fallback is refused if even one of its characters is a letter in the destination's table:
    // where '[' stands for a letter, a text containing '[' would read back as that letter.
    if (fallback && std::none_of(fallback->text.begin(), fallback->text.end(),
                                 [&](char c) { return misread_[static_cast<std::uint8_t>(c)]; })) {
        std::memcpy(out + o, fallback->text.data(), fallback->text.size());
        o += fallback->text.size();
        return;
    }
    out[o++] = '?';
}

// Finishes a sequence the block before cut off, and returns how many bytes of this block it used,
// where conversion then goes on. The buffer has room for the carried bytes and as many new ones.
std::size_t BlockConverter::completePending(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t& o,
                                            PassCounters& counters) {
    std::uint8_t joined[2 * MAX_UTF8_LENGTH];
    std::size_t fromHere = 0;
    const Utf8Step step = carried_.join(in, n, joined, fromHere);
    // A last block too short to finish it: still carried, for finish().
    if (step.status == Utf8Status::TRUNCATED) return fromHere;
    const BlockView view{in, static_cast<std::ptrdiff_t>(n)};
    if (step.status == Utf8Status::VALID) {
        // The byte before the sequence lay in an earlier block, so view[-1], a colon, stands for
        // it and only the byte after can make a Đ Dj.
        putCharacter(step.codePoint, joined, step.length, view[-1], view[static_cast<std::ptrdiff_t>(fromHere)], out, o,
                     counters);
    } else {
        for (std::size_t i = 0; i < step.length; ++i) putReplacement(out, o, counters);
    }
    return fromHere;
}

// Returns the offset at which the block's own conversion begins. Into UTF-8 a byte-order mark is
// not skipped but passes through like other characters.
std::size_t BlockConverter::startBlock(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t& o,
                                       PassCounters& counters) {
    std::size_t p = 0;
    if (fromUtf8_) {
        if (!carried_.empty()) p = completePending(in, n, out, o, counters);
        // A byte-order mark means nothing to a legacy destination.
        if (atFileStart_ && !intoUtf8_ && n >= sizeof BYTE_ORDER_MARK &&
            std::memcmp(in, BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK) == 0)
            p = sizeof BYTE_ORDER_MARK;
    }
    // Cleared by the first block whatever it held, and not set again in these methods, so each
    // file needs a converter of its own.
    atFileStart_ = false;
    return p;
}

std::size_t BlockConverter::copyRun(const std::uint8_t* in, std::size_t n, std::size_t p, std::uint8_t* out,
                                    std::size_t& o, MarkerState state, ByteScanner::Window& window) const {
    // The scanner may stop at a high byte that needs no change; convertByte then copies it and the
    // loop goes on.
    if (state != CONVERSION_OFF) return scanner_.copyUntil(in, p, n, out, o, window);
    // With conversion off only a '$' can change anything.
    const void* dollar = std::memchr(in + p, '$', n - p);
    const std::size_t runEnd = dollar ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(dollar) - in) : n;
    std::memcpy(out + o, in + p, runEnd - p);
    o += runEnd - p;
    return runEnd;
}

// Converts the sequence at p and returns the position after it.
std::size_t BlockConverter::convertSequence(const BlockView& view, std::size_t p, std::uint8_t* out, std::size_t& o,
                                            PassCounters& counters) {
    const std::size_t n = static_cast<std::size_t>(view.count);
    const Utf8Step step = decodeUtf8(view.bytes + p, n - p);
    if (step.status == Utf8Status::TRUNCATED) {
        // Completed from the next block, or one replacement at the end.
        carried_.carry(view.bytes + p, step.length);
        // A sequence is cut short only by the end of the block, so nothing is left to read here.
        return n;
    }
    if (step.status == Utf8Status::VALID) {
        const auto at = static_cast<std::ptrdiff_t>(p);
        putCharacter(step.codePoint, view.bytes + p, step.length, view[at - 1], view[at + step.length], out, o,
                     counters);
    } else {
        // Each malformed byte gives its own replacement. In UTF-8 that is three bytes for one,
        // within MAX_OUTPUT_PER_BYTE.
        for (std::size_t i = 0; i < step.length; ++i) putReplacement(out, o, counters);
    }
    return p + step.length;
}

// Settles one position and always moves p on, which is what brings the loop in convert to its end.
std::size_t BlockConverter::convertByte(const BlockView& view, std::size_t p, std::uint8_t* out, std::size_t& o,
                                        MarkerState& state, PassCounters& counters, CrosciiClassifier& croscii) {
    const std::uint8_t* in = view.bytes;
    const std::size_t n = static_cast<std::size_t>(view.count);
    // The byte right after a marker is never a marker itself.
    if (in[p] == '$' && state != MARKERS_IGNORED) {
        // After a marker the next byte is handled in the same call. In "$off$$on$" the second
        // marker's '$' is therefore copied as text, and conversion stays off.
        p += takeMarker(in, n, p, out, o, state);
        if (p >= n) return p;
    }
    const std::uint8_t byte = in[p];
    // Between the markers every byte is copied as it stands.
    if (state == CONVERSION_OFF || kind_[byte] == PLAIN) {
        out[o++] = byte;
        return p + 1;
    }
    if (kind_[byte] == UTF8_START) return convertSequence(view, p, out, o, counters);
    const LetterCode code = classify(view, static_cast<std::ptrdiff_t>(p), byte, croscii);
    if (code == NOT_A_LETTER)
        putUnconverted(byte, out, o, counters);
    else
        putLetter(code, out, o, counters);
    return p + 1;
}

// Converts one block and returns the number of bytes written to `out`, which must have room for
// the longest output of n bytes and for the whole pieces the scanner stores. The marker state is
// worked on locally and handed back at the end, so the next block starts as this one ended. The
// CROSCII classifier is new for each block and sees nothing beyond it.
std::size_t BlockConverter::convert(const std::uint8_t* in, std::size_t n, std::uint8_t* out, MarkerState& markerState,
                                    PassCounters& counters) {
    const BlockView view{in, static_cast<std::ptrdiff_t>(n)};
    CrosciiClassifier croscii(view, settings_.contextRulesOff);
    MarkerState state = markerState;
    std::size_t o = 0;
    std::size_t p = startBlock(in, n, out, o, counters);
    ByteScanner::Window window;
    // Lives on this call's stack, and the resolver points to it, so a kernel must not keep the
    // resolver after it returns.
    CrosciiAsked asked{*this, view, croscii};
    const kernels::CrosciiResolver resolver{resolveCroscii, undottedCroscii, undrivenCroscii, &asked};
    while (p < n) {
        // The kernels change letters, so none may run between "$off$" and "$on$".
        if (state != CONVERSION_OFF) {
            if (substitution_.enabled()) {
                const std::size_t from = p;
                p = substitution_.run(in, p, n, out, o, counters.changes);
                // Two-byte letters move the output: the scanner's stored
                // piece is done with.
                if (p != from && substitution_.widens()) window.length = 0;
            } else if (croscii_.enabled) {
                // It goes on to a marker's '$' (or the end), and leaves what
                // it stored past the output: the scanner's piece is done with.
                const std::size_t from = p;
                p = kernel_.decideCroscii(croscii_, in, p, n, out, o, counters.changes, resolver);
                if (p != from) window.length = 0;
            } else if (expansion_.enabled || contraction_.enabled) {
                const std::size_t from = p;
                p = expansion_.enabled ? kernel_.expand(expansion_, in, p, n, out, o, counters.changes)
                                       : kernel_.contract(contraction_, in, p, n, out, o, counters.changes);
                // The output has moved, and may have come back to the
                // offset of the scanner's stored piece: it is done with.
                if (p != from) window.length = 0;
            }
        }
        p = copyRun(in, n, p, out, o, state, window);
        if (p < n) p = convertByte(view, p, out, o, state, counters, croscii);
    }
    markerState = state;
    return o;
}

// To be called once after the last block. A sequence still unfinished gives a single replacement
// however many bytes it had: a file ending in 0xE2 0x82 ends in one '?' in a legacy destination.
// Returns the bytes written, and 0 if nothing was carried; a second call writes nothing.
std::size_t BlockConverter::finish(std::uint8_t* out, PassCounters& counters) {
    std::size_t o = 0;
    if (!carried_.empty()) putReplacement(out, o, counters);
    carried_.drop();
    return o;
}

}  // namespace kodaris
