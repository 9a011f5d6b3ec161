// Stand-ins for the parts of the converter that are not in this build yet:
// each ends the run plainly instead of converting wrongly.
#include "converter/croscii_context.h"
#include "converter/file_sets.h"
#include "converter/run_exit.h"
#include "converter/source_detection.h"
#include "converter/user_standard.h"

namespace kodaris {

namespace {
[[noreturn]] void notAvailable() { throw RunExit{3}; }
}  // namespace

LetterCode classifyCroscii(const BlockView&, std::ptrdiff_t, bool) { notAvailable(); }
std::string userStandardPath(std::string_view, char) { notAvailable(); }
LetterTable loadUserStandard(host::Host&, char, std::string_view, StandardRole) { notAvailable(); }
void buildWildcardList(host::Host&, std::string_view) { notAvailable(); }
void walkList(host::Host&, std::string_view, const std::function<FileOutcome(const std::string&)>&) {
    notAvailable();
}

}  // namespace kodaris
