#include "converter/per_file.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "converter/file_pass.h"
#include "converter/messages.h"
#include "converter/run_exit.h"
#include "converter/source_detection.h"
#include "converter/standards.h"

namespace kodaris {

namespace {

// A failure that belongs to this one file: the list goes on, a single run ends.
FileOutcome fileFailed(RunMode mode, ExitCode code) {
    if (mode == RunMode::LIST) return FileOutcome::NOT_CONVERTED;
    throw RunExit{code};
}

// Why no output could be made in the target's place.
std::string outputFailure(host::Host& host, Report& report, const std::string& target, const std::string& shown) {
    msg::Id message = msg::CANNOT_OPEN_FILE;
    // Another user's link in a shared directory is not followed, whatever lies behind it.
    switch (host.refusedLink(target) ? host::OpenFailure::OTHER : host.whyNotWritable(target)) {
        case host::OpenFailure::NO_SUCH_FOLDER:
            message = msg::FOLDER_MISSING;
            break;
        case host::OpenFailure::IS_DIRECTORY:
            message = msg::IS_DIRECTORY;
            break;
        case host::OpenFailure::READ_ONLY:
            message = msg::FILE_READ_ONLY;
            break;
        case host::OpenFailure::NO_PERMISSION:
            message = msg::FILE_NOT_PERMITTED;
            break;
        case host::OpenFailure::FOLDER_NOT_WRITABLE:
            message = msg::FOLDER_NOT_WRITABLE;
            break;
        default:
            break;
    }
    return msg::fill(report.text(message), shown);
}

enum class Answer { YES, NO };

Answer askOverwrite(Report& report, const std::string& name) {
    // Each line in one write: a terminal, or a log another run writes to,
    // gets it whole.
    report.write(msg::fill(report.text(msg::OVERWRITE_FILE), name) + std::string(report.text(msg::OVERWRITE_QUESTION)));
    for (;;) {
        const int key = report.readKey();
        // No key will ever come: nothing is overwritten unasked.
        if (key == host::NO_KEY) return Answer::NO;
        if (key == 'Y' || key == 'y' || key == 'D' || key == 'd') return Answer::YES;
        if (key == 'N' || key == 'n') return Answer::NO;
    }
}

host::FileId idOf(const host::FileState& state) {
    return host::FileId{state.device, state.number};
}

// Another program changed the file while this run read it: whatever it made
// of the file stays, and the run ends as on a failed read.
[[noreturn]] void changedMeanwhile(Report& report, const std::string& name) {
    report.warn(msg::fill(report.text(msg::CHANGED_MEANWHILE), name));
    endRun(report, msg::READ_ERROR, ExitCode::READ_ERROR);
}

// Opens the input, asks before overwriting and makes the replacement; none
// when the entry of a list is not converted.
std::optional<OpenFiles> openAndAsk(host::Host& host, Report& report, const FileJob& job, const RunOptions& options,
                                    const FileIdSet* converted, FileTrace& trace) {
    std::unique_ptr<host::File> input = job.inputIsStream ? host.openStandardInput() : host.openRead(job.inputName);
    if (!input) {
        // Another user's link in a shared directory is there, but not followed.
        if (!job.inputIsStream && host.refusedLink(job.inputName)) {
            report.warn(msg::fill(report.text(msg::CANNOT_OPEN_FILE), job.inputShown));
            fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
        } else {
            report.warn(job.inputIsStream ? msg::fill(report.text(msg::FILE_NOT_FOUND), job.inputShown)
                                          : inputNotOpened(host, report, job.inputName, job.inputShown));
            fileFailed(job.mode, ExitCode::INPUT_NOT_FOUND);
        }
        return std::nullopt;
    }
    const std::optional<host::FileState> opened = job.inputIsStream ? std::nullopt : input->state();
    // The file opened is the file the name reaches: its identity is known already.
    const std::optional<host::FileId> inputId = opened              ? std::optional(idOf(*opened))
                                                : job.inputIsStream ? std::nullopt
                                                                    : host.fileId(job.inputName);
    trace.inputId = inputId;
    if (inputId && converted && converted->contains(*inputId)) {
        report.warn(msg::fill(report.text(msg::ALREADY_CONVERTED), job.inputShown));
        fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
        return std::nullopt;
    }
    const long long length = input->length();
    // Only a pipe has no length; a file that cannot tell its own is unreadable.
    if (length < 0 && !job.inputIsStream) endRun(report, msg::READ_ERROR, ExitCode::READ_ERROR);

    // The output is written beside the file it replaces and put in its place
    // only when complete, so an output that is the input itself, under any
    // name or link, is read whole before it changes.
    const bool inPlace = job.mode != RunMode::TWO_NAMES;
    const std::string& target = inPlace ? job.inputName : job.outputName;
    const bool outputExists = job.outputIsStream ? false : inPlace || host.exists(job.outputName);
    if (!options.overwriteWithoutAsking && outputExists) {
        if (askOverwrite(report, inPlace ? job.inputShown : job.outputName) == Answer::NO) {
            input.reset();
            if (job.mode == RunMode::LIST) {
                report.write(msg::asLine(report.text(msg::ANSWER_NO)) + "\n");
                return std::nullopt;
            }
            report.write(msg::asLine(report.text(msg::ANSWER_NO)));
            endRun(report, msg::PROGRAM_STOPPED, ExitCode::STOPPED);
        }
        report.write(msg::asLine(report.text(msg::ANSWER_YES)));
        // While the question waited, another program may have changed the
        // file or put another one (or a link) under its name.
        if (inPlace && opened && (input->state() != opened || host.fileId(target) != idOf(*opened)))
            changedMeanwhile(report, job.inputShown);
    }

    std::unique_ptr<host::Replacement> output =
        job.outputIsStream ? host.standardOutput()
                           : host.createReplacement(target, inPlace ? opened : std::optional<host::FileState>());
    if (!output) {
        report.warn(job.outputIsStream
                        ? msg::fill(report.text(msg::CANNOT_OPEN_FILE), job.outputName)
                        : outputFailure(host, report, target, inPlace ? job.inputShown : job.outputName));
        fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
        return std::nullopt;
    }
    const std::optional<std::uint64_t> inputLength =
        length < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(length));
    return OpenFiles{std::move(input), inputLength, inputId, opened, inPlace, std::move(output)};
}

// The file's own source: the run's, or the one detection finds. None when
// the entry of a list is not converted.
// A new file for the output may take the input's quiet start while
// detection reads it (what goes straight to a device or a pipe waits for the
// report of the standards).
std::optional<StandardId> sourceOf(Report& report, OpenFiles& files, StandardId runSource, RunMode mode,
                                   std::uint8_t* block, bool outputIsFile) {
    if (runSource != UNDETECTED) return runSource;
    report.write(msg::asLine(report.text(msg::DETECTING)));
    const DetectionResult detected = detectForConversion(files.input, files.inputLength, block, INPUT_PIECE_SIZE,
                                                         outputIsFile ? &files.output->file() : nullptr);
    if (detected.status == DetectionStatus::READ_FAILED) endRun(report, msg::READ_ERROR, ExitCode::READ_ERROR);
    if (detected.status == DetectionStatus::WRITE_FAILED) endRun(report, msg::WRITE_ERROR, ExitCode::WRITE_ERROR);
    files.inOutput = detected.inOutput;
    // Nothing in it is written differently anywhere: it is copied as it is.
    if (detected.plainAscii) return ASCII;
    if (detected.status == DetectionStatus::NOT_DETECTED) {
        report.warn(msg::asLine(report.text(msg::NOT_DETECTED)));
        report.warn(msg::asLine(report.text(msg::SPECIFY_STANDARD)));
        files.output.reset();
        fileFailed(mode, ExitCode::NOT_DETECTED);
        return std::nullopt;
    }
    return detected.standard;
}

// A plain ASCII text holds no letter and no byte any standard writes
// differently, so its output is the input byte for byte, markers included.
// The first `inOutput` bytes are in the output already.
void copyUnchanged(Report& report, host::File& input, host::File& output, std::optional<std::uint64_t> length,
                   std::uint64_t inOutput, PassCounters& counters, std::uint8_t* block) {
    // A file that tells a length of 0 may still hold bytes: it is read to its end.
    const std::uint64_t limit = length && *length > 0 ? *length : UINT64_MAX;
    counters.bytesRead = inOutput;
    std::uint64_t left = limit - std::min(inOutput, limit);
    while (left > 0) {
        const long n = host::readUntilFull(input, block, std::min<std::uint64_t>(left, INPUT_BLOCK_SIZE));
        if (n < 0) endRun(report, msg::READ_ERROR, ExitCode::READ_ERROR);
        if (n == 0) {
            // Cut short by another program: the caller keeps the file as it is now.
            counters.endedEarly = length && counters.bytesRead < *length;
            return;
        }
        counters.bytesRead += static_cast<std::uint64_t>(n);
        if (!host::writeAll(output,
                            std::string_view(reinterpret_cast<const char*>(block), static_cast<std::size_t>(n))))
            endRun(report, msg::WRITE_ERROR, ExitCode::WRITE_ERROR);
        left -= static_cast<std::uint64_t>(n);
    }
}

// Runs the pass into the replacement, closes the input and puts the output's
// bytes on disk.
PreparedFile convertIntoReplacement(Report& report, OpenFiles&& files, const FileJob& job, const PassSettings& pass,
                                    const RunOptions& options, MarkerState& markers, const PassBlocks& blocks,
                                    FileTrace& trace, bool holdInput) {
    PreparedFile prepared{std::move(files), {}, false, std::nullopt};
    OpenFiles& open = prepared.files;
    PassCounters& counters = prepared.counters;
    if (pass.source == ASCII) {
        copyUnchanged(report, *open.input, open.output->file(), open.inputLength, open.inOutput, counters,
                      blocks.input);
    } else {
        trace.markersRead = true;
        runConversionPass(report, PassFiles{*open.input, open.output->file(), open.inputLength, open.inOutput}, pass,
                          options.escIgnored, markers, counters, blocks);
    }

    // The input must have been read as it stood when opened, to its end; a
    // replacement of the input that looks at it just before the rename sees
    // any change there.
    const bool lookedAtCommit = open.inPlace && !counters.identical && open.output->checksOpened();
    if (counters.endedEarly || (open.opened && !lookedAtCommit && open.input->state() != open.opened))
        changedMeanwhile(report, job.inputShown);
    if (!holdInput) open.input.reset();
    prepared.untouched = open.inPlace && counters.identical;
    if (prepared.untouched) {
        prepared.resultId = open.inputId;
    } else if (!job.outputIsStream) {
        // The replacement keeps its file when renamed; the host may know it
        // from making it.
        prepared.resultId = open.output->madeFile();
        if (!prepared.resultId) {
            if (const std::optional<host::FileState> made = open.output->file().state())
                prepared.resultId = idOf(*made);
        }
    }
    // A failure to put the bytes on disk, or at close, may be the first sign
    // of a full disk.
    if (!prepared.untouched && (!open.output->sync() || !open.output->file().close()))
        endRun(report, msg::WRITE_ERROR, ExitCode::WRITE_ERROR);
    return prepared;
}

}  // namespace

FileOutcome finishFile(host::Host& host, Report& report, PreparedFile& prepared, const FileJob& job, RunState& state) {
    OpenFiles& files = prepared.files;
    const PassCounters& counters = prepared.counters;
    const bool untouched = prepared.untouched;
    if (untouched) {
        // Nothing would change: the file keeps its bytes, its times and its inode.
        files.output.reset();
    } else if (!files.output->commit()) {
        if (files.output->targetChanged()) changedMeanwhile(report, files.inPlace ? job.inputShown : job.outputName);
        report.warn(msg::fill(report.text(msg::CANNOT_OPEN_FILE), files.inPlace ? job.inputShown : job.outputName));
        return fileFailed(job.mode, ExitCode::OUTPUT_NOT_OPENED);
    }
    if (files.inputId) state.converted.insert(*files.inputId);
    if (!job.outputIsStream) {
        const std::optional<host::FileId> result =
            prepared.resultId ? prepared.resultId : host.fileId(files.inPlace ? job.inputName : job.outputName);
        if (result) state.converted.insert(*result);
    }
    state.replacements += counters.replacements;
    if (untouched) {
        report.write(msg::fill(report.text(msg::CHANGE_COUNT), "0"));
    } else if (counters.replacements == 0) {
        report.write(msg::fill(report.text(msg::CHANGE_COUNT), std::to_string(counters.changes)));
    } else {
        // The replacements are a warning, written even when quiet.
        report.write(msg::fill(report.text(msg::CHANGE_LINE), std::to_string(counters.changes)));
        report.warn(msg::fill(report.text(msg::REPLACEMENT_LINE), std::to_string(counters.replacements)));
        report.write("\n");
    }
    return FileOutcome::CONVERTED;
}

std::string inputNotOpened(host::Host& host, const Report& report, const std::string& name, const std::string& shown) {
    const host::OpenFailure why = host.whyNotReadable(name);
    if (why == host::OpenFailure::NO_PERMISSION) return msg::fill(report.text(msg::INPUT_NOT_READABLE), shown);
    // The blank line after it, as after every message of an input not opened.
    if (why == host::OpenFailure::IS_DIRECTORY) return msg::fill(report.text(msg::IS_DIRECTORY), shown) + "\n";
    return msg::fill(report.text(msg::FILE_NOT_FOUND), shown);
}

std::optional<PreparedFile> prepareFile(host::Host& host, Report& report, const FileJob& job,
                                        const RunSettings& settings, const FileIdSet* converted, MarkerState& markers,
                                        const PassBlocks& blocks, FileTrace& trace, bool holdInput) {
    std::optional<OpenFiles> files = openAndAsk(host, report, job, settings.options, converted, trace);
    if (!files) return std::nullopt;

    report.write(msg::fill(report.text(msg::CONVERTING_NAMES), job.inputShown) +
                 (files->inPlace ? job.inputShown : job.outputName) + "\n");

    const std::optional<StandardId> source =
        sourceOf(report, *files, settings.source, job.mode, blocks.input, files->output->intoNewFile());
    if (!source) return std::nullopt;

    const bool english = report.language() == host::Language::ENGLISH;
    report.write(msg::fill(report.text(msg::CONVERSION_REPORT), sourceName(*source, settings.destination, english),
                           destinationName(settings.destination, english)));
    if (*source == settings.destination && *source != USER_DEFINED)
        report.warn(msg::asLine(report.text(msg::SAME_STANDARD)));

    const PassSettings pass{*source,
                            settings.destination,
                            sourceTableFor(*source, settings),
                            settings.destinationTable,
                            settings.options.markerOutput,
                            settings.options.contextRulesOff,
                            settings.options.allCharacters};
    return convertIntoReplacement(report, std::move(*files), job, pass, settings.options, markers, blocks, trace,
                                  holdInput);
}

FileOutcome convertFile(host::Host& host, Report& report, const FileJob& job, const RunSettings& settings,
                        RunState& state) {
    FileTrace trace;
    std::optional<PreparedFile> prepared = prepareFile(host, report, job, settings, &state.converted, state.markers,
                                                       PassBlocks{inputBlock, outputBlock}, trace);
    if (!prepared) return FileOutcome::NOT_CONVERTED;
    return finishFile(host, report, *prepared, job, state);
}

}  // namespace kodaris
