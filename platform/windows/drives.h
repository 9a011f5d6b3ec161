// The current drive and the current directory of every drive, kept as DOS
// kept them. The current drive's directory is the process's working
// directory; Windows keeps each other drive's in the hidden environment
// variable "=D:" (as its command prompt does), which GetFullPathNameW("D:")
// reads. Drives are the real ones.
#pragma once

#include <string>
#include <string_view>

namespace host::windows {

// 0 = A; a working directory on a network path, which has no drive letter,
// counts as drive C:.
int currentDrive();
// A drive that does not exist (or has no medium) leaves the current drive.
void setCurrentDrive(int drive);
// Below the drive's root, without drive and leading backslash; empty for
// the root and for a drive that does not exist.
std::string currentDirectory(int drive);
// A name on another drive changes that drive's directory only, as on DOS.
bool changeDirectory(std::string_view name);

}  // namespace host::windows
