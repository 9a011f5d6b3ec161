// The real kodaris binary on inputs beyond what 32 bits count: a sparse file
// of 4 GiB converted into /dev/null, and a list whose one line is a sparse
// gigabyte, read in bounded memory. Slow by nature, so labelled slow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

// Gigabytes through a sanitizer build take minutes and show nothing the plain
// build does not: what these tests look at is sizes, not memory.
bool sanitized() {
#if defined(KODARIS_SANITIZED)
    return true;
#else
    return false;
#endif
}

// A file of `size` zero bytes that takes no room on disk, then `tail`.
void writeSparse(const std::string& path, off_t size, const std::string& tail) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), size), static_cast<ssize_t>(tail.size()));
    close(fd);
}

// The figures of "\b\b\b\bN%", in order.
std::vector<int> progressFigures(const std::string& output) {
    std::vector<int> figures;
    for (std::size_t at = output.find("\b\b\b\b"); at != std::string::npos; at = output.find("\b\b\b\b", at + 4)) {
        figures.push_back(std::stoi(output.substr(at + 4)));
    }
    return figures;
}

TEST(KodarisLarge, FourGibibytesShowTheirProgressFromZeroToAHundred) {
    if (sanitized()) GTEST_SKIP() << "run by the build without sanitizers";
    kt::TempDir dir;
    writeSparse(dir.file("big.bin"), off_t{4} << 30,
                "\x9F"
                "a");
    kt::ProcessOptions options;
    options.workDir = dir.path();
    const kt::ProcessResult run =
        kt::runProcess(kt::programPath("kodaris"), {"la", "/DA!", "big.bin", "/dev/null"}, options, 600);
    ASSERT_EQ(run.exitCode(), 0) << run.output.substr(0, 2000);
    const std::vector<int> figures = progressFigures(run.output);
    ASSERT_EQ(figures.size(), (std::size_t{4} << 30) / 16384 + 2);
    EXPECT_EQ(figures.front(), 0);
    EXPECT_EQ(figures.back(), 100);
    for (std::size_t i = 1; i < figures.size(); ++i) {
        ASSERT_LE(figures[i - 1], figures[i]) << i;
        ASSERT_LE(figures[i], 100) << i;
    }
    EXPECT_NE(run.output.find("\nBroj promjena: 1\n"), std::string::npos);
}

TEST(KodarisLarge, ListLineOfAGigabyteIsReadInBoundedMemory) {
    if (sanitized()) GTEST_SKIP() << "run by the build without sanitizers";
    kt::TempDir dir;
    writeSparse(dir.file("names.lst"), off_t{1} << 30, "\r\na.txt\r\n");
    kt::writeFile(dir.file("a.txt"), "\x9F");
    kt::ProcessOptions options;
    options.workDir = dir.path();
    options.addressSpaceLimit = rlim_t{256} << 20;
    const kt::ProcessResult run =
        kt::runProcess(kt::programPath("kodaris"), {"la", "/DA!", "!names.lst"}, options, 600);
    EXPECT_EQ(run.exitCode(), 2) << run.output;
    EXPECT_NE(run.output.find("*** Predugo ime datoteke u listi: "), std::string::npos);
    EXPECT_EQ(kt::readFile(dir.file("a.txt")), "c");
}

}  // namespace
