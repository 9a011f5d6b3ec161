#include "platform/windows/paths.h"

#include "platform/windows/win32.h"

namespace host::windows {

namespace {

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// `fill(buffer, size)` returns the length written (without the final zero)
// when it fits, the size needed (with it) when not, and 0 on a failure.
template <typename Fill>
std::optional<std::wstring> filled(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::nullopt;
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(static_cast<std::size_t>(n) + 1);
    }
    return std::nullopt;
}

}  // namespace

std::wstring workingDirectory() {
    return filled([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); }).value_or(L"");
}

std::optional<std::wstring> fullPathName(const std::wstring& name) {
    if (name.empty()) return std::nullopt;
    return filled([&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(name.c_str(), size, buffer, nullptr); });
}

std::optional<std::wstring> shortPathName(const std::wstring& path) {
    return filled([&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(path.c_str(), buffer, size); });
}

std::wstring moduleFileName() {
    // GetModuleFileNameW cuts the name off to the buffer rather than telling
    // the size it needs, so the buffer grows until the name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

std::optional<int> driveOfPath(std::wstring_view path) {
    if (path.size() < 2 || path[1] != L':') return std::nullopt;
    const wchar_t letter = path[0];
    if (letter >= L'a' && letter <= L'z') return letter - L'a';
    if (letter >= L'A' && letter <= L'Z') return letter - L'A';
    return std::nullopt;
}

bool isRoot(std::wstring_view fullPath) {
    if (driveOfPath(fullPath)) return fullPath.size() == 2 || (fullPath.size() == 3 && isSeparator(fullPath[2]));
    if (fullPath.size() < 3 || !isSeparator(fullPath[0]) || !isSeparator(fullPath[1])) return false;
    // \\server\share, with or without the separator after it.
    std::size_t parts = 0;
    std::size_t i = 2;
    while (i < fullPath.size()) {
        std::size_t end = i;
        while (end < fullPath.size() && !isSeparator(fullPath[end])) ++end;
        if (end > i) ++parts;
        i = end + 1;
    }
    return parts <= 2;
}

std::wstring withoutTrailingSeparator(std::wstring path) {
    while (path.size() > 1 && isSeparator(path.back()) && !(path.size() == 3 && driveOfPath(path))) path.pop_back();
    return path;
}

}  // namespace host::windows
