/*
 * Starts the program: hands its arguments and a system host to runKodaris, whose result becomes
 * the exit status.
 */
#include <string>
#include <vector>

#include "converter/run_driver.h"
#include "platform/host.h"
#include "platform/program_files.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = host::programArguments(argc, argv);
    const auto host = host::makeSystemHost();
    host->endsWithProgram();
    return kodaris::runKodaris(*host, arguments);
}
