#include "converter/jobs.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "converter/command_line.h"
#include "converter/messages.h"
#include "converter/per_file.h"
#include "converter/run_exit.h"
#include "platform/program_files.h"

namespace kodaris {

namespace {

constexpr int ESC_KEY = 0x1B;
// Entries handed on ahead of the one being settled, per worker: enough to keep
// every worker busy while a slow file waits for its turn, few enough to bound
// the descriptors and the memory held.
constexpr std::size_t AHEAD_PER_WORKER = 4;
// How often keys are looked for while the workers are busy.
constexpr std::chrono::milliseconds KEY_POLL{20};

// What one entry's conversion wrote, kept until its turn comes. The report
// that wrote it has already chosen the stream and left out what --quiet leaves
// out.
class Recorded final : public host::Console {
public:
    explicit Recorded(host::Console& screen) : screen_(screen) {}

    void write(std::string_view text) override { add(false, text); }
    void writeErrors(std::string_view text) override { add(true, text); }
    // A worker takes no keys: questions need /DA! or --batch, and ESC is
    // taken by the thread that walks the set.
    int readKey() override { return host::NO_KEY; }
    bool keyWaiting() override { return false; }
    void discardWaitingKeys() override {}
    void clearScreen() override {}
    bool isTerminal(host::Stream stream) override { return screen_.isTerminal(stream); }

    void replay(host::Console& to) const {
        for (const Piece& piece : pieces_) {
            if (piece.errors)
                to.writeErrors(piece.text);
            else
                to.write(piece.text);
        }
    }
    void add(bool errors, std::string_view text) {
        if (pieces_.empty() || pieces_.back().errors != errors) pieces_.push_back({errors, {}});
        pieces_.back().text.append(text);
    }

private:
    struct Piece {
        bool errors;
        std::string text;
    };
    host::Console& screen_;
    std::vector<Piece> pieces_;
};

}  // namespace

// One entry of the window: a file handed to the workers, or text the set's
// walk wrote between files.
struct JobPool::Slot {
    explicit Slot(host::Console& screen) : said(screen) {}

    bool isText = false;
    SetEntry entry;
    Recorded said;
    MarkerState guess = CONVERSION_ON;  // the state the file was converted from
    MarkerState markers = CONVERSION_ON;
    FileTrace trace;
    std::optional<PreparedFile> prepared;
    std::exception_ptr failure;
    bool taken = false;  // by a worker
    bool done = false;
};

unsigned workerCount(unsigned jobs) {
    if (jobs != 0) return std::min(jobs, MAX_JOBS);
    return std::clamp(std::thread::hardware_concurrency(), 1u, MAX_JOBS);
}

JobPool::JobPool(host::Host& host, Report& report, const RunSettings& settings, RunState& state, unsigned workers)
    : host_(host),
      report_(report),
      settings_(settings),
      state_(state),
      console_(*this),
      ordered_(console_, report.mode()),
      limit_(AHEAD_PER_WORKER * workers) {
    try {
        for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for still do the work; none cannot.
        if (workers_.empty()) throw;
    }
}

JobPool::~JobPool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
        waiting_.clear();
    }
    workToDo_.notify_all();
    // Files in flight are finished into their replacements, which the window
    // then drops unused.
    for (std::thread& worker : workers_) worker.join();
}

void JobPool::work() {
    std::vector<std::uint8_t> input(INPUT_PIECE_SIZE);
    std::vector<std::uint8_t> output(OUTPUT_BUFFER_SIZE);
    const PassBlocks blocks{input.data(), output.data()};
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock<std::mutex> hold(lock_);
            workToDo_.wait(hold, [&] { return closing_ || !waiting_.empty() || !toClose_.empty(); });
            if (!toClose_.empty() && !closing_) {
                std::unique_ptr<host::File> input = std::move(toClose_.front());
                toClose_.pop_front();
                hold.unlock();
                input.reset();
                continue;
            }
            if (closing_) return;
            slot = waiting_.front();
            waiting_.pop_front();
            slot->taken = true;
        }
        Report report(slot->said, report_.mode());
        slot->markers = slot->guess;
        try {
            slot->prepared =
                prepareFile(host_, report, FileJob{slot->entry.name, slot->entry.shown, {}, RunMode::LIST}, settings_,
                            nullptr, slot->markers, blocks, slot->trace, host::renameKeepsOpenFiles());
        } catch (...) {
            slot->failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            slot->done = true;
        }
        workDone_.notify_one();
    }
}

FileOutcome JobPool::convert(const SetEntry& entry) {
    takeKeys();
    auto slot = std::make_unique<Slot>(report_.screen());
    slot->entry = entry;
    // Most files hold no marker and end in the state they began in: the state
    // now is the likeliest one this file will begin in.
    slot->guess = state_.markers;
    {
        std::lock_guard<std::mutex> hold(lock_);
        waiting_.push_back(slot.get());
        window_.push_back(std::move(slot));
    }
    ++files_;
    workToDo_.notify_one();
    settleReady();
    while (files_ >= limit_) {
        waitForWorkers();
        settleReady();
    }
    // Counted when settled.
    return FileOutcome::CONVERTED;
}

std::size_t JobPool::finish() {
    for (;;) {
        settleReady();
        if (window_.empty()) break;
        waitForWorkers();
    }
    return std::exchange(notConverted_, 0);
}

void JobPool::say(bool errors, std::string_view text) {
    if (window_.empty()) {
        host::Console& screen = report_.screen();
        if (errors)
            screen.writeErrors(text);
        else
            screen.write(text);
        return;
    }
    if (!window_.back()->isText) {
        auto slot = std::make_unique<Slot>(report_.screen());
        slot->isText = true;
        slot->done = true;
        std::lock_guard<std::mutex> hold(lock_);
        window_.push_back(std::move(slot));
    }
    window_.back()->said.add(errors, text);
}

void JobPool::takeKeys() {
    // One at a time, a key is taken for every block; here, whenever the walk
    // looks up. Only ESC counts, and not with /ESC.
    bool stop = false;
    while (report_.keyWaiting()) {
        if (report_.readKey() == ESC_KEY && !settings_.options.escIgnored) stop = true;
    }
    if (stop && !interrupted_) stopAfterFilesInFlight();
}

void JobPool::waitForWorkers() {
    std::unique_lock<std::mutex> hold(lock_);
    const auto headDone = [&] { return window_.empty() || window_.front()->done; };
    // In batch no key can come: nothing to look for while waiting.
    if (report_.batch() || interrupted_) {
        workDone_.wait(hold, headDone);
        return;
    }
    while (!workDone_.wait_for(hold, KEY_POLL, headDone)) {
        hold.unlock();
        takeKeys();
        hold.lock();
    }
}

void JobPool::settleReady() {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (window_.empty() || !window_.front()->done) return;
        }
        std::unique_ptr<Slot> slot = std::move(window_.front());
        {
            std::lock_guard<std::mutex> hold(lock_);
            window_.pop_front();
        }
        if (!slot->isText) --files_;
        settle(*slot);
    }
}

void JobPool::settle(Slot& slot) {
    if (slot.isText) {
        slot.said.replay(report_.screen());
        return;
    }
    const FileJob job{slot.entry.name, slot.entry.shown, {}, RunMode::LIST};
    // Converted under another name earlier in the set: one at a time would
    // have stopped right after opening it.
    if (slot.trace.inputId && state_.converted.contains(*slot.trace.inputId)) {
        slot.prepared.reset();
        report_.warn(msg::fill(report_.text(msg::ALREADY_CONVERTED), job.inputShown));
        ++notConverted_;
        return;
    }
    // The file before it ended in another marker state than the guess: the
    // file is converted again, now, from the state it really begins in.
    if (slot.trace.markersRead && slot.guess != state_.markers) {
        slot.prepared.reset();
        if (convertFile(host_, report_, job, settings_, state_) == FileOutcome::NOT_CONVERTED) ++notConverted_;
        return;
    }
    slot.said.replay(report_.screen());
    if (slot.failure) std::rethrow_exception(slot.failure);
    if (slot.trace.markersRead) state_.markers = slot.markers;
    if (!slot.prepared) {
        ++notConverted_;
        return;
    }
    if (finishFile(host_, report_, *slot.prepared, job, state_) == FileOutcome::NOT_CONVERTED) ++notConverted_;
    // The input, held open, is all that is left of the file it was: closing
    // it frees that file, which a worker can do while this thread goes on.
    if (slot.prepared->files.input) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            toClose_.push_back(std::move(slot.prepared->files.input));
        }
        workToDo_.notify_one();
    }
}

void JobPool::stopAfterFilesInFlight() {
    interrupted_ = true;
    {
        // What no worker has taken is not begun, and what the walk wrote
        // after it is not reached.
        std::lock_guard<std::mutex> hold(lock_);
        waiting_.clear();
        const auto firstNotBegun = std::find_if(window_.begin(), window_.end(),
                                                [](const auto& slot) { return !slot->isText && !slot->taken; });
        for (auto it = firstNotBegun; it != window_.end(); ++it) {
            if (!(*it)->isText) --files_;
        }
        window_.erase(firstNotBegun, window_.end());
    }
    finish();
    endRun(report_, msg::INTERRUPTED, ExitCode::STOPPED);
}

}  // namespace kodaris
