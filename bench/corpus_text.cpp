/*
 * Generates the benchmark text in two stages: prose is composed as symbols, one byte per
 * character, and only then rendered into an 8-bit standard, UTF-8 or plain ASCII. Prose holds the
 * running state of sentences, paragraphs and letter counts, and the write functions pull lines
 * from it, render them and push them into a Sink until it reports full. They test for full only
 * between pieces, so they rely on the sink to cut off what does not fit. The bytes follow from the
 * seeds and the order of the draws, so adding, dropping or moving one draw changes the text after
 * it.
 */
#include "bench/corpus_text.h"

#include <iterator>

namespace corpus {
namespace {

// The two letters that renderAscii spells with two characters; the offsets are their places in
// LETTERS_UTF8.
constexpr unsigned char SMALL_DJ = FIRST_LETTER + 4;
constexpr unsigned char CAPITAL_DJ = FIRST_LETTER + 9;

// Valid only for a letter code, since ASCII gives a negative index. The result, 0 to 9, indexes
// LETTERS_UTF8, a ByteTable and PLAIN alike, so all of them must keep one order: small letters at
// 0 to 4, their capitals at 5 to 9.
constexpr int letterIndex(unsigned char s) {
    return s - FIRST_LETTER;
}

// The letters in the order of the codes, as UTF-8, to read the word list.
constexpr std::array<std::string_view, LETTER_COUNT> LETTERS_UTF8 = {"č", "š", "ć", "ž", "đ", "Č", "Š", "Ć", "Ž", "Đ"};

// Words as people wrote them in letters and mail; the ones with a letter and
// the ones without are drawn from separately to hold the letter share.
constexpr std::string_view WORDS[] = {
    "čovjek",   "šuma",        "ćevapi",      "žena",     "đak",        "kuća",        "noć",        "mačka",
    "čaša",     "šest",        "život",       "već",      "među",       "više",        "ništa",      "možda",
    "još",      "što",         "će",          "ćemo",     "sreća",      "vrijeme",     "učitelj",    "škola",
    "plaža",    "grožđe",      "lađa",        "rođendan", "svježe",     "dječak",      "djevojčica", "čitati",
    "pišem",    "kažem",       "ključ",       "jučer",    "večer",      "ruža",        "muž",        "nož",
    "Đakovo",   "Čakovec",     "Šibenik",     "Split",    "Zagreb",     "Osijek",      "Rijeka",     "Dubrovnik",
    "Varaždin", "Požega",      "Križevci",    "Našice",   "Đurđevac",   "Vukovar",     "Karlovac",   "Čazma",
    "Žminj",    "pošta",       "računalo",    "poruka",   "datoteka",   "znakovi",     "slova",      "hrvatski",
    "jezik",    "tekst",       "pretvorba",   "standard", "tipkovnica", "zaslon",      "pisač",      "mreža",
    "korisnik", "pošiljatelj", "odgovor",     "pitanje",  "hvala",      "pozdrav",     "lijepo",     "dobro",
    "danas",    "sutra",       "godina",      "mjesec",   "tjedan",     "srijeda",     "četvrtak",   "petak",
    "subota",   "nedjelja",    "ponedjeljak", "utorak",   "čast",       "šešir",       "ćup",        "žaba",
    "đon",      "čelik",       "šećer",       "žuto",     "crveno",     "zeleno",      "bijelo",     "crno",
    "plavo",    "veliki",      "mali",        "novi",     "stari",      "kratki",      "dugački",    "brži",
    "točno",    "krivo",       "gdje",        "kada",     "zašto",      "kako",        "tko",        "koji",
    "naš",      "vaš",         "njihov",      "moj",      "tvoj",       "ja",          "ti",         "on",
    "ona",      "mi",          "vi",          "oni",      "i",          "a",           "ali",        "ili",
    "da",       "ne",          "u",           "na",       "za",         "od",          "do",         "po",
    "s",        "sa",          "iz",          "je",       "su",         "sam",         "smo",        "bio",
    "bila",     "bilo",        "ima",         "nema",     "treba",      "mogu",        "hoću",       "želim",
    "idem",     "dođem",       "vidimo",      "čujemo",   "rekao",      "rekla",       "napisao",    "poslao",
    "primio",   "pročitao",    "sjećam",      "uvijek",   "nikad",      "često",       "rijetko",    "sve",
    "svaki",    "nešto",       "netko",       "ovdje",    "tamo",       "gore",        "dolje",      "lijevo",
    "desno",    "ispred",      "iza",         "između",   "oko",        "preko",       "kroz",       "bez",
    "prema",    "zbog",        "tijekom",     "program",  "disketa",    "poslužitelj", "veza",       "modem",
};

// Syllables for made-up words, so the text is not only the list above.
constexpr std::string_view SYLLABLES[] = {
    "ča", "če", "či", "ču", "ša",  "še",  "ši",  "šo",  "ću", "ći", "će", "ža", "že", "ži", "đa", "đe", "đu",
    "ko", "ra", "ni", "ma", "lo",  "ve",  "sti", "pre", "na", "do", "ja", "no", "ti", "ka", "vi", "pa", "go",
    "ri", "ne", "bu", "ze", "lje", "nja", "tr",  "vr",  "kr", "sk", "mo", "se", "li", "je", "va", "to",
};

bool hasLetter(const Symbols& word) {
    for (unsigned char s : word)
        if (isLetterCode(s)) return true;
    return false;
}

// A small letter code lies 5 below its capital: ć is 0x82 and becomes 0x87, Ć. Capitals, digits
// and punctuation come back unchanged, so callers need not test first.
unsigned char upper(unsigned char s) {
    if (isLetterCode(s)) return letterIndex(s) < 5 ? static_cast<unsigned char>(s + 5) : s;
    return (s >= 'a' && s <= 'z') ? static_cast<unsigned char>(s - 'a' + 'A') : s;
}

bool lowerCase(unsigned char s) {
    return (s >= 'a' && s <= 'z') || (isLetterCode(s) && letterIndex(s) < 5);
}

// Draws evenly from the whole list, past the letter share that Prose keeps, and returns bytes
// already rendered rather than symbols.
std::string randomWord(Random& random, const ByteTable& table) {
    return render(fromUtf8(WORDS[random.below(std::size(WORDS))]), table);
}

}  // namespace

// Tries the ten letters at each position and copies a byte that starts none of them. The text
// should hold only ASCII and these letters: a byte from 0x80 to 0x89 left over from another
// character would later pass for a letter code.
Symbols fromUtf8(std::string_view text) {
    Symbols symbols;
    for (std::size_t i = 0; i < text.size();) {
        bool matched = false;
        for (int k = 0; k < LETTER_COUNT && !matched; ++k) {
            // Near the end substr returns a shorter piece, which simply fails to match.
            if (text.substr(i, LETTERS_UTF8[k].size()) == LETTERS_UTF8[k]) {
                symbols += static_cast<char>(FIRST_LETTER + k);
                // Skips both UTF-8 bytes of the letter; `matched` then ends the inner loop before
                // another letter is tried at the new position.
                i += LETTERS_UTF8[k].size();
                matched = true;
            }
        }
        if (!matched) symbols += text[i++];
    }
    return symbols;
}

// Sorts the words once into two lists, "čovjek" into the first and "Split" into the second.
// Neither list may end up empty, because nextListedWord takes a remainder by its size.
Prose::Prose(std::uint64_t seed) : random_(seed) {
    for (std::string_view w : WORDS) {
        Symbols word = fromUtf8(w);
        (hasLetter(word) ? withLetters_ : withoutLetters_).push_back(word);
    }
}

// Sentences run on across lines: wordsLeft_ and sentencesLeft_ survive between calls, and a line
// may stop in the middle of a sentence.
Symbols Prose::line() {
    Symbols out;
    if (sentencesLeft_ == 0) {
        // A paragraph has 2 to 6 sentences. The count is drawn before the blank line is returned,
        // so the next call goes straight on to text.
        sentencesLeft_ = 2 + random_.below(5);
        if (started_) {
            // The blank line counts towards the bytes of which the letters are a share.
            bytes_ += 2;
            return "\r\n";
        }
    }
    started_ = true;
    // Tested before a word is added, so the last word may overshoot: at 63 symbols, a space and
    // "poslužitelj" make 75. Symbols are counted, so a letter is one column.
    while (out.size() < 64) {
        if (wordsLeft_ == 0) {
            wordsLeft_ = 5 + random_.below(11);
            capitalNext_ = true;
        }
        Symbols word = nextWord();
        // nextWord never returns an empty word, so word[0] exists. A digit or a bracket passes
        // through upper unchanged.
        if (capitalNext_) word[0] = static_cast<char>(upper(static_cast<unsigned char>(word[0])));
        capitalNext_ = false;
        if (!out.empty()) out += ' ';
        out += word;
        --wordsLeft_;
        if (wordsLeft_ == 0) {
            static constexpr char ENDS[] = {'.', '.', '.', '.', '!', '?'};
            out += ENDS[random_.below(sizeof ENDS)];
            // The end of a paragraph cuts the line short, and the zero left here makes the next
            // call return the blank line.
            if (--sentencesLeft_ == 0) break;
        } else if (random_.percent(8)) {
            // Of these marks 80 % are commas, and the rest split evenly between semicolon and
            // colon.
            out += random_.percent(80) ? ',' : (random_.percent(50) ? ';' : ':');
        }
    }
    out += "\r\n";
    // The counts move only when a line is complete, so nextListedWord makes the same choice
    // between its lists for the whole of one line.
    for (unsigned char s : out) letters_ += isLetterCode(s) ? 1 : 0;
    bytes_ += out.size();
    return out;
}

// One draw is compared with rising limits: 3 % dates, 3 % years, 2 % words in brackets, 1 % in
// capitals, 16 % made of syllables, and the remaining 75 % listed words.
Symbols Prose::nextWord() {
    Symbols word;
    const std::uint32_t pick = random_.below(100);
    if (pick < 3) {
        // One draw per statement: the order in which operands are evaluated
        // differs between compilers, and the text must not.
        const std::uint32_t day = 1 + random_.below(31);
        const std::uint32_t month = 1 + random_.below(12);
        word = std::to_string(day) + "." + std::to_string(month) + ".";
    } else if (pick < 6) {
        // 1950 to 1999, sometimes as a decade form such as "1970-ih".
        word = std::to_string(1950 + random_.below(50));
        if (random_.percent(30)) word += "-ih";
    } else if (pick < 8) {
        word = "(" + nextListedWord() + ")";
    } else if (pick < 9) {
        // An all-capitals word, as in headings and shouting: Đ is DJ there.
        for (unsigned char s : nextListedWord()) word += static_cast<char>(upper(s));
    } else if (pick < 25) {
        // Two or three syllables. Their letters are not steered by the share, but line() counts
        // them, so later listed words make up for them.
        const std::uint32_t count = 2 + random_.below(2);
        for (std::uint32_t i = 0; i < count; ++i) word += fromUtf8(SYLLABLES[random_.below(std::size(SYLLABLES))]);
    } else {
        word = nextListedWord();
    }
    return word;
}

Symbols Prose::nextListedWord() {
    // Below the share, a word with a letter; above it, one without.
    const bool wantLetter = letters_ * 100 < bytes_ * 3;
    // With 2000 bytes so far, 59 letters give 5900 < 6000 and a word with a letter; 60 give 6000 <
    // 6000, which is false, and a word without. At the very start both counts are zero, so the
    // first line takes its listed words from the second list.
    const std::vector<Symbols>& list = wantLetter ? withLetters_ : withoutLetters_;
    return list[random_.below(list.size())];
}

// One symbol gives one byte, so the same text has the same length in each 8-bit standard. The
// result is no longer symbols and must not be rendered again: the Latin 2 ć is 0x86, which is also
// the letter code of Š.
std::string render(const Symbols& symbols, const ByteTable& table) {
    std::string out = symbols;
    for (char& s : out) {
        const unsigned char symbol = static_cast<unsigned char>(s);
        if (isLetterCode(symbol)) s = static_cast<char>(table[letterIndex(symbol)]);
    }
    return out;
}

std::string renderUtf8(const Symbols& symbols) {
    std::string out;
    // Room for the second byte of the letters, at one letter in 16 symbols; a denser text only
    // makes the string grow.
    out.reserve(symbols.size() + symbols.size() / 16);
    for (unsigned char s : symbols) {
        if (isLetterCode(s))
            out += LETTERS_UTF8[letterIndex(s)];
        else
            out += static_cast<char>(s);
    }
    return out;
}

// The result is longer than the symbols by one byte for each đ or Đ.
std::string renderAscii(const Symbols& symbols) {
    static constexpr char PLAIN[] = "csczdCSCZD";
    std::string out;
    out.reserve(symbols.size() + 4);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const unsigned char s = static_cast<unsigned char>(symbols[i]);
        if (!isLetterCode(s)) {
            out += static_cast<char>(s);
            continue;
        }
        out += PLAIN[letterIndex(s)];
        if (s == SMALL_DJ) out += 'j';
        if (s == CAPITAL_DJ) {
            // "Đakovo" becomes "Djakovo" and "ĐON" becomes "DJON". At the end of the text or
            // before a space there is no small letter, so the capital J is used.
            const bool smallNext = i + 1 < symbols.size() && lowerCase(static_cast<unsigned char>(symbols[i + 1]));
            out += smallNext ? 'j' : 'J';
        }
    }
    return out;
}

void writeProse(Sink& sink, const ByteTable& table, std::uint64_t seed) {
    Prose prose(seed);
    while (!sink.full()) sink.put(render(prose.line(), table));
}

void writeAsciiProse(Sink& sink, std::uint64_t seed) {
    Prose prose(seed);
    while (!sink.full()) sink.put(renderAscii(prose.line()));
}

// Paragraphs and tables draw from separate generators, so a change in how tables are drawn leaves
// the sequence of prose lines as it was.
void writeBoxDrawing(Sink& sink) {
    Prose prose(2);
    Random random(3);
    // Returns exactly `width` bytes, which keeps the borders aligned. The first word that does not
    // fit ends the cell and is thrown away: at width 12, " šuma " takes 6, "pretvorba" and its
    // space would make 16, and blanks fill the rest.
    auto cellText = [&](std::size_t width) {
        std::string cell = " ";
        for (;;) {
            const std::string word = randomWord(random, LATIN2);
            if (cell.size() + word.size() + 1 > width) break;
            cell += word + " ";
        }
        cell.resize(width, ' ');
        return cell;
    };
    // Builds a horizontal line of cells * (width + 1) + 1 bytes before CR LF, the length of a
    // table row: 3 cells of 12 give 40.
    auto rule = [](char left, char fill, char junction, char right, int cells, std::size_t width) {
        std::string line(1, left);
        for (int c = 0; c < cells; ++c) {
            line += std::string(width, fill);
            line += c + 1 < cells ? junction : right;
        }
        return line + "\r\n";
    };
    while (!sink.full()) {
        // 2 to 7 lines of prose, blank ones included; the draw is made once, in the loop's
        // initialiser.
        for (std::uint32_t i = 2 + random.below(6); i > 0; --i) sink.put(render(prose.line(), LATIN2));
        const int cells = 2 + static_cast<int>(random.below(3));
        const std::size_t width = 12 + random.below(8);
        const int rows = 2 + static_cast<int>(random.below(4));
        if (random.percent(50)) {
            // Double frame: ╔═╤═╗ ║ │ ║ ╟─┼─╢ ╚═╧═╝
            sink.put(rule('\xC9', '\xCD', '\xD1', '\xBB', cells, width));
            for (int r = 0; r < rows; ++r) {
                std::string line = "\xBA";
                // Double bars on the outer sides, single ones between cells, to meet the junctions
                // of the rules above and below.
                for (int c = 0; c < cells; ++c) line += cellText(width) + (c + 1 < cells ? "\xB3" : "\xBA");
                sink.put(line + "\r\n");
                // Only between rows, as the bottom rule follows the last one.
                if (r + 1 < rows) sink.put(rule('\xC7', '\xC4', '\xC5', '\xB6', cells, width));
            }
            sink.put(rule('\xC8', '\xCD', '\xCF', '\xBC', cells, width));
        } else {
            // Single frame with a double rule under the head: ┌─┬─┐ │ │ │ ╞═╪═╡ └─┴─┘
            sink.put(rule('\xDA', '\xC4', '\xC2', '\xBF', cells, width));
            for (int r = 0; r < rows; ++r) {
                std::string line = "\xB3";
                for (int c = 0; c < cells; ++c) line += cellText(width) + "\xB3";
                sink.put(line + "\r\n");
                if (r == 0) sink.put(rule('\xC6', '\xCD', '\xD8', '\xB5', cells, width));
            }
            sink.put(rule('\xC0', '\xC4', '\xC1', '\xD9', cells, width));
        }
        sink.put("\r\n");
    }
}

// Only words go through the CROSCII table; addresses, paths and smileys are joined on as plain
// ASCII. So '@' is Ž in "@eljko" but itself in an address, and one line can hold both.
void writeCrosciiMail(Sink& sink) {
    Prose prose(4);
    Random random(5);
    static constexpr std::string_view NAMES[] = {"ivan.horvat", "ana", "marko.kovac", "sysop", "zeljko", "mirjana.b"};
    static constexpr std::string_view HOSTS[] = {"fer.hr", "srce.hr", "zg.tel.hr", "public.srce.hr", "bbs.hr"};
    static constexpr std::string_view PATHS[] = {"C:\\DOS\\BIN", "C:\\OLX\\REPLY", "D:\\TXT\\PISMO.TXT",
                                                 "C:\\KODARIS\\X.STD", "A:\\INSTALL.BAT"};
    static constexpr std::string_view SMILEYS[] = {":-)", ":-(", ";-)", ":-{", ":-]", ":^)", ":-|", ":-\\", "[:-)"};
    auto pick = [&](const auto& list) { return std::string(list[random.below(std::size(list))]); };
    // One draw per statement, as in Prose::nextWord.
    auto address = [&] {
        const std::string name = pick(NAMES);
        return name + "@" + pick(HOSTS);
    };
    auto inlineItem = [&]() -> std::string {
        // The five kinds are equally likely.
        switch (random.below(5)) {
            case 0:
                return address();
            case 1:
                return pick(PATHS);
            case 2: {
                const std::string host = pick(HOSTS);
                return "http://www." + host + "/~" + pick(NAMES) + "/";
            }
            case 3:
                return pick(SMILEYS);
            default:
                // The '[' of the colour sequences is a real bracket, while the word between them
                // may hold the same byte as Š.
                return "\x1B[1;33m" + randomWord(random, CROSCII) + "\x1B[0m";
        }
    };
    auto croscii = [](std::string_view utf8) { return render(fromUtf8(utf8), CROSCII); };
    unsigned message = 1;
    while (!sink.full()) {
        sink.put("Msg  : " + std::to_string(message++) + " of 9999\r\n");
        sink.put("From : " + croscii("Željko Kovačić") + " <" + address() + ">\r\n");
        sink.put("To   : " + croscii("Ana Šimić") + "\r\n");
        // No CR LF is added because the prose line brings its own; when that line is a paragraph
        // break, the subject is empty.
        sink.put("Subj : Re: " + render(prose.line(), CROSCII));
        sink.put("\r\n");
        for (std::uint32_t i = 3 + random.below(10); i > 0; --i) {
            std::string line = render(prose.line(), CROSCII);
            // A line of two bytes is the bare CR LF between paragraphs and stays blank, with no
            // quote mark or item.
            if (line.size() > 2) {
                if (random.percent(20)) line = " AH> " + line;
                // Inserted before the closing CR LF, so the item stays on the same line.
                if (random.percent(35)) line.insert(line.size() - 2, " " + inlineItem());
            }
            sink.put(line);
        }
        sink.put("\r\n-- \r\n" + croscii("Pozdrav, Željko") + " " + inlineItem() + "\r\n");
        sink.put("--- GoldED 2.50\r\n * Origin: " + croscii("Točka u Đakovu") + " (2:381/" +
                 std::to_string(100 + random.below(900)) + ")\r\n\r\n");
    }
}

// Whole units are gathered into a chunk of at least 64 KiB, so the run continues unbroken from one
// put to the next and few calls are needed: "a@" is repeated 32768 times. `unit` must not be
// empty, or the chunk would never grow and the loop would not end.
void writeRun(Sink& sink, std::string_view unit) {
    std::string chunk;
    while (chunk.size() < 65536) chunk += unit;
    while (!sink.full()) sink.put(chunk);
}

}  // namespace corpus
