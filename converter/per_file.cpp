#include "converter/per_file.h"

#include <memory>
#include <optional>
#include <utility>

#include "converter/conversion_pass.h"
#include "converter/messages.h"
#include "converter/run_exit.h"
#include "converter/source_detection.h"
#include "converter/standards.h"
#include "platform/dos_names.h"

namespace kodaris {

namespace {

// Deletes a half-made output on every way out but success.
class OutputGuard {
public:
    OutputGuard(host::Files& files, std::string name) : files_(&files), name_(std::move(name)) {}
    OutputGuard(OutputGuard&& other) noexcept
        : files_(std::exchange(other.files_, nullptr)), name_(std::move(other.name_)) {}
    OutputGuard& operator=(OutputGuard&&) = delete;
    ~OutputGuard() {
        if (files_) files_->remove(name_);
    }
    void disarm() { files_ = nullptr; }

private:
    host::Files* files_;
    std::string name_;
};

// The two files of one conversion, open. The guard is declared before the
// output, so the output is closed before the guard deletes it.
struct OpenFiles {
    std::unique_ptr<host::File> input;
    std::string outputName;
    bool inPlace;
    OutputGuard guard;
    std::unique_ptr<host::File> output;
};

// A failure that belongs to this one file: the list goes on, a single run ends.
FileOutcome fileFailed(RunMode mode, ExitCode code) {
    if (mode == RunMode::LIST) return FileOutcome::NOT_CONVERTED;
    throw RunExit{code};
}

enum class Answer { YES, NO };

Answer askOverwrite(host::Console& console, const std::string& name) {
    console.write(msg::fill(msg::OVERWRITE_FILE, name));
    console.write(msg::OVERWRITE_QUESTION);
    for (;;) {
        const int key = console.readKey();
        // No key will ever come: nothing is overwritten unasked.
        if (key == host::NO_KEY) return Answer::NO;
        if (key == 'Y' || key == 'y' || key == 'D' || key == 'd') return Answer::YES;
        if (key == 'N' || key == 'n') return Answer::NO;
    }
}

// Opens the input, asks before overwriting and creates the output; none when
// the entry of a list is not converted.
std::optional<OpenFiles> openAndAsk(host::Host& host, const FileJob& job, const RunOptions& options) {
    // Converting a file into itself would truncate it before it is read, so
    // such a pair goes through the temporary file like an in-place run.
    const bool inPlace = job.mode != RunMode::TWO_NAMES || host.sameFile(job.inputName, job.outputName);
    const std::string outputName = inPlace ? temporaryNameFor(job.inputName) : job.outputName;

    std::unique_ptr<host::File> input = host.openRead(job.inputName);
    if (!input) {
        host.write(msg::fill(msg::FILE_NOT_FOUND, job.inputName));
        fileFailed(job.mode, ExitCode::INPUT_NOT_FOUND);
        return std::nullopt;
    }

    if (!options.overwriteWithoutAsking && (inPlace || host.exists(outputName))) {
        if (askOverwrite(host, inPlace ? job.inputName : outputName) == Answer::NO) {
            input.reset();
            host.write(msg::asLine(msg::ANSWER_NO));
            if (job.mode == RunMode::LIST) {
                host.write("\n");
                return std::nullopt;
            }
            endRun(host, msg::PROGRAM_STOPPED, ExitCode::STOPPED);
        }
        host.write(msg::asLine(msg::ANSWER_YES));
    }

    // In place, the input must be replaceable, and the temporary file must
    // not be the input itself; otherwise the work would be lost at the end.
    if (inPlace && (!host.isWritableFile(job.inputName) || host.sameFile(job.inputName, outputName))) {
        host.write(msg::fill(msg::CANNOT_OPEN_FILE, job.inputName));
        fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
        return std::nullopt;
    }

    OutputGuard guard(host, outputName);
    std::unique_ptr<host::File> output = host.createReadWrite(outputName);
    if (!output) {
        guard.disarm();
        host.write(msg::fill(msg::CANNOT_OPEN_FILE, outputName));
        fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
        return std::nullopt;
    }
    return OpenFiles{std::move(input), outputName, inPlace, std::move(guard), std::move(output)};
}

// The file's own source: the run's, or the one detection finds. None when
// the entry of a list is not converted.
std::optional<StandardId> sourceOf(host::Console& console, OpenFiles& files, StandardId runSource, RunMode mode) {
    if (runSource != UNDETECTED) return runSource;
    console.write(msg::asLine(msg::DETECTING));
    const DetectionResult detected = scanForSourceStandard(*files.input, inputBlock);
    if (detected.status == DetectionStatus::READ_FAILED) endRun(console, msg::READ_ERROR, ExitCode::READ_ERROR);
    if (detected.status == DetectionStatus::NOT_DETECTED) {
        console.write(msg::asLine(msg::NOT_DETECTED));
        console.write(msg::asLine(msg::SPECIFY_STANDARD));
        files.output.reset();
        fileFailed(mode, ExitCode::NOT_DETECTED);
        return std::nullopt;
    }
    return detected.standard;
}

// Runs the pass, closes both files and, in place, puts the converted file
// where the input was.
FileOutcome convertAndReplace(host::Host& host, OpenFiles& files, const FileJob& job, const PassSettings& pass,
                              const RunOptions& options, MarkerState& markers, std::uint32_t inputLength) {
    PassCounters counters;
    runConversionPass(host, PassFiles{*files.input, *files.output, inputLength}, pass, options.escIgnored, markers,
                      counters, PassBlocks{inputBlock, outputBlock});

    // A failure at close may be the first sign of a full disk.
    const bool closed = files.output->close();
    files.output.reset();
    if (!closed) endRun(host, msg::WRITE_ERROR, ExitCode::WRITE_ERROR);
    files.input.reset();

    if (files.inPlace && !host.replaceFile(job.inputName, files.outputName)) {
        host.write(msg::fill(msg::CANNOT_OPEN_FILE, job.inputName));
        return fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
    }
    files.guard.disarm();
    host.write(msg::fill(msg::CHANGE_COUNT, std::to_string(counters.changes)));
    return FileOutcome::CONVERTED;
}

}  // namespace

std::string temporaryNameFor(std::string_view inputName) {
    return std::string(host::dos::directoryPart(inputName)) + std::string(TEMPORARY_FILE_NAME);
}

FileOutcome convertFile(host::Host& host, const FileJob& job, const RunSettings& settings, MarkerState& markers) {
    std::optional<OpenFiles> files = openAndAsk(host, job, settings.options);
    if (!files) return FileOutcome::NOT_CONVERTED;

    const long long length = files->input->length();
    host.write(msg::fill(msg::CONVERTING_NAMES, job.inputName));
    host.write((files->inPlace ? job.inputName : files->outputName) + "\n");

    const std::optional<StandardId> source = sourceOf(host, *files, settings.source, job.mode);
    if (!source) return FileOutcome::NOT_CONVERTED;

    host.write(msg::fill(msg::CONVERSION_REPORT, sourceName(*source, settings.destination),
                         destinationName(settings.destination)));
    if (*source == settings.destination && *source != USER_DEFINED) host.write(msg::asLine(msg::SAME_STANDARD));

    const PassSettings pass{*source,
                            settings.destination,
                            sourceTableFor(*source, settings),
                            settings.destinationTable,
                            settings.options.markerOutput,
                            settings.options.contextRulesOff};
    return convertAndReplace(host, *files, job, pass, settings.options, markers, static_cast<std::uint32_t>(length));
}

}  // namespace kodaris
