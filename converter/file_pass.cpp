#include "converter/file_pass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "converter/messages.h"
#include "converter/run_exit.h"

namespace kodaris {

std::uint8_t inputBlock[INPUT_PIECE_SIZE];
std::uint8_t outputBlock[OUTPUT_BUFFER_SIZE];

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
    // A block whose output is the block itself, with nothing cut off before it.
    void unchanged(std::size_t n) {
        inTotal_ += n;
        outTotal_ += n;
        tailLength_ = 0;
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
    // A file that tells a length of 0 may still hold bytes: no limit then,
    // and no share to show but the end.
    const std::uint64_t limit = files.inputLength.value_or(0);  // 0: none
    SameBytes same;
    // The input is read a piece at a time and converted a block at a time;
    // the output waits in the output buffer and goes to the file a piece at
    // a time, each write ending where a piece of the file ends: writes that
    // end anywhere else cost the file system markedly more, and output that
    // grows or shrinks would make every one of them end elsewhere. What the
    // screen and the file show is what a block-by-block pass shows: each
    // block's progress figure waits with the block's output until that is
    // written, and a write that fails stops the run right after the figure
    // of the block whose output did not fit.
    struct Shown {
        std::string figure;
        std::uint64_t writtenAfter;  // the output a block-by-block pass has written after the block
    };
    std::vector<Shown> waiting;
    waiting.reserve(2 * (INPUT_PIECE_SIZE / INPUT_BLOCK_SIZE) + 2);
    std::uint64_t written = 0;  // bytes of output in the file
    std::size_t carried = 0;    // bytes of output at the start of the output buffer, not written yet
    const auto pagesSoFar = [&] { return (written + carried) / OUTPUT_PAGE * OUTPUT_PAGE; };
    const auto block = [&](std::uint64_t writtenAfter, bool atEnd) {
        const bool shown = limit > 0 || (files.inputLength && atEnd);
        waiting.push_back({shown ? progressFigure(counters.bytesRead, limit) : std::string(), writtenAfter});
    };
    // Writes the output up to `upTo` of the file, then shows the figures of
    // the blocks whose output is written; those of the blocks after wait on.
    // The output that detection wrote is counted as carried while the
    // blocks it stands for go by, but it is in the file and not in the buffer.
    const auto writeOut = [&](std::uint64_t upTo) {
        const std::size_t length = static_cast<std::size_t>(upTo - written);
        std::size_t put = 0;
        if (written < files.inOutput) {
            put = length;
        } else {
            while (put < length) {
                const long n = files.output.write(reinterpret_cast<const char*>(blocks.output) + put, length - put);
                if (n <= 0) break;
                put += static_cast<std::size_t>(n);
            }
            std::memmove(blocks.output, blocks.output + put, carried - put);
        }
        carried -= put;
        written += put;
        // The figures go to the screen in one piece too.
        std::string figures;
        std::size_t done = 0;
        for (; done < waiting.size() && waiting[done].writtenAfter <= written; ++done) figures += waiting[done].figure;
        if (put < length) {
            if (done < waiting.size()) figures += waiting[done].figure;
            if (!figures.empty()) report.progress(figures);
            endRun(report, msg::WRITE_ERROR, ExitCode::WRITE_ERROR);
        }
        if (!figures.empty()) report.progress(figures);
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(done));
    };
    const auto takeEsc = [&] {
        // One key a block, and only ESC counts.
        if (report.keyWaiting() && report.readKey() == ESC_KEY && !escIgnored) {
            writeOut(waiting.back().writtenAfter);
            endRun(report, msg::INTERRUPTED, ExitCode::STOPPED);
        }
    };
    // The blocks detection wrote as they are: shown and stopped at as any others.
    static_assert(INPUT_PIECE_SIZE % OUTPUT_PIECE == 0 && OUTPUT_PIECE % INPUT_BLOCK_SIZE == 0);
    while (counters.bytesRead < files.inOutput) {
        block(pagesSoFar(), false);
        counters.bytesRead += INPUT_BLOCK_SIZE;
        takeEsc();
        converter.passOver();
        same.unchanged(INPUT_BLOCK_SIZE);
        carried += INPUT_BLOCK_SIZE;
        waiting.back().writtenAfter = pagesSoFar();
        if (carried >= OUTPUT_PIECE) writeOut(written + OUTPUT_PIECE);
    }
    for (;;) {
        std::size_t wanted = INPUT_PIECE_SIZE;
        if (limit > 0) wanted = std::min<std::uint64_t>(wanted, limit - std::min(counters.bytesRead, limit));
        // Read until full, as one block would be; a failure still lets the
        // whole blocks before it through.
        std::size_t filled = 0;
        bool failed = false;
        while (filled < wanted) {
            const long got = files.input.read(blocks.input + filled, wanted - filled);
            if (got < 0) failed = true;
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
        const std::size_t whole = failed ? filled - filled % INPUT_BLOCK_SIZE : filled;
        for (std::size_t at = 0; at < whole; at += INPUT_BLOCK_SIZE) {
            const std::size_t n = std::min(INPUT_BLOCK_SIZE, whole - at);
            block(pagesSoFar(), false);
            counters.bytesRead += n;
            takeEsc();
            const std::size_t produced =
                converter.convert(blocks.input + at, n, blocks.output + carried, markerState, counters);
            same.compare(blocks.input + at, n, blocks.output + carried, produced);
            carried += produced;
            waiting.back().writtenAfter = pagesSoFar();
            // `written` is a whole number of pieces.
            if (carried >= OUTPUT_PIECE) writeOut(written + OUTPUT_PIECE);
        }
        if (failed) {
            block(pagesSoFar(), false);
            writeOut(waiting.back().writtenAfter);
            endRun(report, msg::READ_ERROR, ExitCode::READ_ERROR);
        }
        if (filled == 0) {
            // Cut short by another program: the caller keeps the file as it is now.
            counters.endedEarly = counters.bytesRead < limit;
            block(pagesSoFar(), true);
            const std::size_t last = converter.finish(blocks.output + carried, counters);
            same.finish(last);
            carried += last;
            waiting.back().writtenAfter = written + carried;
            writeOut(written + carried);
            counters.identical = same.same();
            return;
        }
    }
}

}  // namespace kodaris
