/*
 * Prepares the Wine side of a test run: finds settings, converts paths and output, and lends the
 * prefix a test's drives. Settings are read from the environment at each call, with the build's
 * values as fallback, and DriveMapping takes its prefix the same way. A mapping must outlive the
 * program it serves, since its destructor puts the drive links back and lets go of the lock file
 * shared by runs on that prefix.
 */
#include "tests/support/wine_host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace kt::wine {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A setting from the environment, else as the build configured it.
std::string setting(const char* name, const char* configured) {
    std::string value = environment(name);
    // A variable that is set but empty counts as unset.
    if (value.empty()) value = configured;
    if (value.empty()) throw std::runtime_error(std::string(name) + " is not set for the Wine runs");
    return value;
}

#ifndef KODARIS_WINDOWS_BIN_DIR
#define KODARIS_WINDOWS_BIN_DIR ""
#endif
#ifndef KODARIS_WINE
#define KODARIS_WINE ""
#endif
#ifndef KODARIS_WINE_PREFIX
#define KODARIS_WINE_PREFIX ""
#endif

std::optional<std::string> linkTarget(const std::string& link) {
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    // No link there, or something that is not a link: both give nullopt.
    if (error) return std::nullopt;
    return target.string();
}

void makeLink(const std::string& target, const std::string& link) {
    std::error_code error;
    // create_symlink fails on a name that exists, so the old link goes first; only the second
    // call's error counts.
    fs::remove(link, error);
    fs::create_symlink(target, link, error);
    if (error) throw std::runtime_error("cannot link " + link + " to " + target + ": " + error.message());
}

}  // namespace

bool enabled() {
    return environment("KODARIS_TEST_HOST") == "wine";
}

std::string loader() {
    return setting("KODARIS_WINE", KODARIS_WINE);
}

std::string programDirectory() {
    return setting("KODARIS_WINDOWS_BIN_DIR", KODARIS_WINDOWS_BIN_DIR);
}

std::string prefix() {
    return setting("WINEPREFIX", KODARIS_WINE_PREFIX);
}

std::string windowsPath(const std::string& path) {
    std::string converted = path.starts_with('/') ? "Z:" + path : path;
    for (char& c : converted) {
        if (c == '/') c = '\\';
    }
    return converted;
}

std::string withLineFeeds(const std::string& output) {
    std::string text;
    text.reserve(output.size());
    for (std::size_t i = 0; i < output.size(); ++i) {
        // Drops just the CR directly before an LF: CR CR LF becomes CR LF, and a CR at the very
        // end stays.
        if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
        text.push_back(output[i]);
    }
    return text;
}

DriveMapping::DriveMapping(const std::optional<std::string>& drives) {
    const std::string root = wine::prefix();
    const std::string lockName = root + "/kodaris-drives.lock";
    lock_ = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock waits here: exclusive when drives are given, shared otherwise, so no run sees links
    // change under it.
    if (lock_ < 0 || flock(lock_, drives ? LOCK_EX : LOCK_SH) != 0) {
        throw std::runtime_error("cannot lock " + lockName);
    }
    if (!drives) return;
    std::string_view text = *drives;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view entry = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Skips malformed entries: "C=" is too short, "CD=/a" lacks the '=' in second place.
        if (entry.size() < 3 || entry[1] != '=' || !std::isalpha(static_cast<unsigned char>(entry[0]))) continue;
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(entry[0])));
        const std::string directory = fs::absolute(std::string(entry.substr(2))).lexically_normal().string();
        std::error_code error;
        if (letter == 'c' && fs::equivalent(directory, "/", error)) continue;
        const std::string link = root + "/dosdevices/" + letter + ":";
        // Recorded before the change, while the old target can still be read.
        replaced_.push_back({link, linkTarget(link)});
        makeLink(directory, link);
        if (letter == 'c') {
            const std::string windows = directory + "/windows";
            // symlink_status does not follow links, so even a dangling one counts as present and
            // is left alone.
            if (!fs::exists(fs::symlink_status(windows))) {
                makeLink(root + "/drive_c/windows", windows);
                added_.push_back(windows);
            }
        }
    }
}

DriveMapping::~DriveMapping() {
    std::error_code error;
    for (const std::string& link : added_) fs::remove(link, error);
    // Backwards, for a letter given twice: with C=/a;C=/b the second record holds /a, the first
    // the original, which must be restored last.
    for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) {
        fs::remove(it->link, error);
        if (it->previous) fs::create_symlink(*it->previous, it->link, error);
    }
    // Closing releases the lock, so it comes after the links are back.
    if (lock_ >= 0) close(lock_);
}

}  // namespace kt::wine
