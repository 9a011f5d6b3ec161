/*
 * Converts names between OEM code page bytes and UTF-16, calling the Win32 conversion twice: once
 * to size the buffer, once to fill it. toWide and toOem give nothing rather than a changed name.
 * The narrowing functions share narrow, which reports through lossless whether a character was
 * replaced. oemName and oemPath try the exact name, then the short one, and only then accept
 * replacements.
 */
#include "platform/windows/wide_names.h"

#include <climits>

#include "platform/windows/paths.h"
#include "platform/windows/win32.h"

namespace host::windows {

namespace {

// Characters without an OEM byte become `fallback` (when given); `lossless`
// says whether every character had one.
std::string narrow(std::wstring_view wide, const char* fallback, bool& lossless) {
    lossless = true;
    if (wide.empty()) return {};
    // The API takes and returns int; a quarter of INT_MAX leaves room for four bytes per UTF-16
    // unit.
    if (wide.size() > INT_MAX / 4) {
        lossless = false;
        return {};
    }
    const int length = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, fallback, &usedDefault);
    if (size <= 0) {
        lossless = false;
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), length, bytes.data(), size, fallback,
                        &usedDefault);
    // With a null fallback the system's default character goes in and still sets the flag, which
    // is how toOem notices a loss.
    lossless = !usedDefault;
    return bytes;
}

}  // namespace

std::optional<std::wstring> toWide(std::string_view oem) {
    if (oem.find('\0') != std::string_view::npos || oem.size() > INT_MAX / 2) return std::nullopt;
    // The API fails on length zero, which would turn an empty name into no name.
    if (oem.empty()) return std::wstring();
    const int length = static_cast<int>(oem.size());
    const int size = MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, oem.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, oem.data(), length, wide.data(), size);
    return wide;
}

std::optional<std::string> toOem(std::wstring_view wide) {
    bool lossless = false;
    std::string bytes = narrow(wide, nullptr, lossless);
    if (!lossless) return std::nullopt;
    return bytes;
}

std::string oemName(std::wstring_view wide, std::wstring_view alternate) {
    if (auto bytes = toOem(wide)) return *bytes;
    if (!alternate.empty()) {
        if (auto bytes = toOem(alternate)) return *bytes;
    }
    bool lossless = false;
    return narrow(wide, "|", lossless);
}

std::string oemPath(const std::wstring& path) {
    if (auto bytes = toOem(path)) return *bytes;
    // The short path is looked up only after the exact conversion failed; a missing one becomes
    // empty, which oemName skips.
    return oemName(path, shortPathName(path).value_or(std::wstring()));
}

}  // namespace host::windows
