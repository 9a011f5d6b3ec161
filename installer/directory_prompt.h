// The directory prompt of all four flows: the mail reader's directory, edited
// in a field, made current together with its drive.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace ugradik {

// The directory entry, or none when cancelled (an empty entry). The prompt is
// asked again, without a word, until the entry can be made current and holds
// `configA` or `configB` as a writable file; then the current drive and
// directory are those of the entry, and an entry naming a drive comes back in
// capitals. A directory holding the journal of a flow that was cut off is
// rolled back first, with a message, once it holds the configuration or one
// of its `backups`; when that fails, or the journal is not one of this
// installer's, the installer ends.
std::optional<std::string> promptDirectory(host::Host& host, std::string_view prompt, std::string_view defaultText,
                                           std::string_view configA, std::string_view configB,
                                           std::span<const std::string_view> backups = {});

}  // namespace ugradik
