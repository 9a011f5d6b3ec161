#include "converter/file_pass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "converter/messages.h"
#include "converter/run_exit.h"

namespace kodaris {

std::uint8_t inputBlock[INPUT_BLOCK_SIZE];
std::uint8_t outputBlock[OUTPUT_BLOCK_SIZE];

namespace {

constexpr int ESC_KEY = 0x1B;

std::string progressFigure(std::uint64_t bytesRead, std::uint64_t inputLength) {
    // An empty input has nothing to show a share of; it reads as complete.
    int percent = 100;
    if (inputLength != 0 && bytesRead < inputLength)
        percent = static_cast<int>(static_cast<double>(bytesRead) / static_cast<double>(inputLength) * 100);
    return msg::fill(msg::PROGRESS, std::to_string(percent));
}

}  // namespace

void runConversionPass(Report& report, const PassFiles& files, const PassSettings& settings, bool escIgnored,
                       MarkerState& markerState, PassCounters& counters, const PassBlocks& blocks) {
    BlockConverter converter(settings);
    // Converted bytes not written yet, at the start of the output block: the
    // file gets whole pages, however the output's length differs from the
    // input's, and the rest at the end.
    std::size_t carried = 0;
    const auto writeOut = [&](std::size_t length) {
        if (!host::writeAll(files.output, std::string_view(reinterpret_cast<const char*>(blocks.output), length)))
            endRun(report, msg::WRITE_ERROR, ExitCode::WRITE_ERROR);
        std::memmove(blocks.output, blocks.output + length, carried - length);
        carried -= length;
    };
    for (;;) {
        std::size_t wanted = INPUT_BLOCK_SIZE;
        if (files.inputLength)
            wanted =
                std::min<std::uint64_t>(wanted, *files.inputLength - std::min(counters.bytesRead, *files.inputLength));
        const long n = wanted == 0 ? 0 : host::readUntilFull(files.input, blocks.input, wanted);
        if (files.inputLength) report.write(progressFigure(counters.bytesRead, *files.inputLength));
        if (n < 0) endRun(report, msg::READ_ERROR, ExitCode::READ_ERROR);
        counters.bytesRead += static_cast<std::uint64_t>(n);
        if (n == 0) {
            carried += converter.finish(blocks.output + carried, counters);
            writeOut(carried);
            return;
        }
        // One key a block, and only ESC counts.
        if (report.keyWaiting() && report.readKey() == ESC_KEY && !escIgnored)
            endRun(report, msg::INTERRUPTED, ExitCode::STOPPED);
        carried += converter.convert(blocks.input, static_cast<std::size_t>(n), blocks.output + carried, markerState,
                                     counters);
        writeOut(carried - carried % OUTPUT_PAGE);
    }
}

}  // namespace kodaris
