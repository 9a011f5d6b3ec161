#include <string>
#include <vector>

#include "converter/run_driver.h"
#include "platform/host.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto host = host::makeSystemHost();
    return kodaris::runKodaris(*host, arguments);
}
