// The files of a set or a list converted several at once (--jobs), with
// everything a user or a caller sees as a run of one at a time gives it: each
// file's screen text written whole and in the set's order, each replacement
// put in place in that order, the marker state carried from file to file, a
// file reached by two names converted once, and a failure that ends the run
// leaving every later file as it was. Worker threads open, detect and convert
// into the replacements; the thread that walks the set puts them in place.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/file_sets.h"
#include "converter/report.h"
#include "converter/run_options.h"
#include "platform/host.h"

namespace kodaris {

// How many threads `--jobs N` starts: 0 is one per processor.
unsigned workerCount(unsigned jobs);

class JobPool final : public EntryConverter {
public:
    JobPool(host::Host& host, Report& report, const RunSettings& settings, RunState& state, unsigned workers);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    FileOutcome convert(const SetEntry& entry) override;
    std::size_t finish() override;

    // The run's report while the pool runs: what is written through it takes
    // its place after the texts of the files handed on before it.
    Report& report() { return ordered_; }

private:
    struct Slot;
    class InOrder : public host::Console {
    public:
        explicit InOrder(JobPool& pool) : pool_(pool) {}
        void write(std::string_view text) override { pool_.say(false, text); }
        void writeErrors(std::string_view text) override { pool_.say(true, text); }
        int readKey() override { return host::NO_KEY; }
        bool keyWaiting() override { return false; }
        void discardWaitingKeys() override {}
        void clearScreen() override {}
        bool isTerminal(host::Stream stream) override { return pool_.report_.isTerminal(stream); }

    private:
        JobPool& pool_;
    };

    void work();
    void say(bool errors, std::string_view text);
    // Settles every finished entry at the head of the window, in order.
    void settleReady();
    void settle(Slot& slot);
    // Waits until a worker finishes an entry, taking keys meanwhile.
    void waitForWorkers();
    void takeKeys();
    void stopAfterFilesInFlight();

    host::Host& host_;
    Report& report_;  // straight to the screen
    const RunSettings& settings_;
    RunState& state_;
    InOrder console_;
    Report ordered_;
    std::size_t limit_;      // entries handed on and not yet settled, at most
    std::size_t files_ = 0;  // files in the window
    std::size_t notConverted_ = 0;
    bool interrupted_ = false;

    std::mutex lock_;
    std::condition_variable workToDo_;
    std::condition_variable workDone_;
    std::deque<std::unique_ptr<Slot>> window_;  // in the set's order, the oldest first
    std::deque<Slot*> waiting_;                 // not yet taken by a worker
    std::deque<std::unique_ptr<host::File>> toClose_;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace kodaris
