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

// Follows whether the output so far is the input so far, byte for byte, at
// the cost of one comparison per block: a block's output may lag its input by
// a UTF-8 sequence cut off at the block's end, taken from the last block's tail.
class SameBytes {
public:
    void compare(const std::uint8_t* in, std::size_t n, const std::uint8_t* out, std::size_t o) {
        if (!same_) return;
        const std::uint64_t lag = inTotal_ - outTotal_;
        same_ = inTotal_ >= outTotal_ && lag <= tailLength_ && o >= lag && o - lag <= n &&
                std::memcmp(out, tail_ + tailLength_ - lag, lag) == 0 && std::memcmp(out + lag, in, o - lag) == 0;
        inTotal_ += n;
        outTotal_ += o;
        tailLength_ = std::min(n, sizeof tail_);
        std::memcpy(tail_, in + n - tailLength_, tailLength_);
    }
    // What the end puts out is a replacement, never the input.
    void finish(std::size_t o) { same_ = same_ && o == 0 && outTotal_ == inTotal_; }
    bool same() const { return same_; }

private:
    bool same_ = true;
    std::uint64_t inTotal_ = 0;
    std::uint64_t outTotal_ = 0;
    std::uint8_t tail_[MAX_UTF8_LENGTH];
    std::size_t tailLength_ = 0;
};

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
    // A file that tells a length of 0 may still hold bytes: no limit then,
    // and no share to show but the end.
    const std::uint64_t limit = files.inputLength.value_or(0);  // 0: none
    SameBytes same;
    for (;;) {
        std::size_t wanted = INPUT_BLOCK_SIZE;
        if (limit > 0) wanted = std::min<std::uint64_t>(wanted, limit - std::min(counters.bytesRead, limit));
        const long n = wanted == 0 ? 0 : host::readUntilFull(files.input, blocks.input, wanted);
        if (limit > 0 || (files.inputLength && n == 0)) report.progress(progressFigure(counters.bytesRead, limit));
        if (n < 0) endRun(report, msg::READ_ERROR, ExitCode::READ_ERROR);
        counters.bytesRead += static_cast<std::uint64_t>(n);
        if (n == 0) {
            // Cut short by another program: the caller keeps the file as it is now.
            counters.endedEarly = counters.bytesRead < limit;
            const std::size_t last = converter.finish(blocks.output + carried, counters);
            same.finish(last);
            carried += last;
            writeOut(carried);
            counters.identical = same.same();
            return;
        }
        // One key a block, and only ESC counts.
        if (report.keyWaiting() && report.readKey() == ESC_KEY && !escIgnored)
            endRun(report, msg::INTERRUPTED, ExitCode::STOPPED);
        const std::size_t produced = converter.convert(blocks.input, static_cast<std::size_t>(n),
                                                       blocks.output + carried, markerState, counters);
        same.compare(blocks.input, static_cast<std::size_t>(n), blocks.output + carried, produced);
        carried += produced;
        writeOut(carried - carried % OUTPUT_PAGE);
    }
}

}  // namespace kodaris
