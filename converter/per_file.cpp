#include "converter/per_file.h"

#include <memory>

#include "converter/conversion_pass.h"
#include "converter/messages.h"
#include "converter/run_exit.h"
#include "converter/source_detection.h"
#include "converter/standards.h"

namespace kodaris {

namespace {

// Deletes a half-made output on every way out but success. Declared before
// the output file, so the file is closed before it is deleted.
class OutputGuard {
public:
    OutputGuard(host::Host& host, std::string name) : host_(host), name_(std::move(name)) {}
    ~OutputGuard() {
        if (armed_) host_.remove(name_);
    }
    void disarm() { armed_ = false; }

private:
    host::Host& host_;
    std::string name_;
    bool armed_ = true;
};

// A failure that belongs to this one file: the list goes on, a single run ends.
FileOutcome entryFailed(RunMode mode, int code) {
    if (mode == RunMode::LIST) return FileOutcome::NOT_CONVERTED;
    throw RunExit{code};
}

enum class Answer { YES, NO };

Answer askOverwrite(host::Host& host, const std::string& name) {
    host.write(msg::fill(msg::OVERWRITE_FILE, name));
    host.write(msg::OVERWRITE_QUESTION);
    for (;;) {
        const int key = host.readKey();
        // No key will ever come: nothing is overwritten unasked.
        if (key == host::NO_KEY) return Answer::NO;
        if (key == 'Y' || key == 'y' || key == 'D' || key == 'd') return Answer::YES;
        if (key == 'N' || key == 'n') return Answer::NO;
    }
}

bool usesBuiltInTable(StandardId id) {
    return id >= CROSCII && id <= ISO_8859_2;
}

}  // namespace

std::string temporaryNameFor(std::string_view inputName) {
    const std::size_t cut = inputName.find_last_of("\\/:");
    std::string name = cut == std::string_view::npos ? std::string() : std::string(inputName.substr(0, cut + 1));
    name += TEMPORARY_FILE_NAME;
    return name;
}

FileOutcome convertFile(host::Host& host, const std::string& inputName, const std::string& twoNameOutput, RunMode mode,
                        const RunOptions& options, RunState& state) {
    // Converting a file into itself would truncate it before it is read, so
    // such a pair goes through the temporary file like an in-place run.
    const bool inPlace = mode != RunMode::TWO_NAMES || host.sameFile(inputName, twoNameOutput);
    const std::string outputName = inPlace ? temporaryNameFor(inputName) : twoNameOutput;

    std::unique_ptr<host::File> input = host.openRead(inputName);
    if (!input) {
        host.write(msg::fill(msg::FILE_NOT_FOUND, inputName));
        return entryFailed(mode, 15);
    }

    if (!options.overwriteWithoutAsking && (inPlace || host.exists(outputName))) {
        if (askOverwrite(host, inPlace ? inputName : outputName) == Answer::NO) {
            input.reset();
            host.write(msg::asLine(msg::ANSWER_NO));
            if (mode == RunMode::LIST) {
                host.write("\n");
                return FileOutcome::NOT_CONVERTED;
            }
            host.write(msg::asLine(msg::PROGRAM_STOPPED));
            throw RunExit{1};
        }
        host.write(msg::asLine(msg::ANSWER_YES));
    }

    // In place, the input must be replaceable, and the temporary file must
    // not be the input itself; otherwise the work would be lost at the end.
    if (inPlace && (!host.isWritableFile(inputName) || host.sameFile(inputName, outputName))) {
        host.write(msg::fill(msg::CANNOT_OPEN_FILE, inputName));
        return entryFailed(mode, 16);
    }

    OutputGuard guard(host, outputName);
    std::unique_ptr<host::File> output = host.createReadWrite(outputName);
    if (!output) {
        guard.disarm();
        host.write(msg::fill(msg::CANNOT_OPEN_FILE, outputName));
        return entryFailed(mode, 16);
    }

    const long long length = input->length();
    host.write(msg::fill(msg::CONVERTING_NAMES, inputName));
    host.write(inPlace ? inputName + "\n" : outputName + "\n");

    if (state.source == UNDETECTED) {
        host.write(msg::asLine(msg::DETECTING));
        const DetectionResult detected = scanForSourceStandard(*input, inputBlock);
        if (detected.status == DetectionStatus::READ_FAILED) {
            host.write(msg::asLine(msg::READ_ERROR));
            throw RunExit{13};
        }
        if (detected.status == DetectionStatus::NOT_DETECTED) {
            host.write(msg::asLine(msg::NOT_DETECTED));
            host.write(msg::asLine(msg::SPECIFY_STANDARD));
            output.reset();
            return entryFailed(mode, 6);
        }
        state.source = detected.standard;
    }

    if (state.source == D_STANDARD || state.source == WIN_EE || state.source == ISO_8859_2)
        state.sourceTable = builtInTable(state.source);
    if (usesBuiltInTable(state.destination)) state.destinationTable = builtInTable(state.destination);

    host.write(msg::fill(msg::CONVERSION_REPORT, sourceName(state.source, state.destination),
                         destinationName(state.destination)));
    if (state.source == state.destination && state.source != USER_DEFINED) host.write(msg::asLine(msg::SAME_STANDARD));

    const PassSettings settings{state.source,           state.destination,    state.sourceTable,
                                state.destinationTable, options.markerOutput, options.contextRulesOff};
    std::uint32_t bytesRead = 0;
    std::uint32_t changes = 0;
    runConversionPass(host, PassFiles{*input, *output, static_cast<std::uint32_t>(length)}, settings,
                      options.escIgnored, state.currentMarkerState, bytesRead, changes);

    // A failure at close may be the first sign of a full disk.
    const bool closed = output->close();
    output.reset();
    if (!closed) {
        host.write(msg::asLine(msg::WRITE_ERROR));
        throw RunExit{14};
    }
    input.reset();

    if (inPlace && !host.replaceFile(inputName, outputName)) {
        host.write(msg::fill(msg::CANNOT_OPEN_FILE, inputName));
        return entryFailed(mode, 16);
    }
    guard.disarm();
    host.write(msg::fill(msg::CHANGE_COUNT, std::to_string(changes)));
    return FileOutcome::CONVERTED;
}

}  // namespace kodaris
