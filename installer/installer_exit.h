// The installer's ways out of a step: a failed step of a flow, which the
// flow's caller undoes, and the end of the run with its exit code.
#pragma once

#include <string>
#include <string_view>

#include "installer/messages.h"
#include "platform/host.h"

namespace ugradik {

// Thrown to end the installer; caught in runInstaller.
struct InstallerExit {
    int code;
};

// Thrown by a failing step of a flow. The flow's caller catches it once the
// flow's files are closed, undoes what the flow changed, prints `message`
// and ends the run with exit code 1.
struct FlowFailure {
    std::string message;
};

inline void writeLine(host::Console& console, std::string_view text) {
    console.write(text);
    console.write('\n');
}

// Prints the message and a line end, and ends the installer with exit code 1.
[[noreturn]] inline void failRun(host::Console& console, std::string_view message) {
    writeLine(console, message);
    throw InstallerExit{1};
}

[[noreturn]] inline void failStep(std::string_view message) {
    throw FlowFailure{std::string(message)};
}

// The same for a text by its key, in the language the host's locale asks for.
std::string_view text(host::Host& host, msg::Id id);
void writeLine(host::Host& host, msg::Id id);
[[noreturn]] void failRun(host::Host& host, msg::Id message);
[[noreturn]] void failStep(host::Host& host, msg::Id message);

}  // namespace ugradik
