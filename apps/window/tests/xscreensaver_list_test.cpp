// glasspane --add-to-xscreensaver and --remove-from-xscreensaver: what they do to the
// screensaver's list of hacks in a user's ~/.xscreensaver, on small files of the screensaver's
// own form, and as a user runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/child_process.h"
#include "xscreensaver_list.h"

namespace glasspane::window {
namespace {

namespace fs = std::filesystem;

TEST(XscreensaverEntry, RunsGlasspaneByItsCommandNotItsName) {
    const struct {
        const char* entry;
        bool runsGlasspane;
    } cases[] = {
        {"glasspane --root", true},
        {"\"Glasspane\" glasspane --root", true},
        {"- \"Glasspane\" glasspane --root", true},  // on the list, though disabled
        {"GL: glasspane --root", true},
        {"  - GL:   /usr/bin/glasspane -root", true},
        {"glasspanes --root", false},
        {"maze --root", false},
        {"\"glasspane\" maze --root", false},
        {"- GL: superquadrics --root", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(entryRunsGlasspane(c.entry), c.runsGlasspane) << c.entry;
}

constexpr const char* Defaults =
    "! the screensaver's own resources\n"
    "*timeout:\t\t0:10:00\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tqix --root\t\t\t\t    \\n\n"
    "\n"
    "*pointerHysteresis:\t10\n";

const std::string Entry = "\t\t\t\t\"Glasspane\" glasspane --root\t\t\t    \\n\n";

TEST(XscreensaverList, AddsTheEntryAfterTheLastHackKeepingEveryOtherLine) {
    const struct {
        const char* name;
        std::optional<std::string> userFile;
        std::optional<std::string> expected;  // none: already there
    } cases[] = {
        {"a list of the user's, settings around it",
         "# written by the settings program\ntimeout:\t0:05:00\nprograms:\t\t\\\n"
         "\t\t\t\tmaze --root\t\t\\n\\\n"
         "  - GL:\t\t\tsuperquadrics --root\t\\n\n"
         "lock:\t\tFalse\n",
         "# written by the settings program\ntimeout:\t0:05:00\nprograms:\t\t\\\n"
         "\t\t\t\tmaze --root\t\t\\n\\\n"
         "  - GL:\t\t\tsuperquadrics --root\t\\n\\\n" +
             std::string(Entry) + "lock:\t\tFalse\n"},
        {"a list whose last hack has no line break",
         "programs: maze --root \\n\\\n qix --root\n",
         "programs: maze --root \\n\\\n qix --root \\n\\\n" + std::string(Entry)},
        {"an empty list", "programs:\nlock: False\n",
         "programs:\t\\\n" + std::string(Entry) + "lock: False\n"},
        {"a file without a list takes the screensaver's",
         "timeout:\t0:05:00\n! programs: in a comment is no list\n",
         "timeout:\t0:05:00\n! programs: in a comment is no list\n"
         "programs:\t\t\t\t\t\t\t\t      \\\n"
         "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
         "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
         "\t\t\t\tqix --root\t\t\t\t    \\n\\\n" +
             std::string(Entry)},
        {"a file without a last line break", "timeout:\t0:05:00",
         "timeout:\t0:05:00\nprograms:\t\t\t\t\t\t\t\t      \\\n"
         "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
         "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
         "\t\t\t\tqix --root\t\t\t\t    \\n\\\n" +
             std::string(Entry)},
        {"glasspane already there", "programs: maze --root \\n\\\n glasspane --root \\n\n",
         std::nullopt},
        {"glasspane there but disabled", "programs: - \"Glasspane\" glasspane --root \\n\n",
         std::nullopt},
        {"a value that only mentions programs: is not the list",
         "textLiteral:\tsome words \\\nprograms: inside a value\nprograms: maze --root \\n\n",
         "textLiteral:\tsome words \\\nprograms: inside a value\nprograms: maze --root \\n\\\n" +
             std::string(Entry)},
    };
    for (const auto& c : cases) {
        const std::optional<ProgramsListChange> change =
            addGlasspaneToPrograms(c.userFile ? std::optional<std::string_view>(*c.userFile) : std::nullopt,
                                   Defaults);
        ASSERT_TRUE(change.has_value()) << c.name;
        if (!c.expected) {
            EXPECT_TRUE(change->unchanged) << c.name;
            continue;
        }
        EXPECT_FALSE(change->unchanged) << c.name;
        EXPECT_EQ(change->text, *c.expected) << c.name;
    }
}

TEST(XscreensaverList, ANewFileStartsFromTheScreensaversOwnList) {
    const std::optional<ProgramsListChange> change = addGlasspaneToPrograms(std::nullopt, Defaults);
    ASSERT_TRUE(change.has_value());
    const std::string& text = change->text;
    const std::size_t list = text.find("\nprograms:");
    ASSERT_NE(list, std::string::npos) << text;
    for (const char* hack : {"maze --root", "- GL: \t\t\t\tsuperquadrics --root", "qix --root"})
        EXPECT_NE(text.find(hack, list), std::string::npos) << hack;
    EXPECT_EQ(text.substr(text.size() - std::string(Entry).size()), Entry);
    EXPECT_EQ(text.find("timeout"), std::string::npos) << "only the list is taken from the defaults";
    // Added once: a second run finds it.
    const std::optional<ProgramsListChange> again = addGlasspaneToPrograms(text, Defaults);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->unchanged);
}

TEST(XscreensaverList, WithoutAListAnywhereNothingIsWritten) {
    EXPECT_FALSE(addGlasspaneToPrograms(std::nullopt, "*timeout: 0:10:00\n").has_value());
    EXPECT_FALSE(addGlasspaneToPrograms(std::string_view("lock: False\n"), "").has_value());
}

TEST(XscreensaverList, TakesGlasspaneOffKeepingEveryOtherLine) {
    const std::string around = "timeout:\t0:05:00\n";
    const std::string after = "lock:\t\tFalse\n";
    const struct {
        const char* name;
        std::string userFile;
        std::optional<std::string> expected;  // none: left as it is, as it cannot be taken apart
        bool unchanged = false;
    } cases[] = {
        {"listed among others",
         around + "programs:\t\\\n\t\tmaze --root \\n\\\n" + Entry.substr(0, Entry.size() - 1) +
             "\\\n\t\tqix --root \\n\n" + after,
         around + "programs:\t\\\n\t\tmaze --root \\n\\\n\t\tqix --root \\n\n" + after},
        {"listed last, as --add-to-xscreensaver puts it",
         around + "programs:\t\\\n\t\tmaze --root \\n\\\n" + Entry + after,
         around + "programs:\t\\\n\t\tmaze --root \\n\n" + after},
        {"disabled", "programs: \\\n  - \"Glasspane\" glasspane --root \\n\\\n  qix --root \\n\n",
         "programs: \\\n  qix --root \\n\n"},
        {"on the list's first line", "programs: glasspane --root \\n\\\n qix --root \\n\n",
         "programs:\\\n qix --root \\n\n"},
        {"the only hack", "programs: GL: /usr/games/glasspane -root \\n\n" + after, "programs:\n" + after},
        {"on a line with others", "programs: maze --root \\n glasspane --root \\n qix --root \\n\n",
         "programs: maze --root \\n qix --root \\n\n"},
        {"twice", "programs: \\\n glasspane --root \\n\\\n maze --root \\n\\\n - glasspane \\n\n",
         "programs: \\\n maze --root \\n\n"},
        {"absent", "programs: maze --root \\n\\\n glasspanes --root \\n\n", "", true},
        {"no list at all", around + after, "", true},
        {"an empty file", "", "", true},
        {"written across lines", "programs: \\\n GL: \\\n glasspane --root \\n\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<ProgramsListChange> change = removeGlasspaneFromPrograms(c.userFile);
        if (!c.expected) {
            EXPECT_FALSE(change.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(change.has_value()) << c.name;
        EXPECT_EQ(change->unchanged, c.unchanged) << c.name;
        if (!c.unchanged) {
            EXPECT_EQ(change->text, *c.expected) << c.name;
        }
    }
}

// What --add-to-xscreensaver adds, --remove-from-xscreensaver takes off, byte for byte.
TEST(XscreensaverList, AddedThenTakenOffIsTheFileAsItWas) {
    for (const std::string& userFile :
         {std::string("timeout:\t0:05:00\nprograms:\t\\\n\t\tmaze --root \\n\\\n\t\tqix --root \\n\nlock: True\n"),
          std::string("programs: maze --root \\n\\\n qix --root \\n\n")}) {
        const std::optional<ProgramsListChange> added = addGlasspaneToPrograms(userFile, Defaults);
        ASSERT_TRUE(added.has_value());
        const std::optional<ProgramsListChange> removed = removeGlasspaneFromPrograms(added->text);
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->text, userFile);
    }
}

// The command as a user runs it, with a home of the test's own.
class AddToXscreensaver : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::path(GLASSPANE_TEST_OUTPUT_DIR) / "xscreensaver-home" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(home_);
        fs::create_directories(home_);
    }

    struct Outcome {
        int code = -1;
        std::string out;
        std::string err;
    };

    Outcome run(const char* command = "--add-to-xscreensaver") const {
        const fs::path out = home_.parent_path() / (home_.filename().string() + ".out");
        const fs::path err = home_.parent_path() / (home_.filename().string() + ".err");
        host::ChildOptions options;
        options.arguments = {GLASSPANE_WINDOW_EXE, command};
        options.output = host::ChildStream::writeTo(out.string());
        options.error = host::ChildStream::writeTo(err.string());
        options.environment = {{"HOME", home_.string()}, {"DISPLAY", std::nullopt}};
        const std::optional<host::ExitStatus> status = host::runToEnd(options);
        return {status ? status->shellCode() : -1, read(out), read(err)};
    }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::optional<std::string> systemDefaults() {
        for (const char* path : {"/etc/X11/app-defaults/XScreenSaver", "/usr/share/X11/app-defaults/XScreenSaver"})
            if (fs::exists(path)) return read(path);
        return std::nullopt;
    }

    static int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

    fs::path home_;
};

TEST_F(AddToXscreensaver, AFreshHomeGetsTheScreensaversListWithGlasspaneOnce) {
    const std::optional<std::string> defaults = systemDefaults();
    if (!defaults) GTEST_SKIP() << "the xscreensaver package is not installed";
    const Outcome first = run();
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(lines(first.out), 1) << first.out;
    EXPECT_NE(first.out.find("xscreensaver-settings"), std::string::npos) << first.out;
    EXPECT_TRUE(first.err.empty()) << first.err;
    const std::string written = read(home_ / ".xscreensaver");
    EXPECT_EQ(written, addGlasspaneToPrograms(std::nullopt, *defaults)->text);

    const Outcome second = run();
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_NE(second.out.find("already"), std::string::npos) << second.out;
    EXPECT_EQ(read(home_ / ".xscreensaver"), written) << "added twice";
}

TEST_F(AddToXscreensaver, AnExistingFileKeepsEverySettingAndAStaysALink) {
    const std::string settings = "timeout:\t0:05:00\nmode:\t\trandom\nprograms:\t\\\n"
                                 "\t\tmaze --root \\n\\\n\t\tqix --root \\n\nlock:\t\tTrue\n";
    std::ofstream(home_ / "saved-settings") << settings;
    fs::create_symlink("saved-settings", home_ / ".xscreensaver");
    fs::permissions(home_ / "saved-settings", fs::perms(0600));

    const Outcome outcome = run();
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(fs::is_symlink(home_ / ".xscreensaver"));
    EXPECT_EQ(read(home_ / "saved-settings"), addGlasspaneToPrograms(settings, "")->text);
    EXPECT_EQ(fs::status(home_ / "saved-settings").permissions() & fs::perms::all, fs::perms(0600));
    for (const auto& entry : fs::directory_iterator(home_))
        EXPECT_TRUE(entry.path().filename() == "saved-settings" || entry.path().filename() == ".xscreensaver")
            << "left behind: " << entry.path();
}

TEST_F(AddToXscreensaver, WhatCannotBeWrittenIsLeftAsItWas) {
    // Not a file: refused.
    fs::create_directory(home_ / ".xscreensaver");
    Outcome outcome = run();
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(lines(outcome.err), 1) << outcome.err;
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    EXPECT_TRUE(fs::is_directory(home_ / ".xscreensaver"));
    fs::remove(home_ / ".xscreensaver");

    // A folder that takes no new file: the file stays as it was, and nothing is left beside it.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    const std::string settings = "programs: maze --root \\n\n";
    std::ofstream(home_ / ".xscreensaver") << settings;
    fs::permissions(home_, fs::perms(0500));
    outcome = run();
    fs::permissions(home_, fs::perms(0700));
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(lines(outcome.err), 1) << outcome.err;
    EXPECT_EQ(read(home_ / ".xscreensaver"), settings);
}

// Taken off as a user runs it: every other line kept, a link kept a link, the file's mode kept,
// nothing left beside it; with nothing to take off, one line and 0.
TEST_F(AddToXscreensaver, RemoveTakesGlasspaneOffEachKindOfFile) {
    const std::string listed = "timeout:\t0:05:00\nprograms:\t\\\n\t\tmaze --root \\n\\\n" + Entry;
    const std::string without = "timeout:\t0:05:00\nprograms:\t\\\n\t\tmaze --root \\n\n";
    const struct {
        const char* name;
        std::optional<std::string> file;  // none: no ~/.xscreensaver
        bool link;
        std::optional<std::string> expected;  // none: no file afterwards either
        const char* says;
    } cases[] = {
        {"listed", listed, false, without, "taken off"},
        {"disabled", "programs: \\\n - \"Glasspane\" glasspane --root \\n\\\n qix --root \\n\n", false,
         "programs: \\\n qix --root \\n\n", "taken off"},
        {"absent", without, false, without, "nothing to take off"},
        {"no file", std::nullopt, false, std::nullopt, "there is no"},
        {"a link", listed, true, without, "taken off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home_);
        fs::create_directories(home_);
        const fs::path file = home_ / (c.link ? "saved-settings" : ".xscreensaver");
        if (c.file) {
            std::ofstream(file) << *c.file;
            fs::permissions(file, fs::perms(0600));
        }
        if (c.link) fs::create_symlink("saved-settings", home_ / ".xscreensaver");
        const Outcome outcome = run("--remove-from-xscreensaver");
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(lines(outcome.out), 1) << outcome.out;
        EXPECT_NE(outcome.out.find(c.says), std::string::npos) << outcome.out;
        EXPECT_TRUE(outcome.err.empty()) << outcome.err;
        EXPECT_EQ(fs::is_symlink(home_ / ".xscreensaver"), c.link);
        if (!c.expected) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        EXPECT_EQ(read(file), *c.expected);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));
        for (const auto& entry : fs::directory_iterator(home_))
            EXPECT_TRUE(entry.path().filename() == "saved-settings" || entry.path().filename() == ".xscreensaver")
                << "left behind: " << entry.path();
    }
}

// The superuser (sudo) editing a user's list leaves the file the user's: its owner, group and
// mode kept. A file that is read-only, or one file with a second name, is refused in one line
// and left as it was.
TEST_F(AddToXscreensaver, TheUsersFileStaysTheUsersOrIsRefused) {
    const std::string settings = "programs: maze --root \\n\n";
    const struct {
        const char* name;
        mode_t mode;
        bool otherUser;  // the file is another user's: the superuser's case
        bool secondLink;
        const char* says;  // a refusal's words, or nullptr
    } cases[] = {
        {"another user's", 0600, true, false, nullptr},
        {"read-only", 0400, false, false, "is read-only"},
        {"a second name", 0600, false, true, "is one file with 2 names (hard links)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && geteuid() != 0) continue;  // only the superuser gives a file away
        fs::remove_all(home_);
        fs::create_directories(home_);
        const fs::path file = home_ / ".xscreensaver";
        std::ofstream(file) << settings;
        if (c.secondLink) fs::create_hard_link(file, home_ / "saved-settings");
        if (c.otherUser) {
            ASSERT_EQ(::chown(file.c_str(), 1000, 1000), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const Outcome outcome = run();
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        if (c.says) {
            EXPECT_EQ(outcome.code, 2);
            EXPECT_EQ(lines(outcome.err), 1) << outcome.err;
            EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
            EXPECT_EQ(read(file), settings);
        } else {
            EXPECT_EQ(outcome.code, 0) << outcome.err;
            EXPECT_EQ(read(file), addGlasspaneToPrograms(settings, "")->text);
        }
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        for (const auto& entry : fs::directory_iterator(home_))
            EXPECT_TRUE(entry.path().filename() == "saved-settings" || entry.path().filename() == ".xscreensaver")
                << "left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace glasspane::window
