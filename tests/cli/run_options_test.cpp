// The tables of --help that the desktop programs build from the host's tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/run_options.h"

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
        {"a name wider than its columns", "a-very-long-name-x", "words",
         "  a-very-long-name-x\n                   words\n"},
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

// --help is for people: the parser's own tags never show, whatever the options declare.
TEST(PlainHelp, ShowsEachValuesNameWithoutTheParsersTags) {
    CLI::App app{"a program", "program"};
    usePlainHelp(app);
    std::string look;
    std::string file;
    bool flag = false;
    CLI::Option* a = app.add_option("--look", look, "the look")->check(CLI::IsMember({"lines", "blend"}))->type_name("LOOK");
    CLI::Option* b = app.add_option("-o,--output", file, "where to write")->required()->type_name("FILE");
    app.add_flag("--flag", flag, "a flag")->excludes(a)->needs(b);
    const std::string help = app.help();
    for (const char* tag : {"Excludes", "Needs", "REQUIRED", "{lines,blend}", "TEXT"})
        EXPECT_EQ(help.find(tag), std::string::npos) << tag << " in\n" << help;
    for (const char* row : {"  --look LOOK      the look\n", "  -o, --output FILE\n", "  --flag           a flag\n"})
        EXPECT_NE(help.find(row), std::string::npos) << row << " not in\n" << help;
}

// Each program's help lists the codes it can end with, and no other program's.
TEST(ExitCodesHelp, ListsOnlyTheProgramsOwnCodes) {
    const struct {
        Program program;
        std::vector<const char*> codes;
        std::vector<const char*> others;
    } cases[] = {
        {Program::Display, {"0", "1", "2", "3", "128 + N"}, {}},
        {Program::Recorder, {"0", "1", "2", "128 + N"}, {"3"}},
        {Program::Pages, {"0", "2", "128 + N"}, {"1", "3"}},
    };
    for (const auto& c : cases) {
        const std::string help = exitCodesHelp(c.program);
        EXPECT_EQ(help.rfind("Exit codes:\n", 0), 0u) << help;
        for (const char* code : c.codes) EXPECT_NE(help.find(std::string("\n  ") + code + " "), std::string::npos) << code;
        for (const char* code : c.others) EXPECT_EQ(help.find(std::string("\n  ") + code + " "), std::string::npos) << code;
    }
}

}  // namespace
}  // namespace glasspane::host
