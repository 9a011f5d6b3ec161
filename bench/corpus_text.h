// The text of the benchmark corpus, shared by make_corpus (whole files) and
// the micro-benchmarks (single blocks). Everything is deterministic: a fixed
// generator with its own arithmetic, so every machine gets the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corpus {

// Text is built as "symbols": ASCII bytes as they are, and the ten letters as
// the codes 0x80 to 0x89 (č š ć ž đ Č Š Ć Ž Đ), above every ASCII byte.
using Symbols = std::string;
inline constexpr int LETTER_COUNT = 10;
inline constexpr unsigned char FIRST_LETTER = 0x80;

constexpr bool isLetterCode(unsigned char s) {
    return s >= FIRST_LETTER && s < FIRST_LETTER + LETTER_COUNT;
}

// č š ć ž đ Č Š Ć Ž Đ in each 8-bit standard.
using ByteTable = std::array<std::uint8_t, LETTER_COUNT>;
inline constexpr ByteTable LATIN2 = {0x9F, 0xE7, 0x86, 0xA7, 0xD0, 0xAC, 0xE6, 0x8F, 0xA6, 0xD1};
inline constexpr ByteTable WIN1250 = {0xE8, 0x9A, 0xE6, 0x9E, 0xF0, 0xC8, 0x8A, 0xC6, 0x8E, 0xD0};
inline constexpr ByteTable ISO8859_2 = {0xE8, 0xB9, 0xE6, 0xBE, 0xF0, 0xC8, 0xA9, 0xC6, 0xAE, 0xD0};
inline constexpr ByteTable D_STANDARD = {0x81, 0x84, 0x86, 0x82, 0x94, 0x9A, 0x8E, 0x8F, 0x90, 0x99};
inline constexpr ByteTable CROSCII = {'~', '{', '}', '`', '|', '^', '[', ']', '@', '\\'};

// SplitMix64: the same numbers with every compiler and library, unlike the
// distributions of <random>.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    std::uint32_t below(std::size_t n) { return static_cast<std::uint32_t>(next() % n); }
    bool percent(std::uint32_t p) { return below(100) < p; }

private:
    std::uint64_t state_;
};

// Croatian-like prose: sentences of listed and made-up words, some numbers
// and punctuation, lines of about 72 columns ending in CR LF, blank lines
// between paragraphs; the letters make about 3 % of the bytes.
class Prose {
public:
    explicit Prose(std::uint64_t seed);

    // The next line, CR LF included ("\r\n" alone between paragraphs).
    Symbols line();

private:
    Symbols nextWord();
    Symbols nextListedWord();

    Random random_;
    std::vector<Symbols> withLetters_;
    std::vector<Symbols> withoutLetters_;
    std::uint32_t sentencesLeft_ = 0;
    std::uint32_t wordsLeft_ = 0;
    bool capitalNext_ = true;
    bool started_ = false;
    std::uint64_t letters_ = 0;
    std::uint64_t bytes_ = 0;
};

// UTF-8 text with the ten letters, as symbols.
Symbols fromUtf8(std::string_view text);

std::string render(const Symbols& symbols, const ByteTable& table);
std::string renderUtf8(const Symbols& symbols);
// Letters without diacritics; Đ is Dj before a small letter, DJ otherwise.
std::string renderAscii(const Symbols& symbols);

// Where the generators below put their bytes; it says when it has enough.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool full() const = 0;
    // Takes as much of `bytes` as there is room for.
    virtual void put(std::string_view bytes) = 0;
};

// A string of exactly `limit` bytes once full.
class StringSink : public Sink {
public:
    explicit StringSink(std::size_t limit) : limit_(limit) { text_.reserve(limit); }
    bool full() const override { return text_.size() >= limit_; }
    void put(std::string_view bytes) override { text_.append(bytes.substr(0, limit_ - text_.size())); }
    const std::string& text() const { return text_; }

private:
    std::size_t limit_;
    std::string text_;
};

// Prose in one rendering until the sink is full.
void writeProse(Sink& sink, const ByteTable& table, std::uint64_t seed = 1);
void writeAsciiProse(Sink& sink, std::uint64_t seed = 1);

// Code page 437 frames and tables between Latin 2 paragraphs: frame bytes
// overlap Latin 2 letters (0xD1 is both Đ and a frame junction).
void writeBoxDrawing(Sink& sink);

// Bulletin-board mail in CROSCII: headers, quoted lines, e-mail addresses, DOS
// paths, URLs with ~, smileys and ANSI colours, where the ten characters are
// letters in the words and themselves elsewhere.
void writeCrosciiMail(Sink& sink);

// `unit` repeated, one long run without a blank.
void writeRun(Sink& sink, std::string_view unit);

}  // namespace corpus
