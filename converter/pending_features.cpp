// Stand-ins for the parts of the converter that are not in this build yet:
// each ends the run plainly instead of converting wrongly.
#include "converter/file_sets.h"
#include "converter/run_exit.h"
#include "converter/source_detection.h"

namespace kodaris {

namespace {
[[noreturn]] void notAvailable() { throw RunExit{3}; }
}  // namespace

void buildWildcardList(host::Host&, std::string_view) { notAvailable(); }
void walkList(host::Host&, std::string_view, const std::function<FileOutcome(const std::string&)>&) {
    notAvailable();
}

}  // namespace kodaris
