// DOS names on a POSIX host: drive letters mapped to host directories, both
// separators, case-blind lookup of each part, and the per-drive current
// directories that DOS keeps.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host::posix {

inline constexpr int DRIVE_COUNT = 26;

struct DriveMap {
    std::array<std::string, DRIVE_COUNT> root;  // absolute host directory; empty: unmapped
    std::vector<int> order;                     // drives in the order listed

    bool mapped(int drive) const { return drive >= 0 && drive < DRIVE_COUNT && !root[drive].empty(); }
};

// "C=/;D=/mnt/dos/d": letters in either case, ';' between entries. Entries
// that are not of that form are skipped; with none left, C: is the root.
DriveMap parseDriveMapping(std::string_view text);

// Where a DOS name leads on the host.
struct HostName {
    std::string path;     // absolute host path
    bool exists = false;  // false: the place where the name would be created
    int drive = 0;
    // The entry's own status (not followed), when the look-up took it.
    std::optional<struct stat> status;
};

std::string joinPath(const std::string& dir, std::string_view name);
// The path with every symbolic link resolved; empty when it leads nowhere.
std::string realPath(const std::string& path);
// Does the absolute path lead through a symbolic link that is not followed:
// in a directory that is sticky and anyone may write, a link owned by neither
// this user nor the directory's owner (the kernel's rule for shared
// directories such as /tmp, kept whether or not the kernel keeps it)?
// `linkFree`, when given, gets the status of the last part when every part of
// the path exists and none is a link (the path is then its own real path).
// `lastPart`, when given, is the last part's own status just taken.
bool crossesRefusedLink(const std::string& path, std::optional<struct stat>* linkFree = nullptr,
                        const std::optional<struct stat>& lastPart = std::nullopt);

// Opens `path` only when no part of it is a symbolic link, which then crosses
// no link that is refused; -1 otherwise, also where the kernel cannot tell
// (no openat2), and the caller walks the path.
int openWithoutLinks(const std::string& path, int flags);

// The drive state of one process: the current drive, and the current
// directory of every other drive. The current drive's directory is the
// process's working directory.
class Drives {
public:
    explicit Drives(DriveMap map);

    std::optional<HostName> resolve(std::string_view name);
    // Where the name leads if each of its parts is the entry of exactly that
    // name (which only the host can tell); nothing is looked at.
    std::optional<HostName> exactName(std::string_view name);
    int currentDrive();
    void setCurrentDrive(int drive);
    // Below the drive's root, with backslashes; empty for the root.
    std::string currentDirectory(int drive);
    bool changeDirectory(std::string_view name);
    // Is `path` the root of a mapped drive?
    bool isDriveRoot(const std::string& path) const;
    // The entry of `dir` that `part` names: exactly, else differing only in
    // the case of a to z (first in byte order), else the same without one
    // trailing dot.
    std::optional<std::string> findEntry(const std::string& dir, std::string_view part,
                                         std::optional<struct stat>* status = nullptr);
    // The program itself changed the directory: its names are read afresh.
    void forgetListing(const std::string& dir);

private:
    struct Listing {
        timespec changed;                                           // the directory's time of change when read
        std::unordered_map<std::string, std::string> byFoldedName;  // upper case to the entry's name
    };

    bool startOf(std::string_view& name, HostName& result, std::string& floor, std::string& path,
                 std::vector<std::string_view>& parts);
    std::optional<std::string> lookUp(const std::string& dir, std::string_view name,
                                      std::optional<struct stat>* status);
    const Listing* listingOf(const std::string& dir);  // with listingsLock_ held
    void followWorkingDirectory();
    std::string knownCwd();
    void movedTo(std::string cwd);
    std::string directoryBelowRoot(int drive, const std::string& path) const;

    DriveMap map_;
    int current_;
    std::array<std::string, DRIVE_COUNT> directory_;  // '/'-separated, for drives not current
    std::mutex cwdLock_;
    bool cwdTaken_ = false;
    std::string knownCwd_;
    std::mutex listingsLock_;
    std::unordered_map<std::string, Listing> listings_;
};

}  // namespace host::posix
