// glasspane-pages as a user meets it: the real executable, its file checked against the
// lettering set directly, its refusals one line each with exit code 2 and nothing written.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <set>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/child_process.h"
#include "lettering/page_font.h"
#include "support/png_reader.h"

namespace glasspane::lettering {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class PagesCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(GLASSPANE_TEST_OUTPUT_DIR) / info->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    Outcome run(const std::vector<std::string>& args) const {
        const fs::path outFile = folder_ / "stdout.txt";
        const fs::path errFile = folder_ / "stderr.txt";
        host::ChildOptions options;
        options.arguments = {GLASSPANE_PAGES_EXECUTABLE};
        options.arguments.insert(options.arguments.end(), args.begin(), args.end());
        options.output = host::ChildStream::writeTo(outFile.string());
        options.error = host::ChildStream::writeTo(errFile.string());
        Outcome outcome;
        if (const auto status = host::runToEnd(options)) outcome.exitCode = status->shellCode();
        outcome.out = readFile(outFile);
        outcome.err = readFile(errFile);
        return outcome;
    }

    std::string file(const char* name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

TEST_F(PagesCommand, WritesThePicturesTheLetteringSets) {
    const Outcome outcome = run({"--text", "happy/new year", "--text", "été", "-o", file("own.bin")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    auto setter = openPageFont();
    ASSERT_TRUE(setter) << setter.refusal;
    const std::vector<std::string> texts{"happy/new year", "été"};
    const PagePictureSet expected = *setPages(*setter, texts);
    const std::string written = readFile(file("own.bin"));
    ASSERT_EQ(written.size(), 40000u);
    EXPECT_EQ(std::memcmp(written.data(), expected.data(), expected.size()), 0);
    // Nothing else is left in the folder: no partial file.
    for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "own.bin" || name == "stdout.txt" || name == "stderr.txt") << name;
    }
}

TEST_F(PagesCommand, ReplacesAnEarlierFileAndWritesAPreview) {
    { std::ofstream(file("own.bin")) << "an older file"; }
    const Outcome outcome =
        run({"--text", "one", "-o", file("own.bin"), "--preview", file("own.png")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(fs::file_size(file("own.bin")), 40000u);

    const glasspane::testing::PngImage preview = glasspane::testing::readPng(file("own.png"));
    EXPECT_EQ(preview.width, 2u * 640u + 8u);
    EXPECT_EQ(preview.height, 5u * 480u + 4u * 8u);
    EXPECT_EQ(preview.bitDepth, 8);
    EXPECT_EQ(preview.colorType, PNG_COLOR_TYPE_RGB);
}

// The preview shows each picture at 4:3, as the screen does: its pixels 2 wide and 2.4 tall, so
// a letter is as wide for its height as on the glass.
TEST_F(PagesCommand, ThePreviewIsDrawnAtFourByThree) {
    ASSERT_EQ(run({"--text", "I", "-o", file("own.bin"), "--preview", file("own.png")}).exitCode, 0);
    glasspane::lettering::Outcome<Typesetter> setter = openPageFont();
    ASSERT_TRUE(setter);
    const PagePicture picture = setter->setPage("I", 1)->picture;
    int rows = 0, columns = 0;
    for (int y = 0; y < FrameHeight; ++y)
        rows += (picture[static_cast<std::size_t>(y * 40 + FrameWidth / 2 / 8)] >> (7 - FrameWidth / 2 % 8)) & 1;
    for (int x = 0; x < FrameWidth; ++x)
        columns += (picture[static_cast<std::size_t>(FrameHeight / 2 * 40 + x / 8)] >> (7 - x % 8)) & 1;
    const glasspane::testing::PngImage preview = glasspane::testing::readPng(file("own.png"));
    ASSERT_EQ(preview.colorType, PNG_COLOR_TYPE_RGB);
    const auto ink = [&](int x, int y) { return preview.pixels[static_cast<std::size_t>(y) * 3 * preview.width + 3 * x] >= 128; };
    int shownRows = 0, shownColumns = 0;
    for (int y = 0; y < 480; ++y) shownRows += ink(320, y) ? 1 : 0;
    for (int x = 0; x < 640; ++x) shownColumns += ink(x, 240) ? 1 : 0;
    ASSERT_GT(rows, 0);
    EXPECT_NEAR(shownRows, rows * 12 / 5, 2);
    EXPECT_NEAR(shownColumns, columns * 2, 1);
}

TEST_F(PagesCommand, HelpAndVersionExitZero) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--text"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--preview"), std::string::npos) << help.out;
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("glasspane-pages ", 0), 0u) << version.out;
}

// Bad input: one line on standard error, exit code 2, and the file it named left as it was.
TEST_F(PagesCommand, RefusesBadInputInOneLineAndKeepsTheOldFile) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--text", "ok", "--text", "much too long a line for the glass to hold"},
         "page 2 (\"much too long a line for the glass to hold\") does not fit"},
        {{"--text", "\xc3"}, "page 1: byte 1 of the text is not UTF-8"},
        {{"--text", "\xf0\x93\x80\x80"}, "the font has no letter for"},
        {{"--text", "1", "--text", "2", "--text", "3", "--text", "4", "--text", "5", "--text", "6"},
         "6 texts; the glass shows at most 5 pages"},
        {{"--text", "ok", "--size", "3"}, "--size"},
        {{"--text"}, "--text"},
        {{}, "--text"},
    };
    for (const auto& c : cases) {
        { std::ofstream(file("own.bin")) << "keep"; }
        std::vector<std::string> args{"-o", file("own.bin")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.exitCode, 2) << c.says;
        EXPECT_EQ(outcome.err.rfind("glasspane-pages: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(readFile(file("own.bin")), "keep") << c.says;
    }
    const Outcome noOutput = run({"--text", "ok"});
    EXPECT_EQ(noOutput.exitCode, 2);
    EXPECT_NE(noOutput.err.find("--output"), std::string::npos) << noOutput.err;
}

TEST_F(PagesCommand, AFolderThatCannotBeWrittenIsNamed) {
    const std::string missing = file("no-such-folder/own.bin");
    const Outcome outcome = run({"--text", "ok", "-o", missing});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find(missing), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(fs::path(missing).parent_path()));
}


// What stands at an output's name is kept: a device or a pipe is written through, a link to a
// file writes the file and stays a link, and anything else is refused with the file kept.
TEST_F(PagesCommand, WhatStandsAtAnOutputsNameIsKept) {
    fs::create_directory(file("folder"));
    { std::ofstream(file("target.bin")) << "old"; }
    fs::create_symlink("target.bin", file("link.bin"));
    fs::create_symlink("nothing.bin", file("dangling.bin"));
    ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
    // A reader already there: the 40,000 bytes fit in the pipe, so the run never waits.
    const int reader = open(file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    const struct {
        const char* option;
        std::string name;
        int exitCode;
        const char* says;  // for a refusal
    } cases[] = {
        {"-o", "/dev/null", 0, nullptr},
        {"-o", file("pipe"), 0, nullptr},
        {"-o", file("link.bin"), 0, nullptr},
        {"--preview", file("link.bin"), 0, nullptr},
        {"-o", file("dangling.bin"), 2, "a symbolic link to nothing"},
        {"-o", file("folder"), 2, "there is a folder of that name"},
        {"--preview", file("folder"), 2, "--preview"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.name);
        std::vector<std::string> args{"--text", "ok"};
        if (std::string(c.option) == "-o") args.insert(args.end(), {"-o", c.name});
        else args.insert(args.end(), {"-o", file("own.bin"), "--preview", c.name});
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        if (c.says) {
            EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        }
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(file("pipe")));
    std::string piped(50000, '\0');
    EXPECT_EQ(read(reader, piped.data(), piped.size()), 40000);
    close(reader);
    EXPECT_TRUE(fs::is_symlink(file("link.bin")));
    EXPECT_EQ(glasspane::testing::readPng(file("target.bin")).colorType, PNG_COLOR_TYPE_RGB);  // the preview came last
    EXPECT_TRUE(fs::is_symlink(file("dangling.bin")));
    EXPECT_FALSE(fs::exists(file("nothing.bin")));
    EXPECT_TRUE(fs::is_directory(file("folder")));
    EXPECT_TRUE(fs::is_empty(file("folder")));
}

// ---- stopped by a signal -----------------------------------------------------------------------

// The tool started on its own, to be stopped.
std::unique_ptr<host::ChildProcess> start(const std::vector<std::string>& args, const fs::path& folder) {
    host::ChildOptions options;
    options.arguments = {GLASSPANE_PAGES_EXECUTABLE};
    options.arguments.insert(options.arguments.end(), args.begin(), args.end());
    options.output = host::ChildStream::writeTo((folder / "stdout.txt").string());
    options.error = host::ChildStream::writeTo((folder / "stderr.txt").string());
    return std::make_unique<host::ChildProcess>(options);
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Stopped while it waits for a named pipe's reader (the files are written whole beside their
// names by then): it ends at once with the signal's code and one line, and removes them.
TEST_F(PagesCommand, AStopWhileWaitingForAPipeRemovesWhatItMade) {
    const struct {
        const char* name;
        int signal;
        bool previewIsPipe;
        const char* says;
    } cases[] = {
        {"interrupt", SIGINT, true, "SIGINT; own.bin is left as it was\n"},
        {"terminate", SIGTERM, true, "SIGTERM; own.bin is left as it was\n"},
        {"hang-up", SIGHUP, false, "SIGHUP; own.png was not made\n"},
        {"quit", SIGQUIT, false, "SIGQUIT; own.png was not made\n"},
        {"user", SIGUSR1, true, "SIGUSR1; own.bin is left as it was\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        { std::ofstream(file("own.bin")) << "earlier"; }
        ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
        const std::string written = c.previewIsPipe ? "own.bin" : "own.png";
        auto job = start({"--text", "hi", "-o", c.previewIsPipe ? file("own.bin") : file("pipe"), "--preview",
                          c.previewIsPipe ? file("pipe") : file("own.png")},
                         folder_);
        ASSERT_TRUE(job->started());
        // The hidden file is there once the pipe's wait is near; the stop may come just before it.
        bool hidden = false;
        for (int i = 0; i < 600 && !hidden; ++i) {
            for (const auto& name : namesIn(folder_)) hidden |= name.rfind("." + written + ".", 0) == 0;
            if (!hidden) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(hidden) << readFile(file("stderr.txt"));
        ASSERT_TRUE(job->signal(c.signal));
        const auto status = job->wait(std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value()) << "still waiting";
        EXPECT_EQ(status->shellCode(), 128 + c.signal);
        EXPECT_EQ(readFile(file("stderr.txt")), "glasspane-pages: stopped by " + std::string(c.says).insert(
                                                      std::string(c.says).find(' ') + 1, folder_.string() + "/"));
        EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"own.bin", "pipe", "stderr.txt", "stdout.txt"}));
        EXPECT_EQ(readFile(file("own.bin")), "earlier");
    }
}

// Stopped at any moment, it has either written both files or left the earlier one as it was and
// nothing of its own: the stops are spread over its run, and whichever comes first, each run
// ends one of the two ways.
TEST_F(PagesCommand, AStopAtAnyMomentLeavesBothFilesOrNeither) {
    const std::string earlier = "earlier";
    for (int run = 0; run < 24; ++run) {
        SCOPED_TRACE(run);
        { std::ofstream(file("own.bin")) << earlier; }
        fs::remove(file("own.png"));
        auto job = start({"--text", "hi", "-o", file("own.bin"), "--preview", file("own.png")}, folder_);
        ASSERT_TRUE(job->started());
        std::this_thread::sleep_for(std::chrono::milliseconds(run * 4));
        job->signal(SIGTERM);
        const auto status = job->wait(std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value());
        const std::set<std::string> outputs{"own.bin", "own.png", "stderr.txt", "stdout.txt"};
        if (status->signal == SIGTERM) {
            // Stopped before its handlers were in place, before it had made anything.
            EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"own.bin", "stderr.txt", "stdout.txt"}));
            EXPECT_EQ(readFile(file("own.bin")), earlier);
        } else if (status->shellCode() == 0) {
            EXPECT_EQ(namesIn(folder_), outputs);
            EXPECT_EQ(fs::file_size(file("own.bin")), 40000u);
        } else {
            EXPECT_EQ(status->shellCode(), 128 + SIGTERM);
            EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"own.bin", "stderr.txt", "stdout.txt"}));
            EXPECT_EQ(readFile(file("own.bin")), earlier);
            const std::string err = readFile(file("stderr.txt"));
            EXPECT_EQ(err.rfind("glasspane-pages: stopped by SIGTERM; ", 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
}

// A file that grows past the size limit (ulimit -f) is a failed write, said as such, not a
// sudden end that leaves the hidden file behind.
TEST_F(PagesCommand, AFileGrownPastTheSizeLimitSaysSo) {
    { std::ofstream(file("own.bin")) << "earlier"; }
    const fs::path outFile = folder_ / "stdout.txt";
    const fs::path errFile = folder_ / "stderr.txt";
    host::ChildOptions options;
    options.arguments = {"prlimit", "--fsize=10000", GLASSPANE_PAGES_EXECUTABLE, "--text", "hi", "-o", file("own.bin")};
    options.output = host::ChildStream::writeTo(outFile.string());
    options.error = host::ChildStream::writeTo(errFile.string());
    const auto status = host::runToEnd(options);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->shellCode(), 2);
    EXPECT_EQ(readFile(errFile), "glasspane-pages: -o " + file("own.bin") +
                                     ": the file grew past the size limit (ulimit -f: 10,000 bytes)\n");
    EXPECT_EQ(readFile(file("own.bin")), "earlier");
    EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"own.bin", "stderr.txt", "stdout.txt"}));
}

// Both files or neither: a preview that cannot be written leaves the earlier pictures file, and
// one file named twice is refused before either is written.
TEST_F(PagesCommand, APreviewThatFailsKeepsTheEarlierPictures) {
    { std::ofstream(file("own.bin")) << "keep"; }
    fs::create_symlink("own.bin", file("same.png"));
    const struct {
        std::string preview;
        const char* says;
    } cases[] = {
        {file("no-such-folder/own.png"), "--preview"},
        {file("own.bin"), "--preview"},
        {file("same.png"), "names the same file as -o"},
        {(folder_ / "." / "own.bin").string(), "names the same file as -o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        const Outcome outcome = run({"--text", "ok", "-o", file("own.bin"), "--preview", c.preview});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(readFile(file("own.bin")), "keep");
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"own.bin", "same.png", "stderr.txt", "stdout.txt"}));
}

// A name as long as the system allows (255 bytes) works: the hidden name beside it is shortened.
TEST_F(PagesCommand, NamesOfTheSystemsLongestLengthWork) {
    const std::string pictures = (folder_ / (std::string(251, 'p') + ".bin")).string();
    const std::string preview = (folder_ / (std::string(251, 'q') + ".png")).string();
    const Outcome outcome = run({"--text", "ok", "-o", pictures, "--preview", preview});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(fs::file_size(pictures), 40000u);
    EXPECT_TRUE(fs::exists(preview));
}

// Standard output, by "-" or by the system's names for it, takes the pictures where it stands: a
// pipe gets them, a file opened for appending keeps its lines and gets them after; none is
// replaced, and no file named "-" is made.
TEST_F(PagesCommand, StandardOutputByAnyNameTakesThePicturesWhereItStands) {
    ASSERT_EQ(run({"--text", "ok", "-o", file("own.bin"), "--preview", file("own.png")}).exitCode, 0);
    const std::string pictures = readFile(file("own.bin")), preview = readFile(file("own.png"));
    fs::remove("-");
    const struct {
        std::vector<std::string> outputs;
        std::string expected;
    } cases[] = {
        {{"-o", "-"}, pictures},
        {{"-o", "/dev/stdout"}, pictures},
        {{"-o", "/proc/self/fd/1"}, pictures},
        {{"-o", file("other.bin"), "--preview", "-"}, preview},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs.back());
        std::vector<std::string> args{"--text", "ok"};
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        // Into a pipe.
        host::ChildOptions options;
        options.arguments = {GLASSPANE_PAGES_EXECUTABLE};
        options.arguments.insert(options.arguments.end(), args.begin(), args.end());
        options.output = host::ChildStream::pipe();
        options.error = host::ChildStream::writeTo(file("stderr.txt"));
        std::string piped;
        {
            host::ChildProcess child(options);
            ASSERT_TRUE(child.started());
            char buffer[65536];
            for (ssize_t n; (n = read(child.output(), buffer, sizeof buffer)) > 0;) piped.append(buffer, static_cast<std::size_t>(n));
            const auto status = child.wait(std::chrono::seconds(60));
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(status->shellCode(), 0) << readFile(file("stderr.txt"));
        }
        EXPECT_TRUE(piped == c.expected) << piped.size() << " bytes";
        // Into a file opened for appending: its lines stay.
        { std::ofstream(file("log.txt")) << "line 1\n"; }
        options.output = host::ChildStream::file(file("log.txt"), O_WRONLY | O_APPEND);
        const auto status = host::runToEnd(options);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->shellCode(), 0) << readFile(file("stderr.txt"));
        EXPECT_TRUE(readFile(file("log.txt")) == "line 1\n" + c.expected);
    }
    EXPECT_FALSE(fs::exists("-"));
}

// A file an output would replace keeps its mode, and its owner and group when the superuser
// replaces it; one that is read-only, or one file with a second name, is refused in one line.
TEST_F(PagesCommand, AReplacedFileKeepsItsOwnerAndModeOrIsRefused) {
    const struct {
        const char* name;
        mode_t mode;
        bool otherUsers;  // given to another user first: the superuser's case
        bool secondLink;
        const char* says;  // a refusal's words, or nullptr
    } cases[] = {
        {"mode.bin", 0640, false, false, nullptr},
        {"users.bin", 0600, true, false, nullptr},
        {"read-only.bin", 0444, false, false, "is read-only"},
        {"linked.bin", 0644, false, true, "is one file with 2 names (hard links)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUsers && geteuid() != 0) continue;  // only the superuser gives a file away
        { std::ofstream(file(c.name)) << "keep"; }
        if (c.secondLink) fs::create_hard_link(file(c.name), file("second name"));
        if (c.otherUsers) {
            ASSERT_EQ(chown(file(c.name).c_str(), 1000, 1000), 0);
        }
        ASSERT_EQ(chmod(file(c.name).c_str(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(file(c.name).c_str(), &before), 0);
        const Outcome outcome = run({"--text", "ok", "-o", file(c.name)});
        struct stat after {};
        ASSERT_EQ(stat(file(c.name).c_str(), &after), 0);
        if (c.says) {
            EXPECT_EQ(outcome.exitCode, 2);
            EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
            EXPECT_EQ(readFile(file(c.name)), "keep");
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
            EXPECT_EQ(after.st_size, 40000);
        }
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (c.secondLink) {
            EXPECT_EQ(readFile(file("second name")), "keep");
        }
    }
}

// A name with a newline or an escape is shown escaped, so that a refusal stays one line.
TEST_F(PagesCommand, ANameIsShownOnOneLine) {
    const struct {
        std::vector<std::string> outputs;
        const char* shown;
    } cases[] = {
        {{"-o", file("no\nfolder") + "/own.bin"}, "no\\nfolder/own.bin\": the folder"},
        {{"-o", file("own.bin"), "--preview", file("no\x1b[2J") + "/own.png"}, "no\\x1b[2J/own.png\": the folder"},
        {{"-o", file("own.bin"), "stray\nargument"}, "stray\\nargument"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--text", "ok"};
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_NE(outcome.err.find(c.shown), std::string::npos) << outcome.err;
    }
}

}  // namespace
}  // namespace glasspane::lettering
