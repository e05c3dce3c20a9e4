// An output at a name the user gave: a descriptor the program was given is written where it
// stands; a file that is replaced keeps its owner, group and mode, and one that is read-only or
// has a second name is refused; a link that leads nowhere says why; a name is shown on one line.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include "doors/shown_name.h"
#include "files/output_file.h"

namespace glasspane::host {
namespace {

namespace fs = std::filesystem;

// The user a run as someone other than the superuser becomes: nobody.
constexpr uid_t PlainUser = 65534;
constexpr gid_t PlainGroup = 65534;
// Another user's file, as the superuser finds it in a home.
constexpr uid_t OtherUser = 1000;
constexpr gid_t OtherGroup = 1000;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An output made whole and put in place: "replaced", or the one line that refused it.
std::string replace(const std::string& path, const std::string& bytes) {
    try {
        OutputFile output(path, "-o " + shownName(path), true);
        const int fd = output.takeDescriptor();
        const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
        if (!written) return "not written";
        output.commit();
        return "replaced";
    } catch (const UserError& refused) {
        return refused.what();
    }
}

// `run` as a user who is not the superuser: in this process when it is not the superuser, else in
// a child that has become nobody; what it returns comes back through a pipe.
std::string asPlainUser(const std::function<std::string()>& run) {
    if (geteuid() != 0) return run();
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string said = "could not become nobody";
        if (setgroups(0, nullptr) == 0 && setresgid(PlainGroup, PlainGroup, PlainGroup) == 0 &&
            setresuid(PlainUser, PlainUser, PlainUser) == 0)
            said = run();
        const ssize_t ignored = write(ends[1], said.data(), said.size());
        (void)ignored;
        _exit(0);
    }
    close(ends[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    waitpid(child, nullptr, 0);
    return said;
}

class OutputAtAName : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(GLASSPANE_TEST_OUTPUT_DIR) / "output_file" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // A plain user may make files here, as in a home of their own.
        fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

// Who replaces the file: the one who runs the tests, the superuser (skipped otherwise), or a
// plain user (nobody, when the tests run as the superuser).
enum class Who { Anyone, Superuser, PlainUser };

struct ReplaceCase {
    const char* name;
    Who who;
    mode_t mode;                    // the earlier file's
    std::optional<uid_t> owner;     // given to this owner and group first (by the superuser)
    std::optional<gid_t> group;
    bool secondLink;                // a hard link to it beside it
    const char* refusal;            // what the one line says, or nullptr: it is replaced
    mode_t keptMode;                // the new file's, when replaced
};

class ReplacedFile : public OutputAtAName, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplacedFile, KeepsWhatItWasOrIsRefused) {
    const ReplaceCase& c = GetParam();
    const bool superuser = geteuid() == 0;
    if (c.who == Who::Superuser && !superuser) {
        GTEST_SKIP() << "only the superuser's own case";
    }
    // The plain user's own file is, when the tests do not run as the superuser, the tester's own.
    const bool plainUsersOwn = c.owner == PlainUser && (!c.group || c.group == PlainGroup);
    if ((c.owner || c.group) && !superuser && !plainUsersOwn) {
        GTEST_SKIP() << "only the superuser sets up another user's file";
    }
    const std::string file = path("earlier.bin");
    { std::ofstream(file) << "earlier"; }
    if (c.secondLink) fs::create_hard_link(file, path("second.bin"));
    if ((c.owner || c.group) && superuser) {
        ASSERT_EQ(chown(file.c_str(), c.owner.value_or(-1), c.group.value_or(-1)), 0);
    }
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    const std::string outcome = c.who == Who::PlainUser ? asPlainUser([&] { return replace(file, "new"); })
                                                        : replace(file, "new");
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    if (c.refusal != nullptr) {
        EXPECT_EQ(outcome, "-o " + file + ": " + c.refusal);
        EXPECT_EQ(readFile(file), "earlier");
        EXPECT_EQ(after.st_ino, before.st_ino);
    } else {
        ASSERT_EQ(outcome, "replaced");
        EXPECT_EQ(readFile(file), "new");
        EXPECT_EQ(after.st_mode & 07777, c.keptMode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        if (c.keptMode == c.mode) {
            EXPECT_EQ(after.st_gid, before.st_gid);
        }
    }
    if (c.secondLink) {
        EXPECT_EQ(readFile(path("second.bin")), readFile(file)) << "the two names were split";
    }
    std::size_t left = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) left += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(left, 0u) << "a hidden file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedFile,
    ::testing::Values(
        ReplaceCase{"ItsModeIsKept", Who::Anyone, 0640, {}, {}, false, nullptr, 0640},
        ReplaceCase{"AReadOnlyFileIsRefusedToTheSuperuser", Who::Superuser, 0444, {}, {}, false, "is read-only; it is left as it was", 0},
        ReplaceCase{"AReadOnlyFileIsRefusedToAPlainUser", Who::PlainUser, 0444, PlainUser, PlainGroup, false,
                    "is read-only for you; it is left as it was", 0},
        ReplaceCase{"AnotherUsersFileIsReadOnlyForAPlainUser", Who::PlainUser, 0644, OtherUser, OtherGroup, false,
                    "is read-only for you; it is left as it was", 0},
        ReplaceCase{"AFileWithASecondNameIsRefused", Who::Anyone, 0644, {}, {}, true,
                    "is one file with 2 names (hard links), which a new file would split; it is left as it was", 0},
        ReplaceCase{"TheSuperuserKeepsTheUsersOwnerGroupAndMode", Who::Superuser, 0600, OtherUser, OtherGroup,
                    false, nullptr, 0600},
        ReplaceCase{"TheSuperuserKeepsASetGroupBitAfterTheOwner", Who::Superuser, 02750, OtherUser, OtherGroup,
                    false, nullptr, 02750},
        // Nobody is not in the file's group: the new file is nobody's group's, without the
        // permissions the old group had.
        ReplaceCase{"AGroupThatCannotBeKeptTakesItsPermissionsAlong", Who::PlainUser, 0664, PlainUser, OtherGroup,
                    false, nullptr, 0604}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// A refused file is refused through a symbolic link too, and the link stays.
TEST_F(OutputAtAName, ALinkToAReadOnlyFileIsRefused) {
    { std::ofstream(path("earlier.bin")) << "earlier"; }
    ASSERT_EQ(chmod(path("earlier.bin").c_str(), 0444), 0);
    fs::create_symlink("earlier.bin", path("link.bin"));
    const char* readOnly = geteuid() == 0 ? "is read-only" : "is read-only for you";
    EXPECT_EQ(replace(path("link.bin"), "new"), "-o " + path("link.bin") + ": " + readOnly + "; it is left as it was");
    EXPECT_TRUE(fs::is_symlink(path("link.bin")));
    EXPECT_EQ(readFile(path("earlier.bin")), "earlier");
}

struct DescriptorName {
    const char* name;  // "@" stands for the test's folder
    std::optional<int> descriptor;
};

TEST_F(OutputAtAName, NamesForADescriptorAreKnownAsIt) {
    fs::create_symlink("/dev/stdout", path("to-stdout"));
    fs::create_symlink("to-stdout", path("to-link-to-stdout"));
    { std::ofstream(path("plain.bin")) << "plain"; }
    const DescriptorName cases[] = {
        {"-", 1},
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/fd/1", 1},
        {"/proc/self/fd/2", 2},
        {"@/to-stdout", 1},
        {"@/to-link-to-stdout", 1},
        {"/dev/null", std::nullopt},
        {"@/plain.bin", std::nullopt},
        {"@/new.bin", std::nullopt},
        {"/proc/self/fd", std::nullopt},
        {"--", std::nullopt},
    };
    for (const DescriptorName& c : cases) {
        const std::string name = c.name[0] == '@' ? (folder_ / (c.name + 2)).string() : std::string(c.name);
        EXPECT_EQ(OutputFile::descriptorNamed(name), c.descriptor) << name;
    }
}

// What a descriptor already is takes the bytes where it stands: a pipe gets them, a file opened
// for appending keeps its lines and gets them after, and neither is replaced.
TEST_F(OutputAtAName, ADescriptorIsWrittenWhereItStands) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string file = path("log.txt");
    { std::ofstream(file) << "line 1\n"; }
    const int appending = open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    for (const std::string& name : {"/dev/fd/" + std::to_string(ends[1]), "/proc/self/fd/" + std::to_string(appending)}) {
        OutputFile output(name, "-o " + name, true);
        ASSERT_EQ(output.kind(), OutputFile::Kind::Stream) << name;
        const int fd = output.openStream();
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(write(fd, "line 2\n", 7), 7);
        close(fd);
        output.commit();
        EXPECT_EQ(output.abandon(), "");
    }
    char got[16] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 7);
    EXPECT_STREQ(got, "line 2\n");
    EXPECT_EQ(readFile(file), "line 1\nline 2\n");
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    close(ends[0]);
    close(ends[1]);
    close(appending);
}

TEST_F(OutputAtAName, ADescriptorThatCannotTakeTheOutputIsRefused) {
    const int reading = open("/dev/null", O_RDONLY);
    ASSERT_GE(reading, 0);
    const std::string readOnly = "/dev/fd/" + std::to_string(reading);
    const struct {
        std::string name;
        bool streamsAllowed;
        std::string refusal;
    } cases[] = {
        {readOnly, true, "-o " + readOnly + ": descriptor " + std::to_string(reading) + " is not open for writing"},
        {"-", false, "-o -: names standard output, which this output cannot be written to: only a regular file is"},
        {"/dev/stdout", false,
         "-o /dev/stdout: names standard output, which this output cannot be written to: only a regular file is"},
    };
    for (const auto& c : cases) {
        try {
            OutputFile output(c.name, "-o " + c.name, c.streamsAllowed);
            ADD_FAILURE() << c.name << " was taken";
        } catch (const UserError& refused) {
            EXPECT_EQ(refused.what(), c.refusal);
        }
    }
    close(reading);
    EXPECT_FALSE(fs::exists("-"));
}

// A link that leads nowhere says what is wrong with it, not the system's bare words.
TEST_F(OutputAtAName, ALinkThatLeadsNowhereSaysWhy) {
    fs::create_symlink("round.bin", path("loop.bin"));
    fs::create_symlink("loop.bin", path("round.bin"));
    fs::create_symlink("gone.bin", path("first.bin"));
    fs::create_symlink("first.bin", path("second.bin"));
    { std::ofstream(path("plain.bin")) << "plain"; }
    fs::create_symlink("plain.bin/inside", path("through-a-file.bin"));
    const struct {
        const char* name;
        std::string refusal;
    } cases[] = {
        {"loop.bin", "is a symbolic link that leads round in a loop (or through more links than are followed)"},
        {"second.bin", "is a symbolic link to nothing: it leads to " + path("gone.bin") + ", which is not there"},
        {"through-a-file.bin",
         "is a symbolic link to plain.bin/inside, whose way passes through something that is not a folder"},
    };
    for (const auto& c : cases) EXPECT_EQ(replace(path(c.name), "new"), "-o " + path(c.name) + ": " + c.refusal);
    EXPECT_EQ(replace(path("loop.bin") + "/inside.bin", "new"),
              "-o " + path("loop.bin") + "/inside.bin: its way leads round a loop of symbolic links (or through "
                                         "more than are followed)");
}

// What became of an output names it on one line.
TEST_F(OutputAtAName, WhatBecameOfAnOutputNamesItOnOneLine) {
    const std::string name = path("two\nlines.bin");
    const std::string folder = folder_.string();
    OutputFile output(name, "-o " + shownName(name), false);
    EXPECT_EQ(output.abandon(), std::string("\"").append(folder).append("/two\\nlines.bin\" was not made"));
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(replace(path("no\nfolder") + "/x.bin", "new"),
              std::string("-o \"").append(folder).append("/no\\nfolder/x.bin\": the folder \"").append(folder).append(
                  "/no\\nfolder\" does not exist"));
}

TEST(ShownName, ShowsANameOnOneLineAndExactly) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain.bin", "plain.bin"},
        {"été/日本.png", "été/日本.png"},
        {"back\\slash and \"quotes\"", "back\\slash and \"quotes\""},
        {"C:\\Users\\me\\own.bin", "C:\\Users\\me\\own.bin"},
        {"two\nlines", "\"two\\nlines\""},
        {"tab\there\r", "\"tab\\there\\r\""},
        {"\x1b[31mred", "\"\\x1b[31mred\""},
        {"del\x7f", "\"del\\x7f\""},
        {"a \"quote\" and a \\ with\n", "\"a \\\"quote\\\" and a \\\\ with\\n\""},
        {"not utf-8 \xff\xfe", "\"not utf-8 \\xff\\xfe\""},
        {"cut short \xc3", "\"cut short \\xc3\""},
        {"overlong \xc0\xaf", "\"overlong \\xc0\\xaf\""},
        {"a C1 control \xc2\x9b", "\"a C1 control \\xc2\\x9b\""},
        {"line\xe2\x80\xa8separator", "\"line\\xe2\\x80\\xa8separator\""},
        {"été\n", "\"été\\n\""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.name;
    // Another's line is escaped the same way, without quotes.
    EXPECT_EQ(shownLine("The following argument was not expected: a\nb \"c\"\x1b"),
              "The following argument was not expected: a\\nb \"c\"\\x1b");
}

}  // namespace
}  // namespace glasspane::host
