// Writes the benchmark corpus: Croatian-like text of a given size in every
// source standard, plus the files that stress one step of the converter (box
// drawing, CROSCII mail, long runs of one CROSCII character, detection decided
// at the very end). The bytes depend only on the size.
//
//   make_corpus MIB DIRECTORY
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus_text.h"

namespace {

// A file that takes exactly `limit` bytes.
class FileSink : public corpus::Sink {
public:
    FileSink(const std::string& path, std::uint64_t limit) : path_(path), limit_(limit), file_(path, std::ios::binary) {
        if (!file_) fail("cannot create");
    }
    bool full() const override { return written_ >= limit_; }
    void put(std::string_view bytes) override {
        const std::uint64_t room = limit_ - written_;
        const std::size_t n = bytes.size() < room ? bytes.size() : static_cast<std::size_t>(room);
        file_.write(bytes.data(), static_cast<std::streamsize>(n));
        written_ += n;
    }
    void setLimit(std::uint64_t limit) { limit_ = limit; }
    void finish() {
        file_.close();
        if (!file_) fail("cannot write");
    }

private:
    [[noreturn]] void fail(const char* what) const {
        std::fprintf(stderr, "make_corpus: %s %s: %s\n", what, path_.c_str(), std::strerror(errno));
        std::exit(1);
    }
    std::string path_;
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
    std::ofstream file_;
};

// The same prose in every 8-bit source standard, `size` bytes each, and the
// same text in UTF-8, which is longer by the second byte of every letter.
void writeSameText(const std::string& dir, std::uint64_t size) {
    struct Rendering {
        const char* name;
        const corpus::ByteTable* table;
    };
    static constexpr Rendering RENDERINGS[] = {
        {"latin2.txt", &corpus::LATIN2},       {"win1250.txt", &corpus::WIN1250},
        {"iso8859-2.txt", &corpus::ISO8859_2}, {"dstandard.txt", &corpus::D_STANDARD},
        {"croscii.txt", &corpus::CROSCII},
    };
    std::vector<FileSink> files;
    files.reserve(std::size(RENDERINGS));
    for (const Rendering& r : RENDERINGS) files.emplace_back(dir + "/" + r.name, size);
    FileSink utf8(dir + "/utf8.txt", 2 * size);

    corpus::Prose prose(1);
    std::uint64_t written = 0;
    std::uint64_t letters = 0;
    while (written < size) {
        corpus::Symbols line = prose.line();
        if (line.size() > size - written) line.resize(static_cast<std::size_t>(size - written));
        for (std::size_t i = 0; i < files.size(); ++i) files[i].put(corpus::render(line, *RENDERINGS[i].table));
        utf8.put(corpus::renderUtf8(line));
        for (unsigned char s : line) letters += corpus::isLetterCode(s) ? 1 : 0;
        written += line.size();
    }
    for (FileSink& f : files) f.finish();
    utf8.finish();
    std::printf("make_corpus: %llu bytes per file in %s, letters %.2f %% of the prose\n",
                static_cast<unsigned long long>(size), dir.c_str(), 100.0 * static_cast<double>(letters) / size);
}

// Plain ASCII in which nothing decides the standard but a Latin 2 č (0x9F)
// between two letters as the last-but-one byte, so detection reads it all.
void writeDetectionAtEnd(const std::string& dir, std::uint64_t size) {
    constexpr std::string_view TAIL =
        "a\x9F"
        "a";
    const std::uint64_t body = size > TAIL.size() ? size - TAIL.size() : 0;
    FileSink file(dir + "/detect-last.txt", body);
    corpus::writeAsciiProse(file);
    file.setLimit(size);
    file.put(TAIL);
    file.finish();
}

template <typename Write>
void writeFile(const std::string& path, std::uint64_t size, Write write) {
    FileSink file(path, size);
    write(file);
    file.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_corpus MIB DIRECTORY\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long mib = std::strtoul(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || mib == 0 || mib > 4095) {
        std::fprintf(stderr, "make_corpus: the size is a whole number of MiB, 1 to 4095\n");
        return 2;
    }
    const std::string dir = argv[2];
    const std::uint64_t size = static_cast<std::uint64_t>(mib) << 20;

    writeSameText(dir, size);
    writeFile(dir + "/ascii.txt", size, [](corpus::Sink& s) { corpus::writeAsciiProse(s); });
    writeDetectionAtEnd(dir, size);
    writeFile(dir + "/box.txt", size, corpus::writeBoxDrawing);
    writeFile(dir + "/mail.txt", size, corpus::writeCrosciiMail);
    writeFile(dir + "/run-at.txt", size, [](corpus::Sink& s) { corpus::writeRun(s, "a@"); });
    writeFile(dir + "/run-backslash.txt", size, [](corpus::Sink& s) { corpus::writeRun(s, "a\\"); });
    return 0;
}
