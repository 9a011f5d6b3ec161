// The real kodaris binary showing its help: ten seconds of pauses, so it runs
// apart from the quick tests (the pauses themselves are checked in process
// with a scripted clock).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

TEST(KodarisHelpCli, HelpEndsWithCodeThree) {
    kt::TempDir dir;
    kt::RunOptions options;
    options.workDir = dir.path();
    options.input = "x";
    const kt::RunResult run = kt::runProgram(kt::programPath("kodaris"), {"/?"}, options);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.output.find(" /ESC       onemogucuje prekid konverzije pritiskom na tipku ESC\n") !=
                std::string::npos);
    EXPECT_EQ(run.output.substr(run.output.size() - kt::KEY_PROMPT.size()), kt::KEY_PROMPT);
}

}  // namespace
