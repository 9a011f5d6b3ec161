// Any bytes through the byte steps of the conversion pass, with every source
// and destination, UTF-8 included: the first bytes pick the settings and a
// user table, the rest is one block. The output must fit the output block and agree with the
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
    constexpr StandardId SOURCES[] = {CROSCII_AND_LATIN2, CROSCII,      LATIN2, D_STANDARD, WIN_EE,
                                      ISO_8859_2,         USER_DEFINED, UTF8};
    constexpr StandardId DESTINATIONS[] = {ASCII, CROSCII, LATIN2, D_STANDARD, WIN_EE, ISO_8859_2, USER_DEFINED, UTF8};
    constexpr MarkerOutput OUTPUTS[] = {MarkerOutput::REMOVED, MarkerOutput::COPIED, MarkerOutput::BLANKS};

    PassSettings settings{};
    settings.source = SOURCES[data[0] % 8];
    settings.destination = DESTINATIONS[data[1] % 8];
    settings.markerOutput = OUTPUTS[data[2] % 3];
    settings.contextRulesOff = (data[2] & 0x10) != 0;
    settings.allCharacters = (data[2] & 0x20) != 0;
    MarkerState start = static_cast<MarkerState>((data[2] >> 2) % 3);
    LetterTable user{};
    std::copy(data + 3, data + HEADER, user.begin());
    settings.sourceTable = settings.source == USER_DEFINED     ? user
                           : usesBuiltInTable(settings.source) ? builtInTable(settings.source)
                                                               : LetterTable{};
    settings.destinationTable = settings.destination == USER_DEFINED     ? user
                                : usesBuiltInTable(settings.destination) ? builtInTable(settings.destination)
                                                                         : LetterTable{};

    const std::size_t n = std::min(size - HEADER, INPUT_BLOCK_SIZE);
    const std::vector<std::uint8_t> in(data + HEADER, data + HEADER + n);
    std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
    MarkerState plain = start;
    const reference::ConvertedBlock expected =
        reference::convertFile(std::string(in.begin(), in.end()), settings, plain);
    // Every kernel the processor runs.
    for (const kernels::Kernel* kernel : kernels::available()) {
        MarkerState fast = start;
        PassCounters counters;
        BlockConverter converter(settings, *kernel);
        std::size_t length = converter.convert(in.data(), n, out.data(), fast, counters);
        // What the end of the input adds (a UTF-8 sequence it cut off) comes after.
        std::string got(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
        if (length > MAX_OUTPUT_PER_BYTE * n || counters.changes > n) std::abort();
        length = converter.finish(out.data(), counters);
        got.append(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
        if (expected.output != got || expected.changes != counters.changes ||
            expected.replacements != counters.replacements || plain != fast)
            std::abort();
    }
    return 0;
}
