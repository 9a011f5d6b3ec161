// The scanner finds exactly the bytes of its set, wherever they stand in the
// vector pieces, and copies exactly the bytes before them.
#include "converter/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kodaris {
namespace {

ByteScanner::ByteSet setOf(const std::string& bytes, bool allHigh = false) {
    ByteScanner::ByteSet set{};
    for (unsigned char b : bytes) set[b] = true;
    if (allHigh)
        for (int b = 0x80; b < 256; ++b) set[b] = true;
    return set;
}

struct ScannerCase {
    const char* name;
    ByteScanner::ByteSet set;
};

std::vector<ScannerCase> scannerCases() {
    std::mt19937 random(7);
    std::string someAscii;
    for (int i = 0; i < 12; ++i) someAscii += static_cast<char>(random() % 0x80);
    return {
        // Ranges and a byte that share bit 5 with their other case.
        {"croscii candidates", setOf("~{}`|^[]@\\$")},
        {"one case only", setOf("{@\\$")},
        {"letters of both cases and a range end", setOf("AaZz_\x7F?")},
        {"high bytes and a dollar", setOf("$", true)},
        {"nul and signature bytes", setOf(std::string("~{}|\\", 5) + std::string(1, '\0'))},
        {"random ascii", setOf(someAscii)},
        {"too many to compare", setOf("!\"#$%&'()*+,-./0123456789")},
        // Bytes next to each other, taken as ranges, beside single ones.
        {"ranges of bytes next to each other", setOf(std::string(1, '\0') + "\x01\x02\x03\t\n\r\x1B !.:")},
    };
}

TEST(ByteScanner, StopsAtEveryMemberAndNothingElseAtEveryPlace) {
    for (const ScannerCase& c : scannerCases()) {
        const ByteScanner scanner(c.set);
        // A filler that is no member, then the byte at every place of a
        // block longer than two vector steps.
        int filler = 0;
        while (c.set[filler]) ++filler;
        for (int b = 0; b < 256; ++b) {
            for (std::size_t at : {0u, 3u, 4u, 15u, 16u, 31u, 32u, 47u, 70u}) {
                std::vector<std::uint8_t> in(72, static_cast<std::uint8_t>(filler));
                in[at] = static_cast<std::uint8_t>(b);
                const std::size_t expected = c.set[b] ? at : in.size();
                ASSERT_EQ(scanner.next(in.data(), 0, in.size()), expected) << c.name << " byte " << b << " at " << at;
                std::vector<std::uint8_t> out(in.size() + 16, 0xEE);
                std::size_t o = 5;
                ByteScanner::Window window;
                const std::size_t stop = scanner.copyUntil(in.data(), 1, in.size(), out.data() + 2, o, window);
                const std::size_t wanted = c.set[b] && at >= 1 ? at : in.size();
                ASSERT_EQ(stop, wanted) << c.name << " byte " << b << " at " << at;
                ASSERT_EQ(o, 5 + wanted - 1) << c.name;
                ASSERT_TRUE(std::equal(in.begin() + 1, in.begin() + static_cast<long>(wanted), out.begin() + 2 + 5))
                    << c.name << " byte " << b << " at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace kodaris
