// What the whole process owes its user on the way out, whatever ends it: the
// terminal put back as it was, no temporary file left behind, and what was
// renamed on disk.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>

namespace host::posix {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes their place (and is read as keys, or
// gets the screen text).
void openClosedStandardStreams();

// Once: handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (those
// still at their default action) that remove the temporary files in flight,
// put the terminal back, and end the program by the same signal. SIGXFSZ is
// ignored: a write past the file-size limit fails like a full disk.
void installInterruptCleanup();

// The terminal settings to put back when the program ends; forgotten once
// they are put back by the program itself.
void rememberTerminal(int fd, const termios& settings);
void forgetTerminal();

// Screen text held back for a file (its length published after its bytes),
// to write should a signal end the program; null forgets it.
void rememberHeldText(int fd, const char* text, const std::atomic<std::size_t>* length);

// A temporary file to remove should a signal end the program. The path must
// stay valid until it is unregistered. -1 when every slot is taken.
int registerTemporary(const char* path);
void unregisterTemporary(int slot);

// A directory (its descriptor) renamed into and not yet synced, to sync
// should a signal end the program first. -1 when every slot is taken.
int registerUnsyncedDirectory(int fd);
void unregisterUnsyncedDirectory(int slot);

}  // namespace host::posix
