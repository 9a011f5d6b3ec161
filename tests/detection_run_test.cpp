// Runs with a one-letter matrix: the source standard detected per file, and
// what happens when it cannot be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/block_view.h"
#include "converter/run_driver.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"

namespace {

using kodaris::INPUT_BLOCK_SIZE;

// Names and drives play no part here, so the files are held in memory.
class DetectionRun : public ::testing::Test {
protected:
    std::unique_ptr<kt::ScriptedHost> scripted = kt::ScriptedHost::inMemory();
    kt::ScriptedHost& host = *scripted;
    kt::MemoryFiles& files = host.memory();

    int run(const std::vector<std::string>& arguments) {
        host.output.clear();
        return kodaris::runKodaris(host, arguments);
    }
    bool said(const std::string& text) const { return host.output.find(text) != std::string::npos; }
    std::string read(const std::string& name) const { return files.bytes(name).value_or("<none>"); }
};

TEST_F(DetectionRun, ReportsTheDetectedStandard) {
    struct Case {
        std::string matrix;
        std::string text;
        std::string report;
        std::string converted;
    };
    const Case cases[] = {
        {"a", "\xD1uro \x9F", "Konverzija iz Latin 2 standarda u ASCII\n", "Djuro c"},
        {"L", "\x81 \x9E", "Konverzija iz D-standarda u Latin 2\n", "\x9F \x9E"},
        {"l", "x\x9Ey", "Konverzija iz Win 3.1 EE standarda u Latin 2\n", "x\xA7y"},
        {"c", "x\xA9y", "Konverzija iz ISO 8859-2 standarda u CROSCII\n", "x[y"},
        {"a", "Ma~ka", "Konverzija iz CROSCII standarda u ASCII\n", "Macka"},
        // A sign whose byte is a letter elsewhere, then text that says otherwise.
        {"a",
         "3\x9E"
         "5 \x9F\xE7\xA7",
         "Konverzija iz Latin 2 standarda u ASCII\n",
         "3\x9E"
         "5 csz"},
        {"l", "\x9F",
         "Konverzija iz Latin 2 standarda u Latin 2\n"
         "* Koji je smisao konverzije iz i u isti standard? *\n",
         "\x9F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix + " " + c.text);
        files.put("x.txt", c.text);
        EXPECT_EQ(run({c.matrix, "/DA!", "x.txt"}), 0) << host.output;
        EXPECT_TRUE(said("x.txt => x.txt\nAutodetekcija standarda...\n" + c.report + "\b\b\b\b0%")) << host.output;
        EXPECT_EQ(read("x.txt"), c.converted);
    }
}

TEST_F(DetectionRun, UndetectedFileIsLeftAlone) {
    const std::string failure =
        "Autodetekcija standarda...\n"
        "*** Nemoguce detektirati standard u kojem je datoteka napisana! ***\n"
        "*** Specificirajte tocan standard! ***\n\n" +
        kt::KEY_PROMPT;
    files.put("plain.txt", "nothing Croatian here {} @ []\r\n");
    EXPECT_EQ(run({"a", "/DA!", "plain.txt"}), 6);
    EXPECT_TRUE(said("plain.txt => plain.txt\n" + failure)) << host.output;
    EXPECT_EQ(read("plain.txt"), "nothing Croatian here {} @ []\r\n");
    EXPECT_EQ(files.names(), std::vector<std::string>{"plain.txt"});

    // In two-name mode the output, already created, goes again.
    files.put("odd.txt", "\x86\x86");
    EXPECT_EQ(run({"a", "/DA!", "odd.txt", "out.txt"}), 6);
    EXPECT_TRUE(said("odd.txt => out.txt\n" + failure));
    EXPECT_FALSE(files.bytes("out.txt"));
}

// A text with no byte above 0x7F and no CROSCII letter is plain ASCII: every
// standard writes it alike, so it is converted by being copied as it is.
TEST_F(DetectionRun, PlainAsciiIsCopiedUnchangedInEveryMode) {
    const std::string plain = "Plain text, a@b.hr, C:\\DOS\\, $off$ and :-}\r\n";
    const std::string converted =
        "Autodetekcija standarda...\nKonverzija iz ASCII standarda u UTF-8\n\nBroj promjena: 0\n\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string said;
        std::string file;  // holding the text afterwards
    };
    const Case cases[] = {
        {"in place", {"u", "/DA!", "plain.txt"}, "plain.txt => plain.txt\n" + converted, "plain.txt"},
        {"two names", {"u", "plain.txt", "out.txt"}, "plain.txt => out.txt\n" + converted, "out.txt"},
        {"set", {"u", "/DA!", "*.txt"}, "Sve specificirane datoteke uspjesno konvertirane.\n", "plain.txt"},
        {"list", {"u", "/DA!", "!list.lst"}, "PLAIN.TXT => PLAIN.TXT\n" + converted, "plain.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.put("plain.txt", plain);
        files.put("list.lst", "PLAIN.TXT\r\n");
        EXPECT_EQ(run(c.arguments), 0) << host.output;
        EXPECT_TRUE(said(c.said)) << host.output;
        EXPECT_EQ(read(c.file), plain);
        EXPECT_EQ(read("plain.txt"), plain);
    }

    // An empty file holds nothing any standard writes differently either.
    files.put("empty.txt", "");
    EXPECT_EQ(run({"l", "/DA!", "empty.txt", "copy.txt"}), 0) << host.output;
    EXPECT_EQ(read("copy.txt"), "");

    // ASCII named as the source is still refused.
    EXPECT_EQ(run({"au", "plain.txt"}), 4);
}

TEST_F(DetectionRun, LateDecisionConvertsTheWholeFileFromItsStart) {
    // 0x86 is ć in Latin 2 and in the D-standard, so it decides nothing.
    std::string text = "\x86" + std::string(2 * INPUT_BLOCK_SIZE, 'x') + "\x9F";
    files.put("late.txt", text);
    EXPECT_EQ(run({"a", "/DA!", "late.txt", "out.txt"}), 0);
    EXPECT_TRUE(said("Konverzija iz Latin 2 standarda u ASCII\n\b\b\b\b0%\b\b\b\b49%\b\b\b\b99%\b\b\b\b100%"))
        << host.output;
    EXPECT_EQ(read("out.txt"), "c" + std::string(2 * INPUT_BLOCK_SIZE, 'x') + "c");
}

TEST_F(DetectionRun, ReadErrorsEndTheRunAndLeaveTheInput) {
    const std::string text(3 * INPUT_BLOCK_SIZE, 'x');
    files.put("bad.txt", text);
    files.failReadsAfter("bad.txt", INPUT_BLOCK_SIZE);
    EXPECT_EQ(run({"a", "/DA!", "bad.txt"}), 13);
    EXPECT_TRUE(said("Autodetekcija standarda...\n\n*** Greska pri citanju datoteke!!! ***\n\n" + kt::KEY_PROMPT));
    EXPECT_EQ(read("bad.txt"), text);
    EXPECT_EQ(files.names(), std::vector<std::string>{"bad.txt"});

    // The same during the conversion itself, after the first block was written.
    EXPECT_EQ(run({"la", "/DA!", "bad.txt"}), 13);
    EXPECT_TRUE(said("\b\b\b\b0%\b\b\b\b33%\n*** Greska pri citanju datoteke!!! ***\n\n" + kt::KEY_PROMPT))
        << host.output;
    EXPECT_EQ(read("bad.txt"), text);
    EXPECT_EQ(files.names(), std::vector<std::string>{"bad.txt"});
}

TEST_F(DetectionRun, MixedSourceIsNeverDetected) {
    files.put("m.txt",
              "{uma \xE7"
              "ume");
    EXPECT_EQ(run({"c", "/BBS", "/DA!", "m.txt"}), 0);
    EXPECT_FALSE(said("Autodetekcija"));
    EXPECT_TRUE(said("Konverzija iz Latin 2 u CROSCII\n"));
    EXPECT_EQ(read("m.txt"), "{uma {ume");
}

// A file detection read whole is converted from the bytes it read, one it
// read in part from its start again: the same output and screen either way
// as with the source given, at the edges of a piece.
TEST_F(DetectionRun, FilesAroundAPieceConvertAsWithTheSourceGiven) {
    const std::size_t piece = kodaris::INPUT_PIECE_SIZE;
    std::string prose;
    while (prose.size() < piece + 2 * INPUT_BLOCK_SIZE)
        prose +=
            "Dobar dan, \x9F"
            "ovje\xE7"
            "e, \xA7"
            "ena i dje\x9F"
            "a.\r\n";
    const std::string report = "Konverzija iz Latin 2 standarda u Win 3.1 EE";
    for (std::size_t size : {piece - 1, piece, piece + 1, piece + INPUT_BLOCK_SIZE}) {
        for (bool decidedLate : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (decidedLate ? ", decided by its last byte" : ""));
            std::string text = decidedLate ? std::string(size - 1, 'a') + "\x9F" : prose.substr(0, size);
            files.put("given.txt", text);
            ASSERT_EQ(run({"lw", "/DA!", "given.txt", "given.out"}), 0) << host.output;
            const std::string given = host.output;
            files.put("found.txt", text);
            ASSERT_EQ(run({"w", "/DA!", "found.txt", "found.out"}), 0) << host.output;
            EXPECT_EQ(read("found.out"), read("given.out"));
            const std::size_t shown = given.find(report);
            ASSERT_NE(shown, std::string::npos) << given;
            EXPECT_TRUE(said(given.substr(shown))) << host.output;
        }
    }
    // Plain ASCII is copied from the bytes detection read, whole or not.
    for (std::size_t size : {piece - 1, piece, piece + 1}) {
        std::string plain;
        for (int line = 0; plain.size() < size; ++line) plain += "Redak " + std::to_string(line) + ".\r\n";
        plain.resize(size);
        files.put("plain.txt", plain);
        EXPECT_EQ(run({"l", "/DA!", "plain.txt", "plain.out"}), 0) << host.output;
        EXPECT_EQ(read("plain.out"), plain) << size;
    }
}

}  // namespace

// A file decided late is read once: the pieces at its start that hold
// nothing any standard writes differently go to the output while detection
// reads them. What the output and the screen show is still what a run with
// the source given shows, with markers, ESC and a full disk among them.
class LateDecisionRun : public DetectionRun {
protected:
    static constexpr std::size_t PIECE = kodaris::INPUT_PIECE_SIZE;

    // `pieces` whole pieces of prose with no letter, no candidate and no '$'.
    static std::string quiet(std::size_t pieces) {
        std::string text;
        for (int line = 0; text.size() < pieces * PIECE; ++line)
            text += "Redak " + std::to_string(line) + ", bez ijednog slova (ni znaka).\r\n";
        text.resize(pieces * PIECE);
        return text;
    }

    // The screen from the conversion's report on, and the output file (or
    // "<none>"), of one run of `matrix` over `text`; ESC is seen after
    // `keysUnseenFor` looks for a key, never when that is negative.
    struct Seen {
        int code;
        std::string screen;
        std::string output;
    };
    Seen runOver(const std::string& matrix, const std::string& text, int keysUnseenFor = -1) {
        files.put("in.txt", text);
        files.remove("out.txt");
        host.keys.clear();
        if (keysUnseenFor >= 0) host.keys.push_back(0x1B);
        host.keysUnseenFor = keysUnseenFor;
        const int code = run({matrix, "/DA!", "in.txt", "out.txt"});
        const std::size_t report = host.output.find("Konverzija iz");
        return {code, report == std::string::npos ? host.output : host.output.substr(report), read("out.txt")};
    }
    // The exit code both runs ended with.
    int expectAsGiven(const std::string& given, const std::string& detected, const std::string& text,
                      int keysUnseenFor = -1) {
        const Seen expected = runOver(given, text, keysUnseenFor);
        const Seen seen = runOver(detected, text, keysUnseenFor);
        EXPECT_EQ(seen.code, expected.code);
        EXPECT_EQ(seen.screen, expected.screen);
        EXPECT_TRUE(seen.output == expected.output) << "the outputs differ";
        EXPECT_TRUE(read("in.txt") == text) << "the input changed";
        return expected.code;
    }
};

TEST_F(LateDecisionRun, ConvertsAsWithTheSourceGiven) {
    const std::string letters =
        "\x9F"
        "ovje\xE7"
        "e $off$\x9F$on$ \xA7"
        "ena\r\n";
    const struct {
        const char* name;
        const char* given;
        const char* detected;
        std::string text;
        int code = 0;
    } cases[] = {
        {"decided_by_the_last_byte", "lw", "w", quiet(3) + "\x9F"},
        {"decided_by_the_first_byte_of_a_piece", "lw", "w", quiet(2) + letters + quiet(1)},
        // A marker's '$' ends what detection writes: conversion is off from
        // the second piece on, up to the letters of the third.
        {"markers_before_the_decision", "lw", "w", quiet(1) + "$off$" + quiet(1) + "\x9F$on$\xE7" + letters},
        // A byte-order mark after the file's start is a character like any
        // other, and Latin 2 has none.
        {"from_utf8_with_a_mark_inside", "ul", "l",
         quiet(2) + "\xEF\xBB\xBF"
                    "\xC4\x8D",
         17},
        {"croscii_decided_late", "cl", "l", quiet(2) + " na{a ku}a\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expectAsGiven(c.given, c.detected, c.text), c.code);
    }
}

TEST_F(LateDecisionRun, PlainAndUndecidedFilesOfManyPieces) {
    // Plain ASCII is copied; the last piece was never written by detection.
    for (const std::string& text : {quiet(3), quiet(3) + "x"}) {
        files.put("plain.txt", text);
        EXPECT_EQ(run({"l", "/DA!", "plain.txt", "plain.out"}), 0) << host.output;
        EXPECT_TRUE(read("plain.out") == text);
        EXPECT_EQ(run({"l", "/DA!", "plain.txt"}), 0) << host.output;
        EXPECT_TRUE(read("plain.txt") == text);
    }
    // Undecided: nothing is left of what detection wrote.
    files.put("open.txt", quiet(2) + "\x86");
    EXPECT_EQ(run({"w", "/DA!", "open.txt", "open.out"}), 6) << host.output;
    EXPECT_EQ(read("open.out"), "<none>");
    // In place, decided late.
    const std::string late = quiet(2) + "\x9F";
    files.put("late.txt", late);
    EXPECT_EQ(run({"w", "/DA!", "late.txt"}), 0) << host.output;
    EXPECT_TRUE(read("late.txt") == quiet(2) + "\xE8");
}

TEST_F(LateDecisionRun, EscapeAndAFullDiskStopWhereTheyWouldWithTheSourceGiven) {
    const std::string text = quiet(3) + "\x9F" + quiet(1);
    // ESC seen at the first block, inside the first piece, in the second and
    // in the third, past what detection wrote.
    for (int looks : {0, 3, 9, 25}) {
        SCOPED_TRACE("ESC after " + std::to_string(looks) + " blocks");
        EXPECT_EQ(expectAsGiven("lw", "w", text, looks), 1);
    }
    // The disk full at the start, inside a piece, at a piece's end and past
    // what detection wrote.
    for (std::size_t room : {std::size_t{0}, PIECE - 1, PIECE, 2 * PIECE + 5, 3 * PIECE + 10}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        files.limitReplacements(room);
        EXPECT_EQ(expectAsGiven("lw", "w", text), 14);
        files.limitReplacements(SIZE_MAX);
    }
    // Room made while detection read on: the conversion writes from where
    // the written pieces end, and the output is whole.
    files.limitReplacements(PIECE + PIECE / 2, true);
    const Seen given = runOver("lw", text);
    files.limitReplacements(SIZE_MAX);
    const Seen whole = runOver("lw", text);
    EXPECT_EQ(given.code, 14);
    files.limitReplacements(PIECE + PIECE / 2, true);
    const Seen found = runOver("w", text);
    files.limitReplacements(SIZE_MAX);
    EXPECT_EQ(found.code, 0) << found.screen;
    EXPECT_TRUE(found.output == whole.output) << "the outputs differ";
}
