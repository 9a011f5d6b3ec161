// What a run reads from its command line: the options, the standards and
// their tables. Settled once at start-up and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "converter/file_id_set.h"
#include "converter/standards.h"
#include "platform/host.h"

namespace kodaris {

enum MarkerState : std::uint8_t {
    CONVERSION_ON = 0,    // "$off$" switches it off
    CONVERSION_OFF = 1,   // "$on$" switches it on
    MARKERS_IGNORED = 2,  // "$off$" and "$on$" are ordinary text
};

enum class MarkerOutput : std::uint8_t {
    REMOVED,  // default
    COPIED,   // /OSTAVI
    BLANKS,   // /RAZMAK
};

struct RunOptions {
    bool contextRulesOff = false;             // /GLUP
    MarkerState markerState = CONVERSION_ON;  // /PRICEK, /NEMOJ: the state the run starts in
    MarkerOutput markerOutput = MarkerOutput::REMOVED;
    bool bbsSource = false;                   // /BBS
    bool overwriteWithoutAsking = false;      // /DA!
    bool escIgnored = false;                  // /ESC
    std::optional<std::string> listFileName;  // !name
    bool allCharacters = false;               // --all-characters
};

enum class RunMode { SINGLE_FILE, TWO_NAMES, LIST };

struct RunSettings {
    RunOptions options;
    // UNDETECTED: each file's source is detected on its own.
    StandardId source = UNDETECTED;
    StandardId destination = ASCII;
    // The tables of user-defined standards, read from their files at start;
    // the destination's also for a built-in destination.
    LetterTable userSourceTable{};
    LetterTable destinationTable{};
};

// What a run changes as it goes from file to file.
struct RunState {
    // A file of a list that ends between "$off$" and "$on$" leaves the next
    // one starting with conversion off.
    MarkerState markers = CONVERSION_ON;
    // Every file converted so far, before and after: one file reached by two
    // names of a list is converted once.
    FileIdSet converted;
    // Characters replaced in every file so far.
    std::uint64_t replacements = 0;
};

// The table a file's source is recognised by: the user's, or the built-in
// one of a table source; unused for CROSCII, Latin 2 and the mixed source.
inline LetterTable sourceTableFor(StandardId source, const RunSettings& settings) {
    if (source == USER_DEFINED) return settings.userSourceTable;
    if (source == D_STANDARD || source == WIN_EE || source == ISO_8859_2) return builtInTable(source);
    return {};
}

}  // namespace kodaris
