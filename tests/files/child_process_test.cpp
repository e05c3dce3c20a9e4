// The child process helper with /bin/sh as the child: what the recorder and the tests rely on
// (arguments passed as they are, the streams where they were asked to go, its own process
// group, the environment changes, how it ended).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "files/child_process.h"

namespace glasspane::host {
namespace {

namespace fs = std::filesystem;

std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

ChildOptions shell(const std::string& script) {
    ChildOptions options;
    options.arguments = {"/bin/sh", "-c", script, "sh", "a b", "$HOME;*"};
    return options;
}

TEST(ChildProcess, ArgumentsReachItAsTheyAreWithNoShellBetween) {
    ChildOptions options = shell("printf '%s|' \"$1\" \"$2\"");
    options.output = ChildStream::pipe();
    ChildProcess child(options);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(readAll(child.output()), "a b|$HOME;*|");
    EXPECT_TRUE(child.wait()->success());
}

TEST(ChildProcess, InputPipeAndFilesForOutputAndError) {
    const fs::path folder = fs::path(GLASSPANE_TEST_OUTPUT_DIR) / "child_process";
    fs::create_directories(folder);
    ChildOptions options = shell("cat; echo oops >&2");
    options.input = ChildStream::pipe();
    options.output = ChildStream::writeTo((folder / "out").string());
    options.error = ChildStream::writeTo((folder / "err").string());
    ChildProcess child(options);
    ASSERT_TRUE(child.started());
    ASSERT_EQ(write(child.input(), "frames", 6), 6);
    child.closeInput();
    EXPECT_TRUE(child.wait()->success());
    std::ifstream out(folder / "out");
    std::ifstream err(folder / "err");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "frames");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "oops\n");
}

TEST(ChildProcess, EnvironmentChangesSetAndRemove) {
    setenv("GLASSPANE_CHILD_GONE", "here", 1);
    ChildOptions options = shell("printf '%s,%s' \"$GLASSPANE_CHILD_SET\" \"${GLASSPANE_CHILD_GONE-unset}\"");
    options.output = ChildStream::pipe();
    options.environment = {{"GLASSPANE_CHILD_SET", "1"}, {"GLASSPANE_CHILD_GONE", std::nullopt}};
    ChildProcess child(options);
    EXPECT_EQ(readAll(child.output()), "1,unset");
    child.wait();
    unsetenv("GLASSPANE_CHILD_GONE");
}

struct EndingCase {
    const char* name;
    const char* script;
    int code;
    int signal;
    int shellCode;
};

class ChildEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(ChildEnding, StatusSaysHowItEnded) {
    const EndingCase& c = GetParam();
    auto status = runToEnd(shell(c.script));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, c.code);
    EXPECT_EQ(status->signal, c.signal);
    EXPECT_EQ(status->shellCode(), c.shellCode);
}

INSTANTIATE_TEST_SUITE_P(Ways, ChildEnding,
                         testing::Values(EndingCase{"success", "exit 0", 0, 0, 0},
                                         EndingCase{"code", "exit 3", 3, 0, 3},
                                         EndingCase{"terminated", "kill -TERM $$", 0, SIGTERM, 143},
                                         EndingCase{"interrupted", "kill -INT $$", 0, SIGINT, 130}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChildProcess, AProgramThatIsNotThereIsNamedNotStarted) {
    ChildOptions options;
    options.arguments = {"glasspane-no-such-program"};
    ChildProcess child(options);
    EXPECT_FALSE(child.started());
    EXPECT_EQ(child.startError(), ENOENT);
}

// Its own process group: a signal to the parent's group does not reach it, and a signal to the
// child reaches what it started too.
TEST(ChildProcess, OwnProcessGroupKeepsTheParentsSignalsAway) {
    ChildOptions options = shell("sleep 30 & echo started; wait");
    options.output = ChildStream::pipe();
    options.ownProcessGroup = true;
    ChildProcess child(options);
    ASSERT_TRUE(child.started());
    char line[8];
    ASSERT_GT(read(child.output(), line, sizeof line), 0);
    EXPECT_EQ(getpgid(child.pid()), child.pid());
    EXPECT_NE(getpgid(child.pid()), getpgrp());
    ASSERT_TRUE(child.signal(SIGTERM));
    auto status = child.wait(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the group did not end";
    EXPECT_EQ(status->signal, SIGTERM);
    // The sleep got the signal as well: the pipe's writers are all gone.
    EXPECT_EQ(readAll(child.output()), "");
}

// A timed wait gives nothing while the child runs, and its status once it has ended, however
// long the timeout still had to go.
TEST(ChildProcess, ATimedWaitEndsWithTheChildOrItsTimeout) {
    ChildOptions options = shell("read line; exit 4");
    options.input = ChildStream::pipe();
    ChildProcess child(options);
    ASSERT_TRUE(child.started());
    EXPECT_FALSE(child.wait(std::chrono::milliseconds(30)).has_value());
    EXPECT_FALSE(child.poll().has_value()) << "the child ended while it was waited for";
    child.closeInput();
    auto status = child.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 4);
}

// An ignored signal in the parent (the recorder ignores SIGPIPE) is at its default in the child.
TEST(ChildProcess, SignalsStartAtTheirDefaults) {
    auto before = std::signal(SIGPIPE, SIG_IGN);
    auto status = runToEnd(shell("kill -PIPE $$"));
    std::signal(SIGPIPE, before);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->signal, SIGPIPE);
}

// A child that ends with its parent is started another way (it must ask for the parent-death
// signal itself), and starts as any other: its arguments, streams, environment, group, signals.
TEST(ChildProcess, AChildThatEndsWithItsParentStartsAsAnyOther) {
    const fs::path folder = fs::path(GLASSPANE_TEST_OUTPUT_DIR) / "child_process_ends";
    fs::create_directories(folder);
    auto before = std::signal(SIGPIPE, SIG_IGN);
    ChildOptions options = shell("cat; printf '%s|%s|%s|' \"$1\" \"$2\" \"$GLASSPANE_CHILD_SET\"; echo oops >&2; "
                                 "[ \"$(ps -o pgid= -p $$ | tr -d ' ')\" = $$ ] && echo own-group >&2; kill -PIPE $$");
    options.input = ChildStream::pipe();
    options.output = ChildStream::pipe();
    options.error = ChildStream::writeTo((folder / "err").string());
    options.environment = {{"GLASSPANE_CHILD_SET", "1"}};
    options.ownProcessGroup = true;
    options.endsWithParent = true;
    ChildProcess child(options);
    std::signal(SIGPIPE, before);
    ASSERT_TRUE(child.started());
    ASSERT_EQ(write(child.input(), "frames", 6), 6);
    child.closeInput();
    EXPECT_EQ(readAll(child.output()), "framesa b|$HOME;*|1|");
    auto status = child.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->signal, SIGPIPE);
    std::ifstream err(folder / "err");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "oops\nown-group\n");

    std::ofstream(folder / "not-a-program") << "#!/bin/sh\n";
    const struct {
        std::string program;
        int error;
    } refused[] = {{"glasspane-no-such-program", ENOENT}, {(folder / "not-a-program").string(), EACCES}};
    for (const auto& c : refused) {
        ChildOptions missing;
        missing.arguments = {c.program};
        missing.endsWithParent = true;
        ChildProcess none(missing);
        EXPECT_FALSE(none.started()) << c.program;
        EXPECT_EQ(none.startError(), c.error) << c.program;
    }
}

// However its parent ends (SIGKILL, which no handler sees), such a child ends with it: its
// output pipe closes.
TEST(ChildProcess, AChildThatEndsWithItsParentDoesNotRunOnAlone) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        close(ends[0]);
        ChildOptions options = shell("echo started; exec sleep 600");
        options.output = ChildStream::descriptor(ends[1]);
        options.endsWithParent = true;
        ChildProcess child(options);
        close(ends[1]);
        pause();
        _exit(0);
    }
    close(ends[1]);
    char line[8];
    ASSERT_GT(read(ends[0], line, sizeof line), 0);
    kill(parent, SIGKILL);
    int raw = 0;
    waitpid(parent, &raw, 0);
    // The bound only keeps a fault from hanging the test: the pipe closes as the child ends.
    pollfd ready{ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 60000), 1) << "the child runs on";
    EXPECT_EQ(read(ends[0], line, sizeof line), 0);
    close(ends[0]);
}

}  // namespace
}  // namespace glasspane::host
