#include "platform/posix/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/dos_names.h"

namespace host::posix {

namespace {

using dos::equalsIgnoringAsciiCase;
using dos::isSeparator;
using dos::withoutTrailingDot;

std::string workingDirectory() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// Absolute, without a trailing separator, with symbolic links resolved when
// the directory exists (so that it compares with getcwd).
std::string normalizeRoot(std::string path) {
    if (path.empty()) return path;
    if (path[0] != '/') {
        const std::string cwd = workingDirectory();
        if (cwd.empty()) return {};
        path = joinPath(cwd, path);
    }
    if (std::string real = realPath(path); !real.empty()) path = std::move(real);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool within(const std::string& path, const std::string& root) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

std::string parentPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

bool entryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::string realPath(const std::string& path) {
    std::string result;
    if (char* real = realpath(path.c_str(), nullptr)) {
        result = real;
        std::free(real);
    }
    return result;
}

bool crossesRefusedLink(const std::string& path, std::optional<struct stat>* linkFree,
                        const std::optional<struct stat>& lastPart) {
    if (linkFree) linkFree->reset();
    struct stat last;
    bool lastIsPath = false;  // `last` is the status of the path walked so far
    // The path is walked as the kernel walks it, each link's text taking the
    // place of the link, so a link reached through another one counts too.
    constexpr int MAX_LINKS = 40;
    std::vector<std::string> rest;  // the parts still to walk, the next one last
    const auto pushParts = [&rest](std::string_view text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '/') continue;
            if (i > start) parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    if (path.empty() || path[0] != '/') return false;
    pushParts(path);
    std::string walked = "/";
    int links = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.back());
        rest.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            walked = parentPath(walked);
            lastIsPath = false;
            continue;
        }
        const std::string next = joinPath(walked, part);
        struct stat st;
        // The path's own last part, before any link was met, was just looked at.
        const bool known = lastPart && links == 0 && rest.empty();
        if (known) {
            st = *lastPart;
        } else if (lstat(next.c_str(), &st) != 0) {
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            last = st;
            lastIsPath = true;
            walked = next;
            continue;
        }
        struct stat dir;
        constexpr mode_t SHARED = S_ISVTX | S_IWOTH;
        if (stat(walked.c_str(), &dir) == 0 && (dir.st_mode & SHARED) == SHARED && st.st_uid != geteuid() &&
            st.st_uid != dir.st_uid)
            return true;
        if (++links > MAX_LINKS) return false;
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlink(next.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size()) return false;
        text.resize(static_cast<std::size_t>(length));
        if (text.starts_with('/')) walked.assign(1, '/');
        pushParts(text);
    }
    if (linkFree && links == 0 && lastIsPath) *linkFree = last;
    return false;
}

int openWithoutLinks(const std::string& path, int flags) {
#ifdef SYS_openat2
    // A kernel without the call is asked once.
    static std::atomic<bool> missing{false};
    if (missing.load(std::memory_order_relaxed)) return -1;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) missing.store(true, std::memory_order_relaxed);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)path;
    (void)flags;
    return -1;
#endif
}

std::string joinPath(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

std::optional<std::string> Drives::lookUp(const std::string& dir, std::string_view name,
                                          std::optional<struct stat>* status) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    struct stat st;
    if (lstat(joinPath(dir, name).c_str(), &st) == 0) {
        if (status) *status = st;
        return std::string(name);
    }
    std::string folded(name);
    dos::upperAsciiInPlace(folded);
    // Several files of a set are opened at once: the listings are shared.
    std::lock_guard<std::mutex> hold(listingsLock_);
    const Listing* listing = listingOf(dir);
    if (!listing) return std::nullopt;
    const auto it = listing->byFoldedName.find(folded);
    if (it == listing->byFoldedName.end()) return std::nullopt;
    return it->second;
}

// A directory is read once for the look-ups that differ in case, and again
// only when it has changed since (a run over thousands of names would read it
// once for every name otherwise).
const Drives::Listing* Drives::listingOf(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    const auto known = listings_.find(dir);
    if (known != listings_.end() && sameTime(known->second.changed, st.st_mtim)) return &known->second;

    std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(dir.c_str()), closedir);
    if (!stream) return nullptr;
    Listing listing{st.st_mtim, {}};
    while (const dirent* entry = readdir(stream.get())) {
        const std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        std::string folded(candidate);
        dos::upperAsciiInPlace(folded);
        // Of names that differ only in case, the first in byte order.
        const auto [it, added] = listing.byFoldedName.emplace(folded, candidate);
        if (!added && candidate < it->second) it->second = std::string(candidate);
    }
    return &(listings_[dir] = std::move(listing));
}

void Drives::forgetListing(const std::string& dir) {
    std::lock_guard<std::mutex> hold(listingsLock_);
    listings_.erase(dir);
}

std::optional<std::string> Drives::findEntry(const std::string& dir, std::string_view part,
                                             std::optional<struct stat>* status) {
    if (status) status->reset();
    if (auto entry = lookUp(dir, part, status)) return entry;
    const std::string_view shorter = withoutTrailingDot(part);
    if (shorter.size() != part.size()) return lookUp(dir, shorter, status);
    return std::nullopt;
}

DriveMap parseDriveMapping(std::string_view text) {
    DriveMap map;
    while (!text.empty()) {
        const auto end = text.find(';');
        const std::string_view entry = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (entry.size() < 3 || !dos::isDriveLetter(entry[0]) || entry[1] != '=') continue;
        std::string root = normalizeRoot(std::string(entry.substr(2)));
        if (root.empty()) continue;
        const int drive = dos::upperAscii(entry[0]) - 'A';
        if (map.root[drive].empty()) map.order.push_back(drive);
        map.root[drive] = root;
    }
    if (map.order.empty()) {
        map.root[2].assign(1, '/');
        map.order.push_back(2);
    }
    return map;
}

Drives::Drives(DriveMap map) : map_(std::move(map)), current_(map_.order.front()) {
    // With one drive that drive is current wherever the process stands, and
    // the working directory is asked for only when a name needs it.
    if (map_.order.size() > 1) followWorkingDirectory();
}

// The working directory is the process's own, taken once: it moves
// afterwards only through this class, which keeps its copy up to date.
std::string Drives::knownCwd() {
    // Worker threads may resolve names at once.
    const std::lock_guard hold(cwdLock_);
    if (!cwdTaken_) knownCwd_ = workingDirectory();
    cwdTaken_ = true;
    return knownCwd_;
}

void Drives::movedTo(std::string cwd) {
    const std::lock_guard hold(cwdLock_);
    cwdTaken_ = true;
    knownCwd_ = std::move(cwd);
}

// The current drive is the longest mapping that holds the working directory.
void Drives::followWorkingDirectory() {
    const std::string cwd = knownCwd();
    if (cwd.empty()) return;
    int best = -1;
    for (int drive : map_.order) {
        if (within(cwd, map_.root[drive]) && (best < 0 || map_.root[drive].size() > map_.root[best].size())) {
            best = drive;
        }
    }
    if (best >= 0) current_ = best;
}

std::string Drives::directoryBelowRoot(int drive, const std::string& path) const {
    const std::string& root = map_.root[drive];
    if (!within(path, root)) return {};
    std::string below = path.substr(root == "/" ? 1 : root.size());
    if (!below.empty() && below[0] == '/') below.erase(0, 1);
    return below;
}

bool Drives::isDriveRoot(const std::string& path) const {
    for (int drive : map_.order) {
        if (map_.root[drive] == path) return true;
    }
    return path == "/";
}

// Takes the drive off `name` and gives where its parts start from, and how
// far up ".." may go; false when the name can lead nowhere.
bool Drives::startOf(std::string_view& name, HostName& result, std::string& floor, std::string& path,
                     std::vector<std::string_view>& parts) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    result.drive = current_;
    if (const std::optional<int> drive = dos::driveOf(name)) {
        result.drive = *drive;
        name.remove_prefix(2);
    }
    if (!map_.mapped(result.drive)) return false;

    // ".." stops at the drive's root, as on DOS.
    floor = map_.root[result.drive];
    if (!name.empty() && isSeparator(name[0])) {
        path = floor;
    } else if (result.drive == current_) {
        path = knownCwd();
        if (path.empty()) return false;
        if (!within(path, floor)) floor.assign(1, '/');
    } else {
        path = directory_[result.drive].empty() ? floor : joinPath(floor, directory_[result.drive]);
    }

    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i])) {
            if (i > start) parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    return true;
}

std::optional<HostName> Drives::exactName(std::string_view name) {
    HostName result;
    std::string floor;
    std::vector<std::string_view> parts;
    if (!startOf(name, result, floor, result.path, parts)) return std::nullopt;
    bool named = false;
    for (const std::string_view part : parts) {
        // After a part that names an entry, "." and ".." ask that it be a
        // directory, which only the look-up part by part tells.
        if ((part == "." || part == "..") && named) return std::nullopt;
        if (part == ".") continue;
        if (part == "..") {
            if (result.path == floor) return std::nullopt;
            result.path = parentPath(result.path);
            continue;
        }
        result.path = joinPath(result.path, part);
        named = true;
    }
    return result;
}

std::optional<HostName> Drives::resolve(std::string_view name) {
    HostName result;
    std::string floor;
    std::string path;
    std::vector<std::string_view> parts;
    if (!startOf(name, result, floor, path, parts)) return std::nullopt;
    // Whether the path as it stands was just found in its directory.
    bool found = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool last = i + 1 == parts.size();
        found = false;
        if (part == ".") continue;
        if (part == "..") {
            if (path == floor) return std::nullopt;
            path = parentPath(path);
            continue;
        }
        if (auto entry = findEntry(path, part, last ? &result.status : nullptr)) {
            path = joinPath(path, *entry);
            if (!last && !isDirectory(path)) return std::nullopt;
            found = true;
            continue;
        }
        if (!last) return std::nullopt;
        result.path = joinPath(path, withoutTrailingDot(part));
        result.exists = false;
        return result;
    }
    result.path = path;
    if (!found) result.status.reset();
    result.exists = found || entryExists(path);
    return result;
}

int Drives::currentDrive() {
    return current_;
}

void Drives::setCurrentDrive(int drive) {
    if (!map_.mapped(drive) || drive == current_) return;
    const std::string left = knownCwd();
    const std::string target =
        directory_[drive].empty() ? map_.root[drive] : joinPath(map_.root[drive], directory_[drive]);
    if (chdir(target.c_str()) != 0) {
        // Its directory went away meanwhile: DOS would be at its root.
        if (chdir(map_.root[drive].c_str()) != 0) return;
        directory_[drive].clear();
    }
    directory_[current_] = directoryBelowRoot(current_, left);
    current_ = drive;
    movedTo(workingDirectory());
}

std::string Drives::currentDirectory(int drive) {
    if (!map_.mapped(drive)) return {};
    std::string below = drive == current_ ? directoryBelowRoot(drive, knownCwd()) : directory_[drive];
    for (char& c : below) {
        if (c == '/') c = '\\';
    }
    return below;
}

bool Drives::changeDirectory(std::string_view name) {
    const auto target = resolve(name);
    if (!target || !target->exists || !isDirectory(target->path)) return false;
    if (target->drive != current_) {
        directory_[target->drive] = directoryBelowRoot(target->drive, target->path);
        return true;
    }
    if (chdir(target->path.c_str()) != 0) return false;
    movedTo(workingDirectory());
    return true;
}

}  // namespace host::posix
