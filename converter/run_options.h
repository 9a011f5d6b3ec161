// What a run reads from its command line, and the rest of its state.
#pragma once

#include <cstdint>
#include <string>

#include "converter/standards.h"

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
    MarkerState markerState = CONVERSION_ON;  // /PRICEK, /NEMOJ
    MarkerOutput markerOutput = MarkerOutput::REMOVED;
    bool bbsSource = false;               // /BBS
    bool overwriteWithoutAsking = false;  // /DA!
    bool escIgnored = false;              // /ESC
    std::string listFileName;             // !name; empty for none
};

enum class RunMode { SINGLE_FILE, TWO_NAMES, LIST };

struct RunState {
    StandardId source = UNDETECTED;
    StandardId destination = ASCII;
    bool singleLetterMatrix = false;
    LetterTable sourceTable{};
    LetterTable destinationTable{};
    // The marker state as the pass leaves it; carried from file to file.
    MarkerState currentMarkerState = CONVERSION_ON;
};

}  // namespace kodaris
