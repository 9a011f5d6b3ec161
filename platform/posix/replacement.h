// Replacements on a POSIX host: the new file created exclusively beside the
// target under a name of its own, renamed over the target when complete.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"

namespace host::posix {

// The name every replacement's file begins with: hidden, and known to the
// directory search so that no file set takes one in.
inline constexpr std::string_view REPLACEMENT_PREFIX = ".kodaris-";

// `path` is the target's host path; `exists` whether something stands there;
// `opened` how the target stood when it was opened to be read. None when the
// target cannot be replaced, or is no longer the file that was opened.
// `looked` is the entry's own status, when the look-up just took it.
std::unique_ptr<Replacement> makeReplacement(const std::string& path, bool exists,
                                             const std::optional<FileState>& opened,
                                             const std::optional<struct stat>& looked = std::nullopt);

// A replacement for the regular file or free name `path`, never followed as
// a link, whose new file takes the mode, owner and group of `model` (as far
// as this user may give them), or mode 0600 without one. None when no file
// can be made beside it.
std::unique_ptr<Replacement> makeReplacementLike(const std::string& path, const struct stat* model);

// A file replaced in place by makeReplacement (`opened` given) has its
// directory's entries put on disk with the others of its directory: when more
// directories are held than are kept and it is the least recently used, when
// syncHeldDirectory or releaseHeldDirectory is called, or when a signal ends
// the program. A
// program syncs before it waits for a person, and releases before it ends.
void syncHeldDirectory();
// With `programEnds`, the directories are synced but left open for the end
// of the program to close.
void releaseHeldDirectory(bool programEnds = false);

// Is `name` the file of a replacement in flight (this run's or another's)?
bool isReplacementName(std::string_view name);

}  // namespace host::posix
