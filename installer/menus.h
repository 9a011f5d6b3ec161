// The installer's run: its start checks, the main menu that calls the four
// flows, the standard submenu and the pause, and the one way out of a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/mail_reader.h"
#include "platform/host.h"

namespace ugradik {

// The standard letter (c, l, w, d or i), or none for "back to the main menu".
std::optional<char> chooseStandard(host::Host& host, const MailReader& reader);

void pauseForKey(host::Host& host);

// The whole program, from the title to the exit code.
// `arguments` are the words after the program name: only --help and
// --version mean anything; every other word is ignored, as on DOS.
int runInstaller(host::Host& host, const std::vector<std::string>& arguments = {});

}  // namespace ugradik
