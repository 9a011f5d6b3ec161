#include "platform/windows/drives.h"

#include <optional>

#include "platform/dos_names.h"
#include "platform/windows/paths.h"
#include "platform/windows/wide_names.h"
#include "platform/windows/win32.h"

namespace host::windows {

namespace {

constexpr int DRIVE_COUNT = 26;
// A network path counts as being on C:.
constexpr int NETWORK_DRIVE = 2;

std::wstring driveName(int drive) {
    return {static_cast<wchar_t>(L'A' + drive), L':'};
}

bool isDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool driveExists(int drive) {
    return drive >= 0 && drive < DRIVE_COUNT && isDirectory(driveName(drive) + L"\\");
}

// The directory Windows keeps for a drive that is not current; its root
// when none was kept.
std::wstring keptDirectory(int drive) {
    return fullPathName(driveName(drive)).value_or(driveName(drive) + L"\\");
}

void keepDirectory(const std::wstring& fullPath) {
    const std::optional<int> drive = driveOfPath(fullPath);
    if (!drive) return;
    const std::wstring variable = L"=" + driveName(*drive);
    SetEnvironmentVariableW(variable.c_str(), withoutTrailingSeparator(fullPath).c_str());
}

// The full path of a drive's current directory.
std::optional<std::wstring> directoryOf(int drive) {
    const std::wstring cwd = workingDirectory();
    if (driveOfPath(cwd) == drive) return cwd;
    if (!driveExists(drive)) return std::nullopt;
    return keptDirectory(drive);
}

}  // namespace

int currentDrive() {
    return driveOfPath(workingDirectory()).value_or(NETWORK_DRIVE);
}

void setCurrentDrive(int drive) {
    const std::wstring cwd = workingDirectory();
    if (driveOfPath(cwd) == drive || !driveExists(drive)) return;
    const std::wstring target = keptDirectory(drive);
    keepDirectory(cwd);
    if (SetCurrentDirectoryW(target.c_str())) return;
    // Its directory went away meanwhile: DOS would be at its root.
    const std::wstring root = driveName(drive) + L"\\";
    if (SetCurrentDirectoryW(root.c_str())) keepDirectory(root);
}

std::string currentDirectory(int drive) {
    const std::optional<std::wstring> full = directoryOf(drive);
    if (!full || full->size() <= 3 || !driveOfPath(*full)) return {};
    std::string path = oemPath(withoutTrailingSeparator(*full));
    // The drive and its backslash are ASCII in every form of the path.
    return path.size() > 3 ? path.substr(3) : std::string();
}

bool changeDirectory(std::string_view name) {
    const std::optional<std::wstring> wide = toWide(name);
    if (!wide || wide->empty() || !isDirectory(*wide)) return false;
    const std::optional<int> drive = dos::driveOf(name);
    if (drive && driveOfPath(workingDirectory()) != drive) {
        const std::optional<std::wstring> full = fullPathName(*wide);
        if (!full) return false;
        keepDirectory(*full);
        return true;
    }
    return SetCurrentDirectoryW(wide->c_str()) != 0;
}

}  // namespace host::windows
