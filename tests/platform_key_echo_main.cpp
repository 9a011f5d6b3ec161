// Reads keys through the host and prints each code as <n>, for the terminal
// tests. "poll" as the argument waits with the key test before each read.
// Ends with exit code 3 after the key q, with 0 at the end of input.
#include <unistd.h>

#include <string>

#include "platform/host.h"

int main(int argc, char** argv) {
    auto host = host::makeSystemHost();
    bool poll = argc > 1 && std::string(argv[1]) == "poll";
    host->write("ready\n");
    for (;;) {
        // Bounded, so that an input that never sends cannot keep it here.
        for (int i = 0; poll && i < 3000 && !host->keyWaiting(); ++i) usleep(10000);
        int key = host->readKey();
        if (key == host::NO_KEY) {
            host->write("<end>\n");
            return 0;
        }
        host->write("<" + std::to_string(key) + ">");
        if (key == 'q') {
            host->write("<quit>\n");
            return 3;
        }
    }
}
