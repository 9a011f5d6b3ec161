#include "converter/per_file.h"

#include <memory>
#include <optional>
#include <utility>

#include "converter/conversion_pass.h"
#include "converter/messages.h"
#include "converter/run_exit.h"
#include "converter/source_detection.h"
#include "converter/standards.h"

namespace kodaris {

namespace {

// The two files of one conversion, open. The output is a replacement: of the
// two-name output, or of the input itself when converting in place; dropped
// unfinished, it leaves the file it was to replace as it was.
struct OpenFiles {
    std::unique_ptr<host::File> input;
    std::uint64_t inputLength;
    std::optional<host::FileId> inputId;
    bool inPlace;
    std::unique_ptr<host::Replacement> output;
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

// Opens the input, asks before overwriting and makes the replacement; none
// when the entry of a list is not converted.
std::optional<OpenFiles> openAndAsk(host::Host& host, const FileJob& job, const RunOptions& options,
                                    const RunState& state) {
    std::unique_ptr<host::File> input = host.openRead(job.inputName);
    if (!input) {
        host.write(msg::fill(msg::FILE_NOT_FOUND, job.inputShown));
        fileFailed(job.mode, ExitCode::INPUT_NOT_FOUND);
        return std::nullopt;
    }
    const std::optional<host::FileId> inputId = host.fileId(job.inputName);
    if (inputId && state.converted.contains(*inputId)) {
        host.write(msg::fill(msg::ALREADY_CONVERTED, job.inputShown));
        fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
        return std::nullopt;
    }
    const long long length = input->length();
    if (length < 0) endRun(host, msg::READ_ERROR, ExitCode::READ_ERROR);

    // The output is written beside the file it replaces and put in its place
    // only when complete, so an output that is the input itself, under any
    // name or link, is read whole before it changes.
    const bool inPlace = job.mode != RunMode::TWO_NAMES;
    const std::string& target = inPlace ? job.inputName : job.outputName;
    if (!options.overwriteWithoutAsking && (inPlace || host.exists(job.outputName))) {
        if (askOverwrite(host, inPlace ? job.inputShown : job.outputName) == Answer::NO) {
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

    std::unique_ptr<host::Replacement> output = host.createReplacement(target);
    if (!output) {
        host.write(msg::fill(msg::CANNOT_OPEN_FILE, inPlace ? job.inputShown : job.outputName));
        fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
        return std::nullopt;
    }
    return OpenFiles{std::move(input), static_cast<std::uint64_t>(length), inputId, inPlace, std::move(output)};
}

// The file's own source: the run's, or the one detection finds. None when
// the entry of a list is not converted.
std::optional<StandardId> sourceOf(host::Console& console, OpenFiles& files, StandardId runSource, RunMode mode) {
    if (runSource != UNDETECTED) return runSource;
    console.write(msg::asLine(msg::DETECTING));
    const DetectionResult detected = scanForSourceStandard(*files.input, files.inputLength, inputBlock);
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

// Runs the pass, closes both files and puts the output in place.
FileOutcome convertAndReplace(host::Host& host, OpenFiles& files, const FileJob& job, const PassSettings& pass,
                              const RunOptions& options, RunState& state) {
    PassCounters counters;
    runConversionPass(host, PassFiles{*files.input, files.output->file(), files.inputLength}, pass, options.escIgnored,
                      state.markers, counters, PassBlocks{inputBlock, outputBlock});

    // A failure at close may be the first sign of a full disk.
    if (!files.output->file().close()) endRun(host, msg::WRITE_ERROR, ExitCode::WRITE_ERROR);
    files.input.reset();
    if (!files.output->commit()) {
        host.write(msg::fill(msg::CANNOT_OPEN_FILE, files.inPlace ? job.inputShown : job.outputName));
        return fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
    }
    if (files.inputId) state.converted.insert(*files.inputId);
    if (const std::optional<host::FileId> result = host.fileId(files.inPlace ? job.inputName : job.outputName))
        state.converted.insert(*result);
    state.replacements += counters.replacements;
    if (counters.replacements == 0)
        host.write(msg::fill(msg::CHANGE_COUNT, std::to_string(counters.changes)));
    else
        host.write(msg::fill(msg::CHANGE_AND_REPLACEMENT_COUNT, std::to_string(counters.changes),
                             std::to_string(counters.replacements)));
    return FileOutcome::CONVERTED;
}

}  // namespace

FileOutcome convertFile(host::Host& host, const FileJob& job, const RunSettings& settings, RunState& state) {
    std::optional<OpenFiles> files = openAndAsk(host, job, settings.options, state);
    if (!files) return FileOutcome::NOT_CONVERTED;

    host.write(msg::fill(msg::CONVERTING_NAMES, job.inputShown));
    host.write((files->inPlace ? job.inputShown : job.outputName) + "\n");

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
    return convertAndReplace(host, *files, job, pass, settings.options, state);
}

}  // namespace kodaris
