// The Windows programs under Wine, for the real-binary tests: where Wine and
// the programs are, paths as the programs see them, and the drives of a
// test's KODARIS_DRIVES laid out as Wine's drives for the time of one run.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kt::wine {

// KODARIS_TEST_HOST=wine. The settings below come from the environment
// variables of their names, else from the build (tests/wine_tests.cmake).
bool enabled();
// KODARIS_WINE: the Wine loader.
std::string loader();
// KODARIS_WINDOWS_BIN_DIR: the folder of the Windows programs.
std::string programDirectory();
// WINEPREFIX (KODARIS_WINE_PREFIX in the build).
std::string prefix();

// Wine's drive Z: is the root "/": /tmp/a is Z:\tmp\a. A relative path only
// changes its separators.
std::string windowsPath(const std::string& path);

// The output of a Windows program with every CR LF turned back into LF. The
// programs' console writes each LF as CR LF, so this gives back exactly what
// they wrote, a CR of their own included.
std::string withLineFeeds(const std::string& output);

// The drives of a KODARIS_DRIVES value (`C=/a;D=/b`) as links in the
// prefix's dosdevices folder, put back as they were when the object goes.
// Runs that map drives take turns; runs that do not may share the time with
// each other. Wine keeps its own system files on C:, so a C: mapped to a
// test's folder gets a link to them, C:\WINDOWS, for the run; a C: mapped to
// "/" stays Wine's own, "/" being Z: already.
class DriveMapping {
public:
    explicit DriveMapping(const std::optional<std::string>& drives);
    ~DriveMapping();
    DriveMapping(const DriveMapping&) = delete;
    DriveMapping& operator=(const DriveMapping&) = delete;

private:
    struct Replaced {
        std::string link;
        std::optional<std::string> previous;
    };
    int lock_ = -1;
    std::vector<Replaced> replaced_;
    std::vector<std::string> added_;
};

}  // namespace kt::wine
