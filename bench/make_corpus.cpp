// Writes the benchmark corpus: Croatian-like text of a given size in every
// source standard, plus the files that stress one step of the converter (box
// drawing, CROSCII mail, long runs of one CROSCII character, detection decided
// at the very end). The bytes depend only on the size. With -f it writes
// many small files instead, for the runs over file sets.
//
//   make_corpus MIB DIRECTORY
//   make_corpus -f COUNT FOLDERS DIRECTORY
#include <sys/stat.h>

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

[[noreturn]] void fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "make_corpus: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

// A file that takes exactly `limit` bytes.
class FileSink : public corpus::Sink {
public:
    FileSink(const std::string& path, std::uint64_t limit) : path_(path), limit_(limit), file_(path, std::ios::binary) {
        if (!file_) fail("cannot create", path_);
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
        if (!file_) fail("cannot write", path_);
    }

private:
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

// COUNT files of 1 to 4 KiB of Latin 2 prose, f000000.txt on, spread over
// FOLDERS folders d000 on (straight in `dir` with none), and `dir`/files.lst
// naming every file, one to a line, relative to `dir`. The same count and
// folders give the same bytes.
void writeManyFiles(const std::string& dir, unsigned long count, unsigned long folders) {
    corpus::StringSink sink(1 << 20);
    corpus::writeProse(sink, corpus::LATIN2);
    const std::string& text = sink.text();
    corpus::Random random(count);
    std::FILE* list = std::fopen((dir + "/files.lst").c_str(), "wb");
    if (!list) fail("cannot create", dir + "/files.lst");
    for (unsigned long folder = 0; folder < folders; ++folder) {
        char name[32];
        std::snprintf(name, sizeof name, "/d%03lu", folder);
        if (mkdir((dir + name).c_str(), 0755) != 0 && errno != EEXIST) fail("cannot create", dir + name);
    }
    for (unsigned long i = 0; i < count; ++i) {
        char name[64];
        if (folders > 0)
            std::snprintf(name, sizeof name, "d%03lu/f%06lu.txt", i % folders, i);
        else
            std::snprintf(name, sizeof name, "f%06lu.txt", i);
        const std::size_t size = 1024 + random.below(3 * 1024 + 1);
        const std::size_t offset = random.below(text.size() - size);
        const std::string path = dir + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) fail("cannot create", path);
        const bool written = std::fwrite(text.data() + offset, 1, size, file) == size;
        if (std::fclose(file) != 0 || !written) fail("cannot write", path);
        std::fprintf(list, "%s\n", name);
    }
    if (std::fclose(list) != 0) fail("cannot write", dir + "/files.lst");
}

template <typename Write>
void writeFile(const std::string& path, std::uint64_t size, Write write) {
    FileSink file(path, size);
    write(file);
    file.finish();
}

int usage() {
    std::fprintf(stderr, "usage: make_corpus MIB DIRECTORY\n       make_corpus -f COUNT FOLDERS DIRECTORY\n");
    return 2;
}

// A whole number from 0 to `most`, or -1.
long number(const char* text, long most) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return end == text || *end != '\0' || errno != 0 || value < 0 || value > most ? -1 : value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "-f") == 0) {
        const long count = number(argv[2], 999999);
        const long folders = number(argv[3], 999);
        if (count < 1 || folders < 0) {
            std::fprintf(stderr, "make_corpus: 1 to 999999 files in 0 to 999 folders\n");
            return 2;
        }
        writeManyFiles(argv[4], static_cast<unsigned long>(count), static_cast<unsigned long>(folders));
        return 0;
    }
    if (argc != 3) return usage();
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
