// Micro-benchmarks of the converter's inner steps, in bytes per second, each
// on one 16 KiB block of corpus text: the block conversion for every kind of
// source, the CROSCII context rules over mail, and source detection over a
// block in which no byte decides. Kept small so they follow the code easily.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/corpus_text.h"
#include "converter/block_view.h"
#include "converter/conversion_pass.h"
#include "converter/croscii_context.h"
#include "converter/source_detection.h"

namespace {

using namespace kodaris;

enum class Text { LATIN2, WIN1250, ISO8859_2, D_STANDARD, CROSCII, ASCII, BOX, MAIL, RUN_AT, UTF8 };

std::vector<std::uint8_t> block(Text text) {
    corpus::StringSink sink(INPUT_BLOCK_SIZE);
    switch (text) {
        case Text::LATIN2:
            corpus::writeProse(sink, corpus::LATIN2);
            break;
        case Text::WIN1250:
            corpus::writeProse(sink, corpus::WIN1250);
            break;
        case Text::ISO8859_2:
            corpus::writeProse(sink, corpus::ISO8859_2);
            break;
        case Text::D_STANDARD:
            corpus::writeProse(sink, corpus::D_STANDARD);
            break;
        case Text::CROSCII:
            corpus::writeProse(sink, corpus::CROSCII);
            break;
        case Text::ASCII:
            corpus::writeAsciiProse(sink);
            break;
        case Text::BOX:
            corpus::writeBoxDrawing(sink);
            break;
        case Text::MAIL:
            corpus::writeCrosciiMail(sink);
            break;
        case Text::RUN_AT:
            corpus::writeRun(sink, "a@");
            break;
        case Text::UTF8: {
            // The Latin 2 prose in UTF-8, one block of it.
            const std::vector<std::uint8_t> latin2 = block(Text::LATIN2);
            PassSettings settings{LATIN2, UTF8, {}, {}, MarkerOutput::REMOVED, false};
            BlockConverter converter(settings);
            std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
            MarkerState markers = CONVERSION_ON;
            PassCounters counters;
            const std::size_t length = converter.convert(latin2.data(), latin2.size(), out.data(), markers, counters);
            // Cut at a character's start, so the block holds whole characters.
            std::size_t end = std::min(length, INPUT_BLOCK_SIZE);
            while (end > 0 && (out[end] & 0xC0) == 0x80) --end;
            return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(end)};
        }
    }
    return {sink.text().begin(), sink.text().end()};
}

// A user-defined source table holds the Win 1250 bytes, so it reads the same
// text as WIN_EE through the user-table path.
void convertBlock(benchmark::State& state, Text text, StandardId source, StandardId destination) {
    const std::vector<std::uint8_t> in = block(text);
    PassSettings settings{};
    settings.source = source;
    settings.destination = destination;
    settings.sourceTable = source == USER_DEFINED     ? WIN_EE_TABLE
                           : usesBuiltInTable(source) ? builtInTable(source)
                                                      : LetterTable{};
    settings.destinationTable = usesBuiltInTable(destination) ? builtInTable(destination) : LetterTable{};
    settings.markerOutput = MarkerOutput::REMOVED;
    settings.contextRulesOff = false;
    BlockConverter converter(settings);
    std::vector<std::uint8_t> out(OUTPUT_BLOCK_SIZE);
    PassCounters counters;
    for (auto _ : state) {
        MarkerState markers = CONVERSION_ON;
        benchmark::DoNotOptimize(converter.convert(in.data(), in.size(), out.data(), markers, counters));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

BENCHMARK_CAPTURE(convertBlock, latin2_to_win, Text::LATIN2, LATIN2, WIN_EE);
BENCHMARK_CAPTURE(convertBlock, latin2_to_ascii, Text::LATIN2, LATIN2, ASCII);
BENCHMARK_CAPTURE(convertBlock, win_to_latin2, Text::WIN1250, WIN_EE, LATIN2);
BENCHMARK_CAPTURE(convertBlock, iso_to_latin2, Text::ISO8859_2, ISO_8859_2, LATIN2);
BENCHMARK_CAPTURE(convertBlock, iso_to_ascii, Text::ISO8859_2, ISO_8859_2, ASCII);
BENCHMARK_CAPTURE(convertBlock, d_standard_to_latin2, Text::D_STANDARD, D_STANDARD, LATIN2);
BENCHMARK_CAPTURE(convertBlock, user_table_to_latin2, Text::WIN1250, USER_DEFINED, LATIN2);
BENCHMARK_CAPTURE(convertBlock, croscii_to_latin2, Text::CROSCII, CROSCII, LATIN2);
BENCHMARK_CAPTURE(convertBlock, croscii_mail_to_latin2, Text::MAIL, CROSCII, LATIN2);
BENCHMARK_CAPTURE(convertBlock, bbs_mail_to_latin2, Text::MAIL, CROSCII_AND_LATIN2, LATIN2);
BENCHMARK_CAPTURE(convertBlock, box_latin2_to_win, Text::BOX, LATIN2, WIN_EE);
BENCHMARK_CAPTURE(convertBlock, ascii_latin2_to_win, Text::ASCII, LATIN2, WIN_EE);
BENCHMARK_CAPTURE(convertBlock, run_at_croscii_to_latin2, Text::RUN_AT, CROSCII, LATIN2);
BENCHMARK_CAPTURE(convertBlock, latin2_to_utf8, Text::LATIN2, LATIN2, UTF8);
BENCHMARK_CAPTURE(convertBlock, croscii_to_utf8, Text::CROSCII, CROSCII, UTF8);
BENCHMARK_CAPTURE(convertBlock, utf8_to_latin2, Text::UTF8, UTF8, LATIN2);
BENCHMARK_CAPTURE(convertBlock, utf8_to_ascii, Text::UTF8, UTF8, ASCII);

// The context rules alone, at every candidate byte of a mail block, read in
// order as the pass reads them.
void classifyCrosciiMail(benchmark::State& state) {
    const std::vector<std::uint8_t> in = block(Text::MAIL);
    const BlockView view{in.data(), static_cast<std::ptrdiff_t>(in.size())};
    for (auto _ : state) {
        unsigned letters = 0;
        CrosciiClassifier classifier(view, false);
        for (std::ptrdiff_t p = 0; p < view.count; ++p) {
            if (isCrosciiCandidate(in[static_cast<std::size_t>(p)])) letters += classifier.classify(p) != NOT_A_LETTER;
        }
        benchmark::DoNotOptimize(letters);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(classifyCrosciiMail);

// Detection reads the whole block when nothing in it decides.
void detectUndecided(benchmark::State& state) {
    const std::vector<std::uint8_t> in = block(Text::ASCII);
    const BlockView view{in.data(), static_cast<std::ptrdiff_t>(in.size())};
    if (detectInBlock(view) != UNDETECTED) state.SkipWithError("a byte of the ASCII block decides");
    for (auto _ : state) benchmark::DoNotOptimize(detectInBlock(view));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(detectUndecided);

}  // namespace
