/*
 * Turns text from one character set into another, deciding for each byte or character whether it
 * is one of ten accented letters. convertFile cuts its input into blocks; legacy sources go
 * through convertBlock, while UTF-8 is decoded in convertFile itself so that a sequence can span
 * two blocks. Either way the decision is a letter code, 0 for no letter or 1 to 11, and putLetter
 * spells it for the destination. The caller's MarkerState is both read and changed, so blocks must
 * be converted in file order with the same state object.
 */
#include "tests/reference/conversion_reference.h"

#include "converter/code_pages.h"
#include "converter/croscii_context.h"
#include "converter/fallbacks.h"

namespace reference {

namespace {

using namespace kodaris;

// A block with fixed surroundings, so that rules can look at neighbours without bounds checks:
// position -1 reads as a colon, anything earlier as a space, anything past the end as 0x00. It
// holds only a reference, so the block must outlive it.
struct View {
    const std::string& block;
    int at(long i) const {
        if (i == -1) return 0x3A;
        if (i < -1) return 0x20;
        if (i >= static_cast<long>(block.size())) return 0x00;
        return static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
    }
};

bool boxDrawing(int b) {
    return b >= 0xB0 && b <= 0xDF;
}
// Wider than a to z: 0x60 and 0x7B to 0x7E count too, while bytes from 0x80 up do not.
bool lowerCase(int b) {
    return b >= 0x60 && b <= 0x7E;
}

// The first entry equal to the byte at p decides, and its index plus one is the letter code. Index
// 9 has two codes because its ASCII spelling depends on case: 10 beside a lower-case byte,
// otherwise 11.
int byTable(const LetterTable& table, const View& v, long p) {
    for (int k = 0; k < 10; ++k) {
        if (table[k] != v.at(p)) continue;
        // A letter's byte that falls in the line-drawing range is taken for a line when a
        // neighbour is in that range too. If 0xD0 is in the table, it gives 0 next to 0xC4 but
        // stays a letter between two spaces.
        if (boxDrawing(table[k]) && (boxDrawing(v.at(p - 1)) || boxDrawing(v.at(p + 1)))) return 0;
        if (k == 9) return (lowerCase(v.at(p - 1)) || lowerCase(v.at(p + 1))) ? 10 : 11;
        return k + 1;
    }
    return 0;
}

// Needs no length check: positions past the end read as 0x00, which neither marker contains, so a
// marker cut off by the block's end does not match.
bool textAt(const View& v, long p, const std::string& marker) {
    for (std::size_t i = 0; i < marker.size(); ++i)
        if (v.at(p + static_cast<long>(i)) != static_cast<unsigned char>(marker[i])) return false;
    return true;
}

// A marker at p: its output, the state it switches to, and its length (0
// for none).
long takeMarker(const View& v, long p, const PassSettings& settings, MarkerState& state, ConvertedBlock& result) {
    std::string marker;
    // Only the marker that would change the state is looked for, so "$on$" is ordinary text while
    // conversion is already on.
    if (state == CONVERSION_ON && textAt(v, p, "$off$"))
        marker = "$off$";
    else if (state == CONVERSION_OFF && textAt(v, p, "$on$"))
        marker = "$on$";
    if (marker.empty()) return 0;
    if (settings.markerOutput == MarkerOutput::COPIED) result.output += marker;
    // Blanks keep the marker's width, five spaces for "$off$", so the text after it stays in its
    // column.
    if (settings.markerOutput == MarkerOutput::BLANKS) result.output += std::string(marker.size(), ' ');
    state = marker == "$off$" ? CONVERSION_OFF : CONVERSION_ON;
    return static_cast<long>(marker.size());
}

// The ten letters in UTF-8, in letter order.
const char* const UTF8_LETTERS[] = {"\xC4\x8D", "\xC5\xA1", "\xC4\x87", "\xC5\xBE", "\xC4\x91",
                                    "\xC4\x8C", "\xC5\xA0", "\xC4\x86", "\xC5\xBD", "\xC4\x90"};

// The first byte carries the top bits and each later one six more. 0x010D takes two bytes: 0xC0 |
// 4 is 0xC4, and 0x80 | 0x0D is 0x8D.
std::string encode(char32_t point) {
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// Any source not named here, CROSCII among them, has its upper bytes read as CP437.
CodePage sourcePage(StandardId source) {
    if (source == LATIN2 || source == CROSCII_AND_LATIN2) return CodePage::CP852;
    if (source == WIN_EE) return CodePage::CP1250;
    if (source == ISO_8859_2) return CodePage::ISO_8859_2;
    return CodePage::CP437;
}

// A byte of a legacy source that is no letter, into the destination.
void putByte(ConvertedBlock& result, const PassSettings& settings, char byte) {
    const auto value = static_cast<unsigned char>(byte);
    // Towards a legacy destination the byte passes unchanged, even where the two code pages give
    // it different characters.
    if (settings.destination != UTF8 || value < 0x80) {
        result.output += byte;
        return;
    }
    const char32_t point = codePointOf(sourcePage(settings.source), value);
    if (point == NO_CODE_POINT) {
        result.output += "\xEF\xBF\xBD";
        ++result.replacements;
    } else {
        result.output += encode(point);
    }
}

// The code must be 1 to 11. Codes 10 and 11 are the same letter and share index 9; only ASCII
// tells them apart, as "Dj" and "DJ".
void putLetter(ConvertedBlock& result, const PassSettings& settings, int code) {
    ++result.changes;
    if (settings.destination == ASCII) {
        static const char* const forms[] = {"", "c", "s", "c", "z", "dj", "C", "S", "C", "Z", "Dj", "DJ"};
        result.output += forms[code];
    } else if (settings.destination == UTF8) {
        result.output += UTF8_LETTERS[code == 11 ? 9 : code - 1];
    } else {
        result.output += static_cast<char>(settings.destinationTable[code == 11 ? 9 : code - 1]);
    }
}

// One step of UTF-8 read by its definition: the bytes a well-formed character
// takes, or how many bytes from p could still begin one (at least one).
struct Read {
    // When valid is false, point carries no meaning and length is the number of bytes to give up
    // or carry over.
    bool valid;
    bool cutOff;  // well formed up to the end of the bytes
    std::size_t length;
    char32_t point;
};

Read readUtf8(const std::string& bytes, std::size_t p) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned first = at(p);
    if (first < 0x80) return {true, false, 1, first};
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    char32_t point = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        point = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        point = first & 0x0F;
        // These limits on the second byte shut out overlong forms (after 0xE0 and 0xF0),
        // surrogates (after 0xED) and points above 0x10FFFF (after 0xF4).
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        point = first & 0x07;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return {false, false, 1, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (p + i >= bytes.size()) return {false, true, i, 0};
        const unsigned next = at(p + i);
        const unsigned lowHere = i == 1 ? low : 0x80;
        const unsigned highHere = i == 1 ? high : 0xBF;
        // The offending byte is left out of the length, so it is read afresh: in 0xE2 0x41 only
        // 0xE2 is given up, and 0x41 still comes out as "A".
        if (next < lowHere || next > highHere) return {false, false, i, 0};
        // For 0xC4 0x8D, point starts as 4 and becomes (4 << 6) | 0x0D, which is 0x010D.
        point = (point << 6) | (next & 0x3F);
    }
    return {true, false, length, point};
}

int letterOf(char32_t point) {
    const char32_t letters[] = {0x010D, 0x0161, 0x0107, 0x017E, 0x0111, 0x010C, 0x0160, 0x0106, 0x017D, 0x0110};
    for (int k = 0; k < 10; ++k)
        if (letters[k] == point) return k + 1;
    return 0;
}

void putReplacement(ConvertedBlock& result, const PassSettings& settings) {
    result.output += settings.destination == UTF8 ? "\xEF\xBF\xBD" : "?";
    ++result.replacements;
}

// A character read from UTF-8, into the destination.
void putCharacter(ConvertedBlock& result, const PassSettings& settings, char32_t point, const std::string& bytes,
                  int before, int after) {
    int code = letterOf(point);
    // letterOf knows only code 10 for this letter, so the capital form is chosen here, by the same
    // neighbour test as in byTable.
    if (code == 10 && !lowerCase(before) && !lowerCase(after)) code = 11;
    if (code != 0) {
        putLetter(result, settings, code);
        return;
    }
    if (settings.destination == UTF8) {
        result.output += bytes;
        return;
    }
    // A letter's byte of the destination stands for that letter alone.
    const auto isLetterByte = [&](int b) {
        if (settings.destination == ASCII) return false;
        for (std::uint8_t letter : settings.destinationTable)
            if (letter == b) return true;
        return false;
    };
    if (settings.destination != ASCII && point != NO_CODE_POINT) {
        const CodePage page = settings.destination == LATIN2       ? CodePage::CP852
                              : settings.destination == WIN_EE     ? CodePage::CP1250
                              : settings.destination == ISO_8859_2 ? CodePage::ISO_8859_2
                                                                   : CodePage::CP437;
        // The lowest matching byte wins. The search can start at 0x80 because convertFile has
        // already copied ASCII bytes as they are.
        for (int b = 0x80; b < 256; ++b)
            if (codePointOf(page, static_cast<std::uint8_t>(b)) == point && !isLetterByte(b)) {
                result.output += static_cast<char>(b);
                return;
            }
    }
    // Counted before the fallback is looked up, so a plain equivalent counts as a replacement just
    // as "?" does.
    ++result.replacements;
    // Its plain equivalent, where it has one that is no letter's byte.
    for (const Fallback& row : FALLBACKS) {
        if (row.codePoint != point) continue;
        bool plain = true;
        // A text holding a letter's byte would read as that letter in the destination, so such a
        // row is passed over and the search goes on.
        for (char c : row.text) plain = plain && !isLetterByte(static_cast<unsigned char>(c));
        if (plain) {
            result.output += row.text;
            return;
        }
    }
    result.output += '?';
}

// With every character converted, a byte of a legacy source that is no letter
// by the rules: its character in the source's code page, into the destination.
void putAnyByte(ConvertedBlock& result, const PassSettings& settings, char byte) {
    // The code page is asked regardless of why the rules said no, so a byte that byTable turned
    // down beside line drawing is still written as a letter if its character is one of the ten.
    const char32_t point = codePointOf(sourcePage(settings.source), static_cast<unsigned char>(byte));
    if (point == NO_CODE_POINT) {
        putReplacement(result, settings);
    } else if (const int code = letterOf(point); code != 0) {
        putLetter(result, settings, code);
    } else {
        // The empty bytes and zero neighbours are not used: convertBlock comes here only for
        // destinations other than UTF-8, and letters have been dealt with above.
        putCharacter(result, settings, point, "", 0, 0);
    }
}

}  // namespace

ConvertedBlock convertBlock(const std::string& block, const PassSettings& settings, MarkerState& state) {
    const View v{block};
    const BlockView blockView{reinterpret_cast<const std::uint8_t*>(block.data()),
                              static_cast<std::ptrdiff_t>(block.size())};
    ConvertedBlock result;
    const long n = static_cast<long>(block.size());
    for (long p = 0; p < n; ++p) {
        // Step 1: at most one marker, and the byte after it is not tested.
        p += takeMarker(v, p, settings, state, result);
        // A marker may end the block. In "$off$$on$" the "$" right after the first marker is
        // copied untested, so the second marker is missed and conversion stays off.
        if (p >= n) break;
        const char byte = block[static_cast<std::size_t>(p)];
        if (state == CONVERSION_OFF) {
            result.output += byte;
            continue;
        }
        int code = 0;
        switch (settings.source) {
            case CROSCII:
                code = classifyCroscii(blockView, p, settings.contextRulesOff);
                break;
            case LATIN2:
                code = byTable(LATIN2_TABLE, v, p);
                break;
            case CROSCII_AND_LATIN2: {
                // The Latin 2 table has the last word: for a byte it contains, its answer replaces
                // this one, even when that answer is 0.
                code = classifyCroscii(blockView, p, settings.contextRulesOff);
                for (std::uint8_t letter : LATIN2_TABLE)
                    if (letter == v.at(p)) code = byTable(LATIN2_TABLE, v, p);
                break;
            }
            default:
                code = byTable(settings.sourceTable, v, p);
                break;
        }
        if (code == 0) {
            // UTF-8 is left out because putByte already translates upper bytes through the code
            // page for it.
            if (settings.allCharacters && settings.destination != UTF8 && static_cast<unsigned char>(byte) >= 0x80)
                putAnyByte(result, settings, byte);
            else
                putByte(result, settings, byte);
            continue;
        }
        putLetter(result, settings, code);
    }
    return result;
}

ConvertedBlock convertFile(const std::string& file, const PassSettings& settings, MarkerState& state) {
    constexpr std::size_t BLOCK = 16384;
    ConvertedBlock result;
    if (settings.source != UTF8) {
        // Only the marker state passes between blocks. A letter at a block's edge is judged
        // against the fixed values of View, not against the real byte in the next block.
        for (std::size_t start = 0; start < file.size(); start += BLOCK) {
            const ConvertedBlock block = convertBlock(file.substr(start, BLOCK), settings, state);
            result.output += block.output;
            result.changes += block.changes;
            result.replacements += block.replacements;
        }
        return result;
    }
    std::string carried;  // the start of a sequence the last block cut off
    for (std::size_t start = 0; start < file.size(); start += BLOCK) {
        const std::string block = file.substr(start, BLOCK);
        const View v{block};
        const long n = static_cast<long>(block.size());
        long p = 0;
        if (!carried.empty()) {
            // At most three bytes are carried and a character takes at most four, so four more are
            // enough. With 0xE2 0x82 carried and 0xAC next, length is 3 and reading resumes at p =
            // 1.
            const std::string joined = carried + block.substr(0, 4);
            const Read read = readUtf8(joined, 0);
            if (read.cutOff) {
                // Happens only when fewer than four bytes are left in the file, so this is the
                // last block and the final check below deals with the rest.
                carried = joined.substr(0, read.length);
                continue;
            }
            if (read.valid)
                putCharacter(result, settings, read.point, joined.substr(0, read.length), v.at(-1),
                             v.at(static_cast<long>(read.length - carried.size())));
            else
                for (std::size_t i = 0; i < read.length; ++i) putReplacement(result, settings);
            // Cannot be negative: the carried bytes were well formed, so a fault lies at or after
            // their end. If 0x41 follows 0xE2 0x82, length is 2 and p is 0.
            p = static_cast<long>(read.length - carried.size());
            carried.clear();
        }
        // A leading byte order mark is dropped for legacy destinations, where it would otherwise
        // count as a character to replace.
        if (start == 0 && settings.destination != UTF8 && block.starts_with("\xEF\xBB\xBF")) p = 3;
        for (; p < n; ++p) {
            p += takeMarker(v, p, settings, state, result);
            if (p >= n) break;
            const char byte = block[static_cast<std::size_t>(p)];
            // With conversion off, sequences are copied byte by byte without decoding, so
            // malformed ones pass unchanged and uncounted.
            if (state == CONVERSION_OFF || static_cast<unsigned char>(byte) < 0x80) {
                result.output += byte;
                continue;
            }
            const Read read = readUtf8(block, static_cast<std::size_t>(p));
            if (read.cutOff) {
                carried = block.substr(static_cast<std::size_t>(p));
                break;
            }
            if (read.valid)
                putCharacter(result, settings, read.point, block.substr(static_cast<std::size_t>(p), read.length),
                             v.at(p - 1), v.at(p + static_cast<long>(read.length)));
            else
                for (std::size_t i = 0; i < read.length; ++i) putReplacement(result, settings);
            // One less than the length, because the loop adds the last step.
            p += static_cast<long>(read.length) - 1;
        }
    }
    // Cut off by the end of the file: one replacement.
    if (!carried.empty()) putReplacement(result, settings);
    return result;
}

}  // namespace reference
