// The two manual pages as they are installed: mandoc finds nothing to report
// in them, and every text that a program writes, as messages.h holds it, has
// its entry in the page's glossary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

// Both the headers and the pages are read from the source tree through this path, so the tests do
// not depend on the working directory.
const std::string SOURCE_DIR = KODARIS_SOURCE_DIR;

// The English texts (--help, --version and the built-in lines of --list)
// document themselves.
const std::set<std::string> UNDOCUMENTED = {"USAGE", "USAGE_TEXT", "VERSION", "BUILT_IN_STANDARDS_TEXT"};

struct Text {
    std::string name;  // the constant it belongs to
    std::string value;
};

// Decides which words may name a text: at least two characters, all capitals, digits or
// underscores. A single capital is thus passed over. KODARIS_VERSION is left out so that, standing
// between two literals, it does not take over the name of the literal after it.
bool isConstantName(const std::string& word) {
    if (word.size() < 2 || word == "KODARIS_VERSION") return false;
    for (char c : word) {
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

// Reads one escape of a C++ string literal at `at` (just past the backslash).
char readEscape(const std::string& source, std::size_t& at) {
    // On return `at` stands just past the whole escape, so the caller goes on with the next
    // character.
    const char kind = source[at++];
    switch (kind) {
        case 'n':
            return '\n';
        case 'b':
            return '\b';
        case 't':
            return '\t';
        case 'x': {
            // As in C++, a hex escape runs on for as long as hex digits follow, not just for two.
            std::size_t end = at;
            while (end < source.size() && std::isxdigit(static_cast<unsigned char>(source[end]))) ++end;
            const char byte = static_cast<char>(std::stoi(source.substr(at, end - at), nullptr, 16));
            at = end;
            return byte;
        }
        default:
            return kind;  // \\ \" \'
    }
}

// Every run of adjacent string literals in a header, outside comments, named
// by the last constant declared before it.
std::vector<Text> textsOf(const std::string& source) {
    std::vector<Text> texts;
    std::string name;
    std::string run;
    // Kept apart from `run`, so that an empty literal still counts as a text.
    bool inRun = false;
    const auto endRun = [&] {
        if (inRun) texts.push_back({name, run});
        run.clear();
        inRun = false;
    };
    for (std::size_t at = 0; at < source.size();) {
        const char c = source[at];
        if (source.compare(at, 2, "//") == 0) {
            at = source.find('\n', at);
            if (at == std::string::npos) break;
        } else if (c == '"') {
            // The literal is consumed whole here, so a // inside it is not taken for a comment.
            for (++at; at < source.size() && source[at] != '"';) {
                run += source[at] == '\\' ? readEscape(source, ++at) : source[at++];
            }
            ++at;
            inRun = true;
        } else if (c == '\'') {
            // The search for the closing quote starts past the character itself: at offset 2 for
            // 'x', and at offset 3 for an escaped quote, whose second quote is not the closing
            // one.
            at = source.find('\'', at + (source[at + 1] == '\\' ? 3 : 2)) + 1;
            endRun();
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = at;
            while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'))
                ++end;
            // The open run must end before `name` changes, or it would be filed under the constant
            // that follows it.
            endRun();
            const std::string word = source.substr(at, end - at);
            if (isConstantName(word)) name = word;
            at = end;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) endRun();
            ++at;
        }
    }
    endRun();
    return texts;
}

// Turns each run of blanks and control characters into one space and trims both ends. Messages and
// pages both go through it, so a text still matches where the page breaks its line: "a\n\n\tb "
// becomes "a b".
std::string collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c));
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The fixed parts of a message, between its %s and %d, as a reader sees them.
std::vector<std::string> fixedParts(const std::string& message) {
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < message.size(); ++i) {
        // One character after the % is taken as the whole conversion. A % that ends the message
        // stays as text.
        if (message[i] == '%' && i + 1 < message.size()) {
            const char kind = message[++i];
            if (kind == '%') {
                part += '%';
                continue;
            }
            parts.push_back(collapsed(part));
            part.clear();
            continue;
        }
        part += message[i];
    }
    parts.push_back(collapsed(part));
    // A message made only of placeholders and blanks, such as "%s\n", leaves no parts and so asks
    // nothing of the page.
    std::erase_if(parts, [](const std::string& p) { return p.empty(); });
    return parts;
}

// The text of a man(7) page, macros and font changes taken out, the escapes
// this project's pages use read as the characters they print.
std::string pageText(const std::string& page) {
    std::istringstream lines(page);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".\\\"") || line.starts_with("'\\\"")) continue;
        if (line.starts_with(".")) {
            const std::size_t blank = line.find(' ');
            // Only the arguments of a macro line are kept; a macro without any leaves an empty
            // line.
            line = blank == std::string::npos ? "" : line.substr(blank + 1);
            // Plain quotes only group arguments. They go before the escapes are read, so a quote
            // written as \(dq survives.
            std::erase(line, '"');
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                text += line[i];
                continue;
            }
            const char kind = line[++i];
            if (kind == 'f') {
                // Leaves `i` on the last character of the font name, which the loop then steps
                // over: \fB skips one character, \f(CW three.
                i += line[i + 1] == '(' ? 3 : 1;
            } else if (kind == '(' || kind == '[') {
                // \(xx or \[name]: the few glyphs a message can hold; letters
                // with diacritics are no part of any message.
                const std::size_t end = kind == '(' ? i + 3 : line.find(']', i);
                const std::string glyph = line.substr(i + 1, end - i - 1);
                static const std::vector<std::pair<std::string, std::string>> GLYPHS = {
                    {"aq", "'"}, {"dq", "\""}, {"ga", "`"}, {"ti", "~"}, {"ha", "^"}, {"rs", "\\"}};
                // A glyph outside the table adds nothing to the text.
                for (const auto& [named, printed] : GLYPHS)
                    if (glyph == named) text += printed;
                i = kind == '(' ? end - 1 : end;
            } else if (kind == 'e') {
                text += '\\';
            } else if (kind == '-' || kind == ' ') {
                text += kind;
            } else if (kind != '&' && kind != '%' && kind != 'c') {
                // The three kinds excluded above, \& \% and \c, print no character of their own.
                text += kind;
            }
        }
        text += '\n';
    }
    return collapsed(text);
}

// Looks for each fixed part separately and anywhere in the page, so neither the order of the parts
// nor the words standing for the placeholders matter. A missing part is reported and the search
// goes on.
void expectEveryMessageIn(const std::string& header, const std::string& page) {
    const std::vector<Text> texts = textsOf(kt::readFile(SOURCE_DIR + "/" + header));
    // A reader that found nothing would pass every page.
    ASSERT_GT(texts.size(), 30u) << header;
    const std::string documented = pageText(kt::readFile(SOURCE_DIR + "/" + page));
    for (const Text& text : texts) {
        if (UNDOCUMENTED.contains(text.name)) continue;
        for (const std::string& part : fixedParts(text.value)) {
            EXPECT_NE(documented.find(part), std::string::npos)
                << page << " has no entry for " << text.name << ": \"" << part << "\"";
        }
    }
}

// Takes the first executable match in PATH order and passes over empty entries. The result is
// empty when PATH is unset or nothing matches.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');) {
        const std::string candidate = directory + "/" + program;
        if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

void expectLintClean(const std::string& page) {
    const std::string mandoc = onPath("mandoc");
    // The skip returns from this helper only, so a test that calls it should have nothing left to
    // do afterwards.
    if (mandoc.empty()) GTEST_SKIP() << "mandoc is not installed";
    const kt::ProcessResult lint = kt::runProcess(mandoc, {"-T", "lint", SOURCE_DIR + "/" + page});
    EXPECT_EQ(lint.exitCode(), 0) << lint.output;
    // Checked besides the exit status, so that a remark fails the test even if mandoc exits with
    // 0.
    EXPECT_EQ(lint.output, "");
}

// Pins the readers to known results, since the glossary tests can be no better than what these
// readers extract.
TEST(ManualPages, TheReaderFindsTheMessagesOfBothHeaders) {
    const std::vector<Text> texts = textsOf(kt::readFile(SOURCE_DIR + "/converter/messages.h"));
    bool keyPrompt = false;
    bool helpLine = false;
    for (const Text& text : texts) {
        // An exact match shows that the literal was read to its end and filed under the right
        // constant.
        keyPrompt = keyPrompt || (text.name == "PRESS_ANY_KEY" && text.value == "Bilo koja tipka za nastavak:");
        helpLine = helpLine || (text.name == "HELP_LINES" && text.value.starts_with(" /GLUP"));
    }
    EXPECT_TRUE(keyPrompt);
    EXPECT_TRUE(helpLine);
    EXPECT_EQ(fixedParts("*** Datoteka %s nije nadjena! ***\n\n"),
              (std::vector<std::string>{"*** Datoteka", "nije nadjena! ***"}));
    // Goes through one macro line: .BI and the quotes are dropped, each \(aq becomes an
    // apostrophe, \e a backslash, and the doubled blanks around the name shrink to one.
    EXPECT_EQ(pageText(".BI \"*** Datoteka \" name \" nije \\(aqx\\(aq\\e! ***\"\n"),
              "*** Datoteka name nije 'x'\\! ***");
}

TEST(ManualPages, KodarisGlossaryHasEveryMessage) {
    expectEveryMessageIn("converter/messages.h", "converter/kodaris.1");
}

TEST(ManualPages, UgradikGlossaryHasEveryMessage) {
    expectEveryMessageIn("installer/messages.h", "installer/ugradik.1");
}

TEST(ManualPages, KodarisPageLintsClean) {
    expectLintClean("converter/kodaris.1");
}

TEST(ManualPages, UgradikPageLintsClean) {
    expectLintClean("installer/ugradik.1");
}

TEST(ManualPages, LibraryPageLintsClean) {
    expectLintClean("converter/libkodaris/libkodaris.3");
}

}  // namespace
