// What the user has is never lost: a failed or stopped run leaves a file it would replace as it
// was and removes only its own, through links and on a full disk, and a stop by a signal ends
// with the signal's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <sys/stat.h>

#include "record_fixture.h"

namespace glasspane::record {
namespace {

// A failed run that would have replaced the user's file leaves it as it was, says so, and
// leaves no file of its own behind.
TEST_F(RecordTest, AFailedRunLeavesAFileItWouldReplaceAsItWas) {
    fs::create_directory(file("broken"));
    writeScript(file("broken/ffmpeg"), "#!/bin/sh\nfor last; do :; done\necho partial > \"${last#file:}\"\n"
                                       "echo 'Encoder broke down' >&2\nexit 1\n");
    fs::create_directory(file("out"));
    writeFile(file("out/mine.mp4"), "mine", 4);
    writeFile(file("out/mine.raw"), "mine", 4);
    writeFile(file("out/pages.bin"), "x", 1);
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {{"mine.mp4", {"--frames", "3"}},
                 {"mine.raw", {"--frames", "3", "--pages", file("out/pages.bin").string()}},
                 {"mine.raw", {"--esc-at", "4000000000"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--start", "06:00:00.00", "-o", file("out/" + std::string(c.name)).string()});
        Outcome run = record(args, folder_, file("broken").string());
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(readFile(file("out/" + std::string(c.name))), "mine");
        EXPECT_EQ(namesIn(file("out")), (std::set<std::string>{"mine.mp4", "mine.raw", "pages.bin"}));
        EXPECT_EQ(run.err.find("removed"), std::string::npos) << run.err;
    }
}

// A complete run replaces the file, and only then.
TEST_F(RecordTest, ACompleteRunReplacesTheFileThroughALink) {
    writeFile(file("old.raw"), "old", 3);
    fs::create_symlink("old.raw", file("link.raw"));
    Outcome run = record({"--start", "06:00:00.00", "--frames", "2", "-o", file("link.raw")}, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(file("link.raw")));
    EXPECT_EQ(fs::file_size(file("old.raw")), 2 * FrameBytes);
    EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"link.raw", "old.raw", "stderr.txt", "stdout.txt"}));
}

// A PNG frame's name is looked at as a raw or video output's is: a named pipe is refused at
// once (opening it would wait for a reader for ever), a link to a file is written through and
// stays a link.
TEST_F(RecordTest, APngFrameLooksAtWhatStandsAtItsName) {
    ASSERT_EQ(mkfifo(file("f1.png").c_str(), 0600), 0);
    host::ChildOptions options;
    options.arguments = {GLASSPANE_RECORD_EXECUTABLE, "--start", "06:00:00.00", "--frames", "3", "-o",
                         file("f%d.png").string()};
    options.error = host::ChildStream::writeTo(file("stderr.txt").string());
    host::ChildProcess child(options);
    ASSERT_TRUE(child.started());
    auto status = child.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "waits at the named pipe";
    EXPECT_EQ(status->shellCode(), 2);
    const std::string err = readFile(file("stderr.txt"));
    EXPECT_NE(err.find("there is a named pipe of that name"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(fs::is_fifo(file("f1.png")));

    writeFile(file("mine.png"), "mine", 4);
    fs::create_symlink("mine.png", file("g0.png"));
    Outcome run = record({"--start", "06:00:00.00", "--frames", "1", "-o", file("g%d.png")}, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(file("g0.png")));
    EXPECT_EQ(readPng(file("mine.png")).width, 320u);
}

// On a full disk a linked user's file is never cut short and the link never removed, whatever
// the output, and the cause is the system's. The disk is a small file system in a mount
// namespace of the test's own.
TEST_F(RecordTest, AFullDiskLeavesALinkedFileAndItsLinkAsTheyWere) {
    fs::create_directory(file("disk"));
    const std::string script = R"sh(
mount -t tmpfs -o size=192k none "$1" 2>/dev/null || exit 77
cd "$1" || exit 77
printf mine > mine.png; ln -s mine.png f0.png
printf mine > mine.raw; ln -s mine.raw out.raw
head -c 1000000 /dev/zero > filler 2>/dev/null
for output in f%d.png out.raw; do
  "$2" --start 06:00:00.00 --frames 2 -o "$1/$output" 2>"$3"; echo "exit $?"; cat "$3"
done
echo "files $(cat mine.png) $(cat mine.raw) $(readlink f0.png) $(readlink out.raw)"
ls -A | tr '\n' ' '; echo
)sh";
    Outcome run = runProgram("unshare", {"--map-root-user", "--mount", "sh", "-c", script, "sh",
                                         file("disk").string(), GLASSPANE_RECORD_EXECUTABLE,
                                         file("err.txt").string()},
                             folder_);
    if (run.exitCode == 77 || (run.exitCode != 0 && run.out.empty()))
        GTEST_SKIP() << "no mount namespace of our own here, so no small file system to fill: " << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("libpng"), std::string::npos) << run.out;
    const std::string full = "No space left on device";
    EXPECT_NE(run.out.find("exit 2\nglasspane-record: " + (file("disk") / "f0.png").string() + ": " + full),
              std::string::npos) << run.out;
    // Raw frames that cannot fit are refused before the run.
    EXPECT_NE(run.out.find("exit 2\nglasspane-record: -o " + (file("disk") / "out.raw").string() + ": "),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find("files mine mine mine.png mine.raw\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nf0.png filler mine.png mine.raw out.raw \n"), std::string::npos) << run.out;
}

// A video or a still that does not fit fails, in every form, however little or much of it
// fitted: the earlier file is left as it was, no hidden file stays, and the line says the disk is
// full. (The muxer of a webm keeps its clusters until the trailer, so only the trailer's write
// or the file's close finds the disk full: a failure that the encoder reports only in words.)
TEST_F(EncodedTest, AnOutputThatDoesNotFitFailsInEveryForm) {
    fs::create_directory(file("disk"));
    const std::string script = R"sh(
mount -t tmpfs -o size=256k none "$1" 2>/dev/null || exit 77
cd "$1" || exit 77
printf earlier > "out.$2"
avail=$(df -B1 --output=avail . | tail -n 1)
head -c $(( avail - $3 * 1024 )) /dev/zero > filler 2>/dev/null
shift 3
"$@" 2>../err.txt; echo "exit $?"
echo "earlier $(cat out.* | head -c 7)"
ls -A | tr '\n' ' '; echo
)sh";
    struct Case {
        const char* form;
        int freeKiB;
        std::vector<std::string> args;
    } cases[] = {
        {"webm", 20, {"--frames", "140"}},
        {"webm", 60, {"--frames", "140"}},
        {"webm", 150, {"--frames", "300"}},
        {"mp4", 60, {"--frames", "140"}},
        {"mp4", 60, {"--frames", "140", "--for-sharing"}},
        {"mkv", 60, {"--frames", "20"}},
        {"gif", 60, {"--frames", "140"}},
        {"png", 20, {"--frames", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " with " + std::to_string(c.freeKiB) + " KiB free " +
                     (c.args.size() > 2 ? c.args[2] : ""));
        std::vector<std::string> args = {"--map-root-user", "--mount", "sh", "-c", script, "sh", file("disk").string(),
                                         c.form, std::to_string(c.freeKiB), GLASSPANE_RECORD_EXECUTABLE, "--start",
                                         "06:00:00.00", "-o", (file("disk") / ("out." + std::string(c.form))).string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome run = runProgram("unshare", args, folder_);
        if (run.exitCode == 77 || (run.exitCode != 0 && run.out.empty()))
            GTEST_SKIP() << "no mount namespace of our own here, so no small file system to fill: " << run.err;
        const std::string err = readFile(file("err.txt"));
        EXPECT_NE(run.out.find("exit 2\n"), std::string::npos) << run.out << err;
        EXPECT_NE(run.out.find("\nearlier earlier\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\nfiller out." + std::string(c.form) + " \n"), std::string::npos) << run.out;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// Raw frames to a device that takes nothing more fail with the device's words, after the
// frames that went out.
TEST_F(RecordTest, RawFramesToAFullDeviceFail) {
    Outcome run = record({"--start", "06:00:00.00", "--frames", "3", "-o", "/dev/full"}, folder_);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("/dev/full: No space left on device after 0 frames"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// A file that grows past the size limit (ulimit -f) says so, whether the recorder writes it or
// ffmpeg does (ffmpeg is ended by the limit's signal), and the earlier file is kept.
TEST_F(EncodedTest, AFileGrownPastTheSizeLimitSaysSo) {
    for (const char* name : {"out.raw", "out.png", "out.mp4", "out.gif"}) {
        SCOPED_TRACE(name);
        writeFile(file(name), "earlier", 7);
        Outcome run = runProgram("prlimit", {"--fsize=100000", GLASSPANE_RECORD_EXECUTABLE, "--start", "06:00:00.00",
                                             "--frames", "30", "-o", file(name).string()},
                                 folder_);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("the file grew past the size limit (ulimit -f: 100,000 bytes)"), std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(readFile(file(name)), "earlier");
    }
    for (const auto& name : namesIn(folder_)) EXPECT_NE(name[0], '.') << name;
}

// A name as long as the system allows is taken in every form: the hidden name beside it is
// shortened where it would be longer.
TEST_F(EncodedTest, NamesOfTheSystemsLongestLengthWork) {
    for (const std::string& name : {std::string(251, 'r') + ".raw", std::string(251, 'm') + ".mkv",
                                   std::string(249, 'p') + "%02d.png"}) {
        SCOPED_TRACE(name.substr(248));
        Outcome run = record({"--start", "06:00:00.00", "--frames", "2", "-o", file(name)}, folder_);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    EXPECT_EQ(fs::file_size(file(std::string(251, 'r') + ".raw")), 2 * FrameBytes);
    EXPECT_TRUE(fs::exists(file(std::string(251, 'm') + ".mkv")));
    EXPECT_TRUE(fs::exists(file(std::string(249, 'p') + "01.png")));
}

// ---- stopped by a signal -----------------------------------------------------------------------

struct StopCase {
    const char* name;
    const char* output;  // in the test's folder
    int signal;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StoppedBySignal : public RecordTest, public ::testing::WithParamInterface<StopCase> {
protected:
    // The recorder as a terminal's foreground job: in a process group of its own that the
    // signal reaches as a whole, as Ctrl-C does.
    std::unique_ptr<host::ChildProcess> startJob(const std::vector<std::string>& args,
                                                 const std::optional<std::string>& path = std::nullopt) {
        host::ChildOptions options;
        options.arguments = {GLASSPANE_RECORD_EXECUTABLE};
        options.arguments.insert(options.arguments.end(), args.begin(), args.end());
        options.output = host::ChildStream::writeTo(file("stdout.txt").string());
        options.error = host::ChildStream::writeTo(file("stderr.txt").string());
        options.ownProcessGroup = true;
        if (path) options.environment = {{"PATH", *path}};
        return std::make_unique<host::ChildProcess>(options);
    }
    // A long run into out/OUTPUT, where an earlier OUTPUT holds "earlier".
    std::unique_ptr<host::ChildProcess> startLongRun(const std::string& output) {
        fs::create_directory(file("out"));
        writeFile(file("out/" + output), "earlier", 7);
        return startJob({"--start", "06:00:00.00", "--frames", "20000", "-o", file("out/" + output).string()});
    }
    // Waits until the folder holds the run's hidden file, with something in it.
    bool waitForOutput(const fs::path& folder) {
        for (int i = 0; i < 600; ++i) {
            for (const auto& name : namesIn(folder)) {
                std::error_code ignored;
                if (name[0] == '.' && fs::file_size(folder / name, ignored) > 0 && !ignored) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void expectStopped(host::ChildProcess& job, int signal) {
        auto status = job.wait(std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_EQ(status->shellCode(), 128 + signal);
        std::string err = readFile(file("stderr.txt"));
        EXPECT_NE(err.find("glasspane-record: stopped after "), std::string::npos) << err;
        EXPECT_EQ(err.find("ffmpeg failed"), std::string::npos) << err;
        EXPECT_EQ(readFile(file("stdout.txt")), "");
    }
};

// Mid-run: the whole group gets the signal, ffmpeg included if it were in it; the recorder's
// own stop decides, every time: nothing of the run is left and the earlier output is kept.
TEST_P(StoppedBySignal, MidRunEndsWithTheSignalsCodeAndLeavesNothing) {
    const StopCase& c = GetParam();
    auto job = startLongRun(c.output);
    ASSERT_TRUE(job->started());
    ASSERT_TRUE(waitForOutput(file("out"))) << readFile(file("stderr.txt"));
    ASSERT_TRUE(job->signal(c.signal));
    expectStopped(*job, c.signal);
    EXPECT_EQ(namesIn(file("out")), std::set<std::string>{c.output});
    EXPECT_EQ(readFile(file(std::string("out/") + c.output)), "earlier");
}

// The processes whose command line names `folder` (ffmpeg writing there), by their ids.
std::vector<int> processesNaming(const fs::path& folder) {
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (readFile(entry.path() / "cmdline").find(folder.string()) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

// Ended outright (SIGKILL, which no handler sees), the recorder takes ffmpeg with it, and its
// unfinished file goes too: no hidden video is completed beside the output.
class KilledOutright : public StoppedBySignal {};

TEST_P(KilledOutright, LeavesNoProcessAndNoFile) {
    const StopCase& c = GetParam();
    auto job = startLongRun(c.output);
    ASSERT_TRUE(job->started());
    ASSERT_TRUE(waitForOutput(file("out"))) << readFile(file("stderr.txt"));
    ASSERT_EQ(kill(job->pid(), c.signal), 0);
    auto status = job->wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->signal, c.signal);
    // The bound only keeps a fault from hanging the test.
    for (int i = 0; i < 600 && (!processesNaming(file("out")).empty() || namesIn(file("out")).size() > 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<int> left = processesNaming(file("out"));
    EXPECT_TRUE(left.empty()) << "ffmpeg runs on";
    for (int pid : left) kill(pid, SIGKILL);
    EXPECT_EQ(namesIn(file("out")), std::set<std::string>{c.output});
    EXPECT_EQ(readFile(file(std::string("out/") + c.output)), "earlier");
}

// A stopped run of PNG frames keeps the frames it wrote, each complete, as --help says: every
// frame is a picture of its own, and those written may have replaced a run's before them.
TEST_F(StoppedBySignal, PngFramesAreKeptAsTheHelpSays) {
    Outcome help = record({"--help"}, folder_);
    std::string words;  // its lines run on as one
    for (char c : help.out)
        if (!std::isspace(static_cast<unsigned char>(c))) words += c;
        else if (!words.empty() && words.back() != ' ') words += ' ';
    EXPECT_NE(words.find("removed but for PNG frames, each complete, which are kept"), std::string::npos) << help.out;
    fs::create_directory(file("out"));
    auto job = startJob({"--start", "06:00:00.00", "--frames", "20000", "-o", file("out/f%d.png").string()});
    ASSERT_TRUE(job->started());
    for (int i = 0; i < 600 && !fs::exists(file("out/f2.png")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(job->signal(SIGINT));
    expectStopped(*job, SIGINT);
    const std::set<std::string> names = namesIn(file("out"));
    ASSERT_GE(names.size(), 3u);
    const auto frame = [](std::size_t k) {
        std::string name = "f";
        name += std::to_string(k);
        name += ".png";
        return name;
    };
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(names.count(frame(k)), 1u);  // no hidden file, no gap
        EXPECT_EQ(readPng(file("out") / frame(k)).width, 320u);
    }
    std::string said = "frames 0 to ";
    said += std::to_string(names.size() - 1);
    said += " were written (" + (file("out") / frame(0)).string() + " to ";
    said += (file("out") / frame(names.size() - 1)).string() + ")";
    const std::string err = readFile(file("stderr.txt"));
    EXPECT_NE(err.find(said), std::string::npos) << err;
}

class StoppedWhileEncoding : public StoppedBySignal {};

// After the last frame, while ffmpeg finishes: a stop still counts until it has ended.
TEST_P(StoppedWhileEncoding, StillCountsUntilTheEncoderHasEnded) {
    const StopCase& c = GetParam();
    fs::create_directory(file("slow"));
    // An encoder that takes everything, says so, and then takes its time over the end.
    writeScript(file("slow/ffmpeg"), "#!/bin/sh\ncat > /dev/null\ntouch '" + file("slow/reading-done").string() +
                                         "'\nsleep 60\nfor last; do :; done\necho done > \"${last#file:}\"\n");
    fs::create_directory(file("out"));
    auto job = startJob({"--start", "06:00:00.00", "--frames", "3", "-o", file(std::string("out/") + c.output).string()},
                        file("slow").string() + ":/usr/bin:/bin");
    ASSERT_TRUE(job->started());
    for (int i = 0; i < 600 && !fs::exists(file("slow/reading-done")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(file("slow/reading-done"))) << readFile(file("stderr.txt"));
    ASSERT_TRUE(job->signal(c.signal));
    expectStopped(*job, c.signal);
    EXPECT_EQ(namesIn(file("out")), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBySignal,
                         ::testing::Values(StopCase{"InterruptRaw", "clip.raw", SIGINT},
                                           StopCase{"TerminateRaw", "clip.raw", SIGTERM},
                                           // A closed terminal, a dropped remote session.
                                           StopCase{"HangUpRaw", "clip.raw", SIGHUP},
                                           StopCase{"QuitRaw", "clip.raw", SIGQUIT},
                                           StopCase{"UserTwoRaw", "clip.raw", SIGUSR2},
                                           StopCase{"AlarmRaw", "clip.raw", SIGALRM},
                                           StopCase{"RealTimeRaw", "clip.raw", SIGRTMIN + 1}),
                         [](const auto& info) { return std::string(info.param.name); });
// With the real ffmpeg, which is stopped too.
INSTANTIATE_TEST_SUITE_P(EncodedSignals, StoppedBySignal,
                         ::testing::Values(StopCase{"InterruptVideo", "clip.mkv", SIGINT},
                                           StopCase{"TerminateVideo", "clip.mp4", SIGTERM},
                                           StopCase{"HangUpVideo", "clip.mkv", SIGHUP},
                                           StopCase{"UserOneVideo", "clip.mp4", SIGUSR1}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Signals, KilledOutright,
                         ::testing::Values(StopCase{"Raw", "clip.raw", SIGKILL}, StopCase{"Mkv", "clip.mkv", SIGKILL},
                                           StopCase{"Mp4", "clip.mp4", SIGKILL}, StopCase{"Webm", "clip.webm", SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Signals, StoppedWhileEncoding,
                         ::testing::Values(StopCase{"Interrupt", "clip.mkv", SIGINT},
                                           StopCase{"Terminate", "clip.mp4", SIGTERM},
                                           StopCase{"HangUp", "clip.mp4", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glasspane::record
