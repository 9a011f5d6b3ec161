// ugradik: hooks the kodaris converter into the SLMR, OLX and BlueWave mail
// readers, and takes it out again.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "installer/installer_exit.h"
#include "installer/menus.h"
#include "installer/messages_english.h"
#include "platform/program_files.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = host::programArguments(argc, argv);
    int code = 1;
    {
        // The host puts the terminal back as it was when it goes, so it must
        // go before the program ends, whatever ended the run.
        std::unique_ptr<host::Host> host = host::makeSystemHost();
        try {
            code = ugradik::runInstaller(*host, arguments);
        } catch (const std::exception& error) {
            host->write(ugradik::text(*host, ugradik::msg::UNEXPECTED_BEFORE));
            host->write(error.what());
            host->write(ugradik::text(*host, ugradik::msg::UNEXPECTED_AFTER));
        }
    }
    return code;
}
