// The programs as a package installs them: `cmake --install` into a prefix of
// its own, stripped, with compressed manual pages and the bash completion;
// then the installed programs run from there, a user table taken from the
// user's config folder since the program's own folder is no place for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

TEST(Install, ProgramsAndManualPagesGoUnderThePrefixAndRun) {
    kt::TempDir prefix;
    const kt::ProcessResult install =
        kt::runProcess(KODARIS_CMAKE_COMMAND, {"--install", KODARIS_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode(), 0) << install.output;
    for (const char* file : {"bin/kodaris", "bin/ugradik", "share/man/man1/kodaris.1.gz", "share/man/man1/ugradik.1.gz",
                             "share/bash-completion/completions/kodaris"})
        EXPECT_TRUE(std::filesystem::exists(prefix.file(file))) << file;
    // What only a Debian package needs stays out of a plain install.
    for (const char* file : {"share/doc", "share/lintian"})
        EXPECT_FALSE(std::filesystem::exists(prefix.file(file))) << file;
    // Installed stripped: no symbol table left.
    for (const char* program : {"bin/kodaris", "bin/ugradik"}) {
        const kt::ProcessResult sections = kt::runProcess(KODARIS_READELF, {"-S", "-W", prefix.file(program)});
        ASSERT_EQ(sections.exitCode(), 0) << sections.output;
        EXPECT_NE(sections.output.find(".text"), std::string::npos) << program;
        EXPECT_EQ(sections.output.find(".symtab"), std::string::npos) << program;
    }

    EXPECT_EQ(kt::runProcess(prefix.file("bin/kodaris"), {"--version"}).output, "kodaris 2.5\n");
    EXPECT_EQ(kt::runProcess(prefix.file("bin/ugradik"), {"--version"}).output, "ugradik 2.5\n");

    kt::TempDir work;
    std::filesystem::create_directories(work.file("config/kodaris"));
    work.write("config/kodaris/x.std", "# a table of my own\nABCDEFGHIJ\n");
    work.write("in.txt", "Ma\x9Fka\n");
    kt::ProcessOptions options;
    options.workDir = work.path();
    options.env = {{"XDG_CONFIG_HOME", work.file("config")}};
    const kt::ProcessResult run =
        kt::runProcess(prefix.file("bin/kodaris"), {"lx", "--batch", "in.txt", "out.txt"}, options);
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    EXPECT_EQ(work.read("out.txt"), "MaAka\n");
    EXPECT_NE(kt::runProcess(prefix.file("bin/kodaris"), {"--list"}, options)
                  .output.find("x  user-defined: " + work.file("config/kodaris/x.std")),
              std::string::npos);
}

}  // namespace
