// One file: the input opened, the overwrite question, the replacement of the
// output (or of the input itself, in place) made, the report lines,
// detection, the pass, and the replacement put in place when complete.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "converter/file_pass.h"
#include "converter/report.h"
#include "converter/run_options.h"
#include "platform/host.h"

namespace kodaris {

enum class FileOutcome { CONVERTED, NOT_CONVERTED };

struct FileJob {
    std::string inputName;   // the name the input is opened by
    std::string inputShown;  // the name messages show it by
    std::string outputName;  // two-name mode only
    RunMode mode;
    bool inputIsStream = false;   // standard input
    bool outputIsStream = false;  // standard output
};

// The two files of one conversion, open. The output is a replacement: of the
// two-name output, or of the input itself when converting in place; dropped
// unfinished, it leaves the file it was to replace as it was.
struct OpenFiles {
    std::unique_ptr<host::File> input;
    std::optional<std::uint64_t> inputLength;  // none for a pipe
    std::optional<host::FileId> inputId;
    // How the input stood when it was opened; none for standard input.
    std::optional<host::FileState> opened;
    bool inPlace;
    std::unique_ptr<host::Replacement> output;
    // The input's first bytes, written to the output as they stand by source
    // detection; the input and the output stand right after them.
    std::uint64_t inOutput = 0;
};

// A file converted into its replacement, which is on disk and closed but not
// yet in the file's place.
struct PreparedFile {
    OpenFiles files;  // the input closed, unless held
    PassCounters counters;
    bool untouched;  // converted in place, and not a byte would change
    // The file the output's name leads to once the replacement is in place.
    std::optional<host::FileId> resultId;
};

// What a conversion leaves to be settled in the set's order when files are
// converted several at once.
struct FileTrace {
    std::optional<host::FileId> inputId;  // once the input is open
    bool markersRead = false;             // the output depends on the marker state the file began in
};

// The message for an input that could not be opened, naming its cause.
std::string inputNotOpened(host::Host& host, const Report& report, const std::string& name, const std::string& shown);

// Converts the job's input in place (SINGLE_FILE, LIST) or into its output
// (TWO_NAMES). NOT_CONVERTED only in list mode; every other failure ends the
// run with RunExit.
FileOutcome convertFile(host::Host& host, Report& report, const FileJob& job, const RunSettings& settings,
                        RunState& state);

// The same in two steps. The first opens, asks, detects and converts into the
// replacement; it reads and writes nothing shared but the host, so that
// several files can go through it at once, each with its own buffers and
// marker state. `converted` is checked here when given; otherwise the caller
// checks the trace's input against it before the second step. `holdInput`
// keeps the input open in the result, so that whoever closes it last pays for
// freeing the file it replaces. None: not converted (list mode).
std::optional<PreparedFile> prepareFile(host::Host& host, Report& report, const FileJob& job,
                                        const RunSettings& settings, const FileIdSet* converted, MarkerState& markers,
                                        const PassBlocks& blocks, FileTrace& trace, bool holdInput = false);
// The second puts the replacement in place, counts it and writes the count.
FileOutcome finishFile(host::Host& host, Report& report, PreparedFile& prepared, const FileJob& job, RunState& state);

}  // namespace kodaris
