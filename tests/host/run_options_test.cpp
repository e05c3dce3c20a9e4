// The tables of --help that the desktop programs build from the host's tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/run_options.h"

namespace glasspane::host {
namespace {

TEST(HelpRow, PutsTheWordsAfterTheNameAndWrapsThemUnderOneAnother) {
    const std::string word9 = "abcdefgh,";  // 7 of them and their spaces end at column 88
    std::string seven;
    for (int i = 0; i < 7; ++i) seven += (i ? " " : "") + word9;
    const struct {
        const char* what;
        std::string name;
        std::string words;
        std::string row;
    } cases[] = {
        {"short", "F2", "the next look", "  F2               the next look\n"},
        {"a name that fills its columns", "Alt+Enter, F11", "switch", "  Alt+Enter, F11   switch\n"},
        {"a name wider than its columns", "a-very-long-name-x", "words", "  a-very-long-name-x words\n"},
        {"up to the 90th column", "x", seven + " a", "  x                " + seven + " a\n"},
        {"past it", "x", seven + " ab", "  x                " + seven + "\n                   ab\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(helpRow(c.name, c.words), c.row) << c.what;
}

// Each look is listed with all of its words, and no line passes the footers' 90 columns.
TEST(LooksHelp, ListsEveryLookWithItsWords) {
    std::istringstream text(looksHelp());
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line, "Looks:");
    std::string joined;
    while (std::getline(text, line)) {
        EXPECT_LE(line.size(), 90u) << line;
        if (line.rfind(std::string(19, ' '), 0) == 0) joined += " " + line.substr(19);
        else joined += (joined.empty() ? "" : "\n") + line;
    }
    std::string expected;
    for (const Look& look : looks()) {
        std::string row = "  " + std::string(look.name);
        row.resize(19, ' ');
        expected += (expected.empty() ? "" : "\n") + row + std::string(look.help);
    }
    EXPECT_EQ(joined, expected);
}

}  // namespace
}  // namespace glasspane::host
