// What a run says, and where. The screen text goes to standard output, or to
// standard error while standard output carries the converted bytes; with
// --quiet only what tells of a failure or a warning is written; in batch
// (--batch, --quiet, or standard streams carrying data) no key is read.
#pragma once

#include <string_view>

#include "platform/host.h"

namespace kodaris {

class Report final : public host::Console {
public:
    struct Mode {
        bool toErrors = false;  // standard output carries data
        bool quiet = false;
        bool batch = false;
    };

    Report(host::Console& console, Mode mode) : console_(console), mode_(mode) {}

    // The ordinary screen text: banner, names, progress, counts.
    void write(std::string_view text) override {
        if (!mode_.quiet) put(text);
    }
    // A failure or a warning: always written.
    void warn(std::string_view text) { put(text); }
    void writeErrors(std::string_view text) override { console_.writeErrors(text); }

    // In batch no key is read at all: every question finds the end of input.
    int readKey() override { return mode_.batch ? host::NO_KEY : console_.readKey(); }
    bool keyWaiting() override { return !mode_.batch && console_.keyWaiting(); }
    void discardWaitingKeys() override {
        if (!mode_.batch) console_.discardWaitingKeys();
    }
    void clearScreen() override { console_.clearScreen(); }

    bool batch() const { return mode_.batch; }

private:
    void put(std::string_view text) {
        if (mode_.toErrors)
            console_.writeErrors(text);
        else
            console_.write(text);
    }

    host::Console& console_;
    Mode mode_;
};

}  // namespace kodaris
