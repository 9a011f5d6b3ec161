// Stand-ins for the four mail-reader flows until their file work is in place:
// each asks what the real flow asks, then says plainly that nothing was done.
// No file is changed.
#include <string_view>

#include "installer/installer.h"

namespace ugradik {
namespace {

constexpr std::string_view PROMPT_SLMR_OLX = "U kojem direktoriju se nalazi SLMR/OLX? (ESC za prekid)";
constexpr std::string_view PROMPT_BLUEWAVE = "U kojem direktoriju se nalazi BlueWave? (ESC za prekid)";
constexpr std::string_view PROMPT_BW = "U kojem direktoriju se nalazi BW? (ESC za prekid)";
constexpr std::string_view DEFAULT_SLMR_OLX = "C:\\OLX";
constexpr std::string_view DEFAULT_BLUEWAVE = "C:\\BW";
constexpr std::string_view NOT_AVAILABLE = "Ovaj postupak jos nije dostupan; nijedna datoteka nije promijenjena.";

FlowEnd askOnly(host::Host& host, std::optional<MailReader> standardFor, std::string_view prompt,
                std::string_view defaultText, std::string_view configA, std::string_view configB) {
    if (standardFor) {
        if (!chooseStandard(host, *standardFor)) return FlowEnd::BACK_TO_MENU;
    } else {
        // The removals start on a clear screen, as the standard menu does.
        host.clearScreen();
    }
    if (!promptDirectory(host, prompt, defaultText, configA, configB)) return FlowEnd::RETURNED;
    host.write(NOT_AVAILABLE);
    host.write('\n');
    return FlowEnd::RETURNED;
}

}  // namespace

FlowEnd installSlmrOlx(host::Host& host, const InstallerContext&) {
    return askOnly(host, MailReader::SLMR_OLX, PROMPT_SLMR_OLX, DEFAULT_SLMR_OLX, "CONFIG.OLX", "CONFIG.MR");
}

FlowEnd removeSlmrOlx(host::Host& host, const InstallerContext&) {
    return askOnly(host, std::nullopt, PROMPT_SLMR_OLX, DEFAULT_SLMR_OLX, "CONFIG.OLX", "CONFIG.MR");
}

FlowEnd installBlueWave(host::Host& host, const InstallerContext&) {
    return askOnly(host, MailReader::BLUEWAVE, PROMPT_BLUEWAVE, DEFAULT_BLUEWAVE, "BWAVEDOS.CFG", "BWAVE200.CFG");
}

FlowEnd removeBlueWave(host::Host& host, const InstallerContext&) {
    return askOnly(host, std::nullopt, PROMPT_BW, DEFAULT_BLUEWAVE, "BWAVEDOS.CFG", "BWAVE200.CFG");
}

}  // namespace ugradik
