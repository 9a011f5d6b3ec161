// Any bytes through the byte steps of the conversion pass, with every source
// and destination: the first bytes pick the settings and a user table, the
// rest is one block. The output must fit the output block and agree with the
// plain reference of the tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "converter/conversion_pass.h"
#include "tests/reference/conversion_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kodaris;
    constexpr std::size_t HEADER = 3 + 10;
    if (size <= HEADER) return 0;
    constexpr StandardId SOURCES[] = {CROSCII_AND_LATIN2, CROSCII,     LATIN2, D_STANDARD, WIN_EE,
                                      ISO_8859_2,         USER_DEFINED};
    constexpr StandardId DESTINATIONS[] = {ASCII, CROSCII, LATIN2, D_STANDARD, WIN_EE, ISO_8859_2, USER_DEFINED};
    constexpr MarkerOutput OUTPUTS[] = {MarkerOutput::REMOVED, MarkerOutput::COPIED, MarkerOutput::BLANKS};

    PassSettings settings{};
    settings.source = SOURCES[data[0] % 7];
    settings.destination = DESTINATIONS[data[1] % 7];
    settings.markerOutput = OUTPUTS[data[2] % 3];
    settings.contextRulesOff = (data[2] & 0x10) != 0;
    MarkerState start = static_cast<MarkerState>((data[2] >> 2) % 3);
    LetterTable user{};
    std::copy(data + 3, data + HEADER, user.begin());
    settings.sourceTable = settings.source == USER_DEFINED ? user : builtInTable(settings.source);
    settings.destinationTable = settings.destination == USER_DEFINED ? user
                                : settings.destination == ASCII      ? LetterTable{}
                                                                     : builtInTable(settings.destination);

    const std::size_t n = std::min(size - HEADER, INPUT_BLOCK_SIZE);
    const std::vector<std::uint8_t> in(data + HEADER, data + HEADER + n);
    std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
    MarkerState fast = start;
    std::uint64_t changes = 0;
    const std::size_t length = BlockConverter(settings).convert(in.data(), n, out.data(), fast, changes);
    if (length > 2 * n || changes > n) std::abort();

    MarkerState plain = start;
    const reference::ConvertedBlock expected =
        reference::convertBlock(std::string(in.begin(), in.end()), settings, plain);
    if (expected.output != std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)) ||
        expected.changes != changes || plain != fast)
        std::abort();
    return 0;
}
