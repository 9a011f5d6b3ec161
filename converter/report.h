// What a run says, and where. The screen text goes to standard output, or to
// standard error while standard output carries the converted bytes; with
// --quiet, and in a filter (standard output carrying data), only what tells
// of a failure or a warning is written; in batch (--batch, --quiet, or
// standard streams carrying data) no key is read, and the progress figure
// is written only to a terminal.
#pragma once

#include <string_view>

#include "converter/messages_english.h"
#include "platform/host.h"

namespace kodaris {

class Report final : public host::Console {
public:
    struct Mode {
        bool toErrors = false;  // standard output carries data
        bool quiet = false;
        bool batch = false;
        host::Language language = host::Language::CROATIAN;
    };

    Report(host::Console& console, Mode mode) : console_(console), mode_(mode) {}

    // The ordinary screen text: banner, names, progress, counts.
    void write(std::string_view text) override {
        if (!mode_.quiet) put(text);
    }
    // A failure or a warning: always written.
    void warn(std::string_view text) { put(text); }
    // The progress figure, for someone watching: in batch only on a terminal.
    void progress(std::string_view text) {
        if (!mode_.batch || isTerminal(mode_.toErrors ? host::Stream::ERRORS : host::Stream::OUTPUT)) write(text);
    }
    void writeErrors(std::string_view text) override { console_.writeErrors(text); }

    // In batch no key is read at all: every question finds the end of input.
    int readKey() override { return mode_.batch ? host::NO_KEY : console_.readKey(); }
    bool keyWaiting() override { return !mode_.batch && console_.keyWaiting(); }
    void discardWaitingKeys() override {
        if (!mode_.batch) console_.discardWaitingKeys();
    }
    void clearScreen() override { console_.clearScreen(); }
    bool isTerminal(host::Stream stream) override { return console_.isTerminal(stream); }

    bool batch() const { return mode_.batch; }
    Mode mode() const { return mode_; }
    // The console beneath, for text already sorted by a report of the same mode.
    host::Console& screen() { return console_; }
    bool quiet() const { return mode_.quiet; }
    host::Language language() const { return mode_.language; }
    // A text in the run's language.
    std::string_view text(msg::Id id) const { return msg::textsIn(mode_.language)[id]; }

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
