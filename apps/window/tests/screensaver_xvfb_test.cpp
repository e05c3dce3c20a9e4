// glasspane as the X desktop's screensaver, on a virtual X screen: it draws into a window it did
// not make (one the test makes, named by --window-id or XSCREENSAVER_WINDOW, or the root window)
// at 4:3 between black bars, leaves the keyboard and pointer free, lets keys pass, and ends on
// SIGTERM within a second as Esc ends it. Where the xscreensaver package is installed, its
// daemon runs glasspane as its only hack. Screenshots go to the test output folder.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef Status

#include <pwd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <sstream>

#include "doors/exit_codes.h"
#include "frame/system.h"
#include "mode_picture.h"
#include "xvfb_support.h"

namespace {

using namespace glasspane::xvfb;
namespace fs = std::filesystem;

const fs::path OutputDir = fs::path(GLASSPANE_TEST_OUTPUT_DIR) / "screensaver";

std::string creditsOnStdout() {
    std::string text = glasspane::CreditsText;
    text.erase(text.find('$'));
    return text;
}

std::string hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// A window the test makes and keeps, as the screensaver makes its own: black, mapped, with no
// window manager to move it.
class MadeWindow {
public:
    enum Kind { Shows, InputOnlyWindow };
    MadeWindow(const std::string& display, int x, int y, int width, int height, Kind kind = Shows) {
        display_ = XOpenDisplay(display.c_str());
        if (display_ == nullptr) return;
        const int screen = DefaultScreen(display_);
        if (kind == InputOnlyWindow) {
            XSetWindowAttributes none{};
            window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                    0, InputOnly, CopyFromParent, 0, &none);
        } else {
            window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y,
                                          static_cast<unsigned>(width), static_cast<unsigned>(height),
                                          0, BlackPixel(display_, screen), BlackPixel(display_, screen));
        }
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~MadeWindow() {
        if (display_ == nullptr) return;
        destroy();
        XCloseDisplay(display_);
    }
    MadeWindow(const MadeWindow&) = delete;
    MadeWindow& operator=(const MadeWindow&) = delete;

    unsigned long id() const { return window_; }
    // As another client may: the server takes any size up to 32767 × 32767.
    void resize(int width, int height) {
        XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(display_, False);
    }
    void destroy() {
        if (window_ == 0) return;
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }
    // Whether this client can take the keyboard and the pointer: nobody else holds them.
    bool inputIsFree() {
        const Window root = DefaultRootWindow(display_);
        const int keyboard = XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        const int pointer = XGrabPointer(display_, root, False, ButtonPressMask, GrabModeAsync,
                                         GrabModeAsync, None, None, CurrentTime);
        XUngrabKeyboard(display_, CurrentTime);
        XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
        return keyboard == GrabSuccess && pointer == GrabSuccess;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

Environment displayAnd(const std::string& display, Environment more) {
    more.push_back(displayVariable(display));
    return more;
}

// It ended as the system ends on Esc: exit code 0, the credits text and nothing else.
void expectCleanEnd(Program& program, Clock::duration within) {
    const auto status = program.waitForExit(within);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_EQ(status->signal, 0) << "ended by signal " << status->signal << "\n" << program.err();
    EXPECT_EQ(status->code, 0) << program.err();
    EXPECT_EQ(program.out(), creditsOnStdout());
}

struct TargetCase {
    const char* name;
    enum { WindowIdOption, EnvironmentVariable, RootWindow } target;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class ScreensaverTarget : public testing::TestWithParam<TargetCase> {};

// The screen is larger than the made window, and the window wider than 4:3: the picture is
// 1600 × 1200 in the window's middle, with bars of 100 columns at its sides.
TEST_P(ScreensaverTarget, DrawsTheModeAtFourByThreeLetsInputPassAndEndsOnSigterm) {
    const TargetCase& c = GetParam();
    const bool root = c.target == TargetCase::RootWindow;
    Xvfb x(root ? 1600 : 1900, root ? 1200 : 1300);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    MadeWindow made(x.display(), 40, 50, 1800, 1200);
    ASSERT_NE(made.id(), 0UL) << "no window made";

    std::vector<std::string> argv{GLASSPANE_WINDOW_EXE, "--root"};
    Environment environment{{"XSCREENSAVER_WINDOW", std::nullopt}};
    if (c.target == TargetCase::WindowIdOption) argv = {GLASSPANE_WINDOW_EXE, "--window-id", hex(made.id())};
    if (c.target == TargetCase::EnvironmentVariable)
        environment = {{"XSCREENSAVER_WINDOW", std::to_string(made.id())}};
    if (root) made.destroy();  // the root window alone, as a bare session has it
    const int boxLeft = root ? 0 : 140;
    const int boxTop = root ? 0 : 50;

    const auto before = screenshot(x.display(), OutputDir);
    ASSERT_TRUE(before.has_value()) << "no screenshot before the run";

    Program program(argv, displayAnd(x.display(), environment), OutputDir, c.name);
    std::string fault = "no screenshot";
    const auto shot = screenshotUntil(x.display(), OutputDir, Clock::now() + 60s, [&](const Screenshot& s) {
        fault = modePictureFault(s, boxLeft, boxTop);
        return fault.empty();
    });
    ASSERT_TRUE(shot.has_value()) << fault << "\n" << program.err();
    screenshot(x.display(), OutputDir, std::string(c.name) + ".png");
    if (!root) {
        EXPECT_EQ(barsFault(*shot, {40, 50, 1800, 1200}, {boxLeft, boxTop, 1600, 1200}), "");
    }

    // No grab is held, and keys reach nothing: Esc leaves it running.
    {
        MadeWindow probe(x.display(), 0, 0, 1, 1);
        EXPECT_TRUE(probe.inputIsFree()) << "the keyboard or the pointer is grabbed";
    }
    runCommand({"xdotool", "key", "Escape"}, displayAnd(x.display(), {}));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(program.running()) << "ended on a key\n" << program.err();

    kill(program.pid(), SIGTERM);
    expectCleanEnd(program, 1s);

    // The window shows again what it showed before the run (the root window its background),
    // not the last picture.
    const auto after = screenshotUntil(x.display(), OutputDir, Clock::now() + 10s,
                                       [&](const Screenshot& s) { return s.rgb == before->rgb; });
    EXPECT_TRUE(after.has_value()) << "the last picture stays in the window";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ScreensaverTarget,
    testing::Values(TargetCase{"window_id_option", TargetCase::WindowIdOption},
                    TargetCase{"xscreensaver_window", TargetCase::EnvironmentVariable},
                    TargetCase{"root_window", TargetCase::RootWindow}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a window manager the pane in the root window is none of its windows: the manager lists
// no window of glasspane's, frames nothing, and the picture fills the screen between its bars.
TEST(ScreensaverWindow, OnTheRootWindowNothingIsManaged) {
    setenv("GLASSPANE_TEST_WINDOW_MANAGER", "openbox", 1);
    Xvfb x(1920, 1200);
    unsetenv("GLASSPANE_TEST_WINDOW_MANAGER");
    if (x.display().empty()) GTEST_SKIP() << "no openbox to manage the screen (scripts/deps/window.txt)";
    auto managed = [&] {
        const fs::path listed = OutputDir / "managed.txt";
        runCommand({"sh", "-c", "wmctrl -l > \"$0\"", listed.string()}, displayAnd(x.display(), {}));
        std::ifstream in(listed);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(managed(), "") << "the manager lists windows before the run";

    Program program({GLASSPANE_WINDOW_EXE, "--root"},
                    displayAnd(x.display(), {{"XSCREENSAVER_WINDOW", std::nullopt}}), OutputDir,
                    "root_under_openbox");
    std::string fault = "no screenshot";
    const auto shot = screenshotUntil(x.display(), OutputDir, Clock::now() + 60s, [&](const Screenshot& s) {
        fault = modePictureFault(s, 160, 0);
        if (fault.empty()) fault = barsFault(s, {0, 0, 1920, 1200}, {160, 0, 1600, 1200});
        return fault.empty();
    });
    screenshot(x.display(), OutputDir, "root_under_openbox.png");
    ASSERT_TRUE(shot.has_value()) << fault << "\n" << program.err();
    EXPECT_EQ(managed(), "") << "a window of glasspane's is the manager's";
    kill(program.pid(), SIGTERM);
    expectCleanEnd(program, 1s);
}

// -fps shows the pictures a second in the lower left corner, over the picture where there is no
// bar, and nothing else changes.
TEST(ScreensaverWindow, FpsShowsTheFrameRateInACorner) {
    Xvfb x(1600, 1200);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Program program({GLASSPANE_WINDOW_EXE, "-root", "-fps"},
                    displayAnd(x.display(), {{"XSCREENSAVER_WINDOW", std::nullopt}}), OutputDir, "fps");
    std::string fault = "no screenshot";
    const auto shot = screenshotUntil(x.display(), OutputDir, Clock::now() + 60s, [&](const Screenshot& s) {
        fault = rateFault(s, {0, 0, 1600, 1200});
        return fault.empty();
    });
    screenshot(x.display(), OutputDir, "fps.png");
    ASSERT_TRUE(shot.has_value()) << fault << "\n" << program.err();
    kill(program.pid(), SIGTERM);
    expectCleanEnd(program, 1s);
}

// The screensaver may take its window away before it ends the hack: the run ends as by Esc.
TEST(ScreensaverWindow, ItsLossEndsTheRunAsEscDoes) {
    Xvfb x(800, 600);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    MadeWindow made(x.display(), 0, 0, 800, 600);
    Program program({GLASSPANE_WINDOW_EXE, "--window-id", std::to_string(made.id())},
                    displayAnd(x.display(), {}), OutputDir, "lost");
    const auto lit = screenshotUntil(x.display(), OutputDir, Clock::now() + 60s, [](const Screenshot& s) {
        return !s.black(400, 300) || !s.black(200, 200);
    });
    ASSERT_TRUE(lit.has_value()) << program.err();
    made.destroy();
    expectCleanEnd(program, 5s);
}

// The hack ended by a signal other than SIGTERM and SIGINT (its terminal closed, SIGQUIT, a
// processor-time limit) closes the system as Esc does, then says which signal ended it, with
// the shell's code for it.
TEST(ScreensaverWindow, AnotherSignalEndsItWithTheCreditsALineAndItsCode) {
    for (const auto& [signal, name] : {std::pair{SIGHUP, "SIGHUP"}, std::pair{SIGXCPU, "SIGXCPU"}}) {
        SCOPED_TRACE(name);
        Xvfb x(800, 600);
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        MadeWindow made(x.display(), 0, 0, 800, 600);
        Program program({GLASSPANE_WINDOW_EXE, "--window-id", std::to_string(made.id())}, displayAnd(x.display(), {}),
                        OutputDir, std::string("ended_by_") + name);
        const auto lit = screenshotUntil(x.display(), OutputDir, Clock::now() + 60s, [](const Screenshot& s) {
            return !s.black(400, 300) || !s.black(200, 200);
        });
        ASSERT_TRUE(lit.has_value()) << program.err();
        kill(program.pid(), signal);
        const auto status = program.waitForExit(30s);
        ASSERT_TRUE(status.has_value()) << "still running";
        ASSERT_EQ(status->signal, 0) << "ended by signal " << status->signal << "\n" << program.err();
        EXPECT_EQ(status->code, 128 + signal) << program.err();
        EXPECT_EQ(program.out(), creditsOnStdout());
        EXPECT_EQ(program.err(), std::string("glasspane: ended by ") + name + "\n");
    }
}

// Another client makes the window far larger than any screen: the hack draws at most the
// desktop's size, in the window's middle, and its memory stays a desktop's; made small again,
// the window shows the picture once more.
TEST(ScreensaverWindow, AWindowMadeHugeCostsNoMoreThanTheDesktop) {
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    MadeWindow made(x.display(), 0, 0, 640, 480);
    Program program({GLASSPANE_WINDOW_EXE, "--window-id", hex(made.id())}, displayAnd(x.display(), {}),
                    OutputDir, "huge");
    auto lit = [](const Screenshot& s) { return !s.black(320, 240) || !s.black(200, 200); };
    ASSERT_TRUE(screenshotUntil(x.display(), OutputDir, Clock::now() + 60s, lit)) << program.err();

    made.resize(32767, 32767);
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(program.running()) << program.err();
    std::ifstream status("/proc/" + std::to_string(program.pid()) + "/status");
    std::string line;
    long peakKiB = -1;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) peakKiB = std::stol(line.substr(6));
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, 400L * 1024) << "peak resident memory " << peakKiB << " KiB";

    made.resize(640, 480);
    EXPECT_TRUE(screenshotUntil(x.display(), OutputDir, Clock::now() + 30s, lit))
        << "no picture once the window is small again\n" << program.err();
    kill(program.pid(), SIGTERM);
    expectCleanEnd(program, 5s);
    EXPECT_EQ(program.err(), "");
}

struct DepthCase {
    const char* name;
    int depth;
    bool draws;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class ScreensaverDepth : public testing::TestWithParam<DepthCase> {};

// A screen of 16 bits shows the picture as one of 24 does; on an 8-bit screen, whose colours go
// through a colour map, the hack says so on one line and ends as the own window does there,
// with no run begun.
TEST_P(ScreensaverDepth, DrawsOrSaysItCannot) {
    const DepthCase& c = GetParam();
    Xvfb x(640, 480, c.depth);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Program program({GLASSPANE_WINDOW_EXE, "--root"},
                    displayAnd(x.display(), {{"XSCREENSAVER_WINDOW", std::nullopt}}), OutputDir, c.name);
    if (!c.draws) {
        const auto status = program.waitForExit(30s);
        ASSERT_TRUE(status.has_value()) << "still running on an 8-bit screen";
        ASSERT_EQ(status->signal, 0) << program.err();
        EXPECT_EQ(status->code, glasspane::NoRendererExitCode) << program.err();
        const std::string err = program.err();
        EXPECT_EQ(err.find("glasspane: cannot draw into the window (the window 0x"), 0U) << err;
        EXPECT_NE(err.find("8-bit colours through a colour map"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(program.out(), "");
        return;
    }
    const auto lit = screenshotUntil(x.display(), OutputDir, Clock::now() + 60s, [](const Screenshot& s) {
        return !s.black(320, 240) || !s.black(200, 200);
    });
    ASSERT_TRUE(lit.has_value()) << "nothing drawn\n" << program.err();
    kill(program.pid(), SIGTERM);
    expectCleanEnd(program, 5s);
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreensaverDepth,
                         testing::Values(DepthCase{"depth_16", 16, true}, DepthCase{"depth_8", 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* screensaverWindow;  // nullptr: unset
    int exitCode;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ScreensaverRefusal : public testing::TestWithParam<RefusalCase> {};

// In place of an argument: the id of an InputOnly window the test makes.
const std::string InputOnlyId = "<input-only>";

TEST_P(ScreensaverRefusal, SaysWhyOnOneLine) {
    const RefusalCase& c = GetParam();
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    MadeWindow inputOnly(x.display(), 0, 0, 640, 480, MadeWindow::InputOnlyWindow);
    std::vector<std::string> argv{GLASSPANE_WINDOW_EXE};
    for (const std::string& arg : c.args) argv.push_back(arg == InputOnlyId ? hex(inputOnly.id()) : arg);
    Environment environment{{"XSCREENSAVER_WINDOW", c.screensaverWindow
                                                        ? std::optional<std::string>(c.screensaverWindow)
                                                        : std::nullopt}};
    Program program(argv, displayAnd(x.display(), environment), OutputDir, c.name);
    const auto status = program.waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_EQ(status->signal, 0) << program.err();
    EXPECT_EQ(status->code, c.exitCode) << program.err();
    const std::string err = program.err();
    EXPECT_EQ(err.find(c.message), 0U) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(program.out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ScreensaverRefusal,
    testing::Values(
        RefusalCase{"not_an_id", {"--window-id", "pane"}, nullptr, 2, "glasspane: --window-id needs"},
        RefusalCase{"no_id", {"--window-id"}, nullptr, 2, "glasspane: --window-id"},
        RefusalCase{"bad_variable", {"--root"}, "0xnothing", 2, "glasspane: XSCREENSAVER_WINDOW is no window id"},
        RefusalCase{"no_such_window", {"--window-id", "0x1fffff0"}, nullptr, 3,
                    "glasspane: cannot draw into the window (there is no window 0x1fffff0"},
        RefusalCase{"input_only", {"--window-id", InputOnlyId}, nullptr, 3,
                    "glasspane: cannot draw into the window (the window 0x"}),
    [](const auto& info) { return std::string(info.param.name); });

bool onPath(const std::string& program) {
    return runCommand({"sh", "-c", "command -v \"$0\" > /dev/null", program}, {}) == 0;
}

// The real daemon with glasspane as its only hack, found on its search path, activated as a
// user's command would. The daemon runs no hack as root, so a root test runs it as nobody.
TEST(RealScreensaver, RunsGlasspaneOnceItHasAddedItselfToTheList) {
    if (!onPath("xscreensaver") || !onPath("xscreensaver-command")) {
        GTEST_SKIP() << "the xscreensaver package is not installed";
    }
    const fs::path exe = GLASSPANE_WINDOW_EXE;
    std::vector<std::string> asUser;
    const fs::path home = OutputDir / "daemon-home";
    fs::remove_all(home);
    fs::create_directories(home);
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            GTEST_SKIP() << "no user nobody to run the daemon as";
        }
        asUser = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                  "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
        ASSERT_EQ(chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        std::vector<std::string> check = asUser;
        check.insert(check.end(), {"test", "-x", exe.string()});
        if (runCommand(check, {}) != 0) {
            GTEST_SKIP() << "nobody cannot reach " << exe;
        }
    }
    const std::string path = exe.parent_path().string() + ":" + std::getenv("PATH");
    auto asDaemonUser = [&](std::vector<std::string> command) {
        std::vector<std::string> argv = asUser;
        argv.insert(argv.end(), {"env", "HOME=" + home.string(), "PATH=" + path});
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    };
    // A fresh home: glasspane puts itself on the list the screensaver starts from; the test then
    // chooses it as the one hack to show, as a user does in the settings program.
    ASSERT_EQ(runCommand(asDaemonUser({"glasspane", "--add-to-xscreensaver"}), {}), 0);
    std::string list;
    {
        std::ifstream in(home / ".xscreensaver");
        list.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t programs = list.find("programs:");
    const std::size_t entry = list.find("\"Glasspane\" glasspane --root");
    ASSERT_NE(programs, std::string::npos) << list;
    ASSERT_NE(entry, std::string::npos) << list;
    std::size_t index = 0;  // hacks before glasspane's entry: each ends with the value's "\n"
    for (std::size_t at = list.find("\\n", programs); at < entry; at = list.find("\\n", at + 2)) ++index;
    {
        std::ofstream settings(home / ".xscreensaver", std::ios::app);
        settings << "mode: one\nselected: " << index << "\ntimeout: 1:00:00\nlock: False\n"
                 << "splash: False\nfade: False\nunfade: False\ndpmsEnabled: False\n";
    }

    Xvfb x(1600, 1200);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const Environment environment = displayAnd(x.display(), {{"XSCREENSAVER_WINDOW", std::nullopt}});
    Program daemon(asDaemonUser({"xscreensaver", "-no-splash"}), environment, OutputDir, "daemon");
    bool activated = false;
    for (int attempt = 0; attempt < 50 && !activated; ++attempt) {
        std::this_thread::sleep_for(200ms);
        activated = runCommand(asDaemonUser({"xscreensaver-command", "-activate"}), environment) == 0;
    }
    ASSERT_TRUE(activated) << "the daemon took no command\n" << daemon.err();

    std::string fault = "no screenshot";
    const auto shot = screenshotUntil(x.display(), OutputDir, Clock::now() + 60s, [&](const Screenshot& s) {
        fault = modePictureFault(s, 0, 0);
        return fault.empty();
    });
    EXPECT_TRUE(shot.has_value()) << fault << "\n" << daemon.err();
    screenshot(x.display(), OutputDir, "daemon.png");

    runCommand(asDaemonUser({"xscreensaver-command", "-exit"}), environment);
    EXPECT_TRUE(daemon.waitForExit(10s).has_value()) << "the daemon did not exit";
}

}  // namespace
