// The window as a person meets it, on a virtual X screen: the real executable starts full
// screen, its picture is the 320 × 400 mode at 4:3 (grey at first, coloured after the lights
// part), and every way out (Esc, the close button, a destroyed window, SIGTERM, SIGINT) ends
// the system as Esc does. Screenshots go to the test output folder.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frame/system.h"
#include "mode_picture.h"
#include "xvfb_support.h"

namespace {

using namespace glasspane::xvfb;

const std::filesystem::path OutputDir = std::filesystem::path(GLASSPANE_TEST_OUTPUT_DIR) / outputFolder("window");

std::string creditsOnStdout() {
    std::string text = glasspane::CreditsText;
    text.erase(text.find('$'));
    return text;
}

// Runs a command to its end with the given DISPLAY (empty: unset); the exit status.
int runCommand(const std::vector<std::string>& argv, const std::string& display) {
    return glasspane::xvfb::runCommand(argv, {displayVariable(display)});
}

std::optional<Screenshot> screenshot(const std::string& display, const std::string& keep = {}) {
    return glasspane::xvfb::screenshot(display, OutputDir, keep);
}

// The executable under test, its standard output and error kept in files.
class Glasspane : public Program {
public:
    // `output`, when given, is its standard output in place of the file.
    Glasspane(const std::string& display, const std::string& name,
              const std::vector<std::string>& args = {},
              const std::optional<ChildStream>& output = std::nullopt)
        : Program(withExe(args), {displayVariable(display)}, OutputDir, name, output) {}

private:
    static std::vector<std::string> withExe(const std::vector<std::string>& args) {
        std::vector<std::string> argv{GLASSPANE_WINDOW_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
};

// A screen that shows the 320 × 400 mode by exactly 5 × 3, read back into levels.
struct ModeScreen {
    std::string fault;           // empty when every pixel is one the mode can show
    bool lit = false;            // some pixel is not black
    bool grey = true;            // every frame pixel has equal channels (red capped at 14)
    std::vector<int> red, green, blue;  // 320 × 200 levels
};

ModeScreen readModeScreen(const Screenshot& s) {
    ModeScreen m;
    if (s.width != 1600 || s.height != 1200) {
        m.fault = "screen is not 1600 x 1200";
        return m;
    }
    m.red.resize(64000);
    m.green.resize(64000);
    m.blue.resize(64000);
    std::ostringstream fault;
    for (int line = 0; line < 400 && fault.str().empty(); ++line) {
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* p = s.at(5 * x, 3 * line);
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 5; ++dx)
                    if (!std::equal(p, p + 3, s.at(5 * x + dx, 3 * line + dy)))
                        fault << "pixel (" << x << ", " << line << ") is not a uniform 5 x 3 block";
            const std::size_t i = static_cast<std::size_t>(line / 2) * 320 + x;
            if (line % 2 == 0) {  // red/blue line
                const auto r = levelOf(p[0], 14);
                const auto b = levelOf(p[2], 15);
                if (p[1] != 0 || !r || !b) fault << "line " << line << " x " << x << " is no red/blue entry";
                else {
                    m.red[i] = *r;
                    m.blue[i] = *b;
                }
            } else {  // green line
                const auto g = levelOf(p[1], 15);
                if (p[0] != 0 || p[2] != 0 || !g) fault << "line " << line << " x " << x << " is no green entry";
                else m.green[i] = *g;
            }
            if (p[0] != 0 || p[1] != 0 || p[2] != 0) m.lit = true;
            if (!fault.str().empty()) break;
        }
    }
    m.fault = fault.str();
    if (!m.fault.empty()) return m;
    for (std::size_t i = 0; i < 64000; ++i)
        if (m.green[i] != m.blue[i] || m.red[i] != std::min(m.blue[i], 14)) m.grey = false;
    return m;
}

// Takes screenshots until one satisfies `done`, or the deadline passes.
template <class Done>
std::optional<Screenshot> screenshotUntil(const std::string& display, Clock::time_point deadline,
                                          Done done) {
    return glasspane::xvfb::screenshotUntil(display, OutputDir, deadline, done);
}

bool anyLit(const Screenshot& s) {
    for (const std::uint8_t v : s.rgb)
        if (v != 0) return true;
    return false;
}

void pressEscape(const std::string& display) {
    runCommand({"xdotool", "search", "--sync", "--name", "^glasspane$", "windowfocus"}, display);
    runCommand({"xdotool", "keydown", "Escape"}, display);
    std::this_thread::sleep_for(300ms);
    runCommand({"xdotool", "keyup", "Escape"}, display);
}

// It ended as the system ends on Esc: exit code 0, the credits text and nothing else.
void expectEscExit(Glasspane& program) {
    const auto status = program.waitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_EQ(status->signal, 0) << "ended by signal " << status->signal << "\n" << program.err();
    EXPECT_EQ(status->code, 0) << program.err();
    EXPECT_EQ(program.out(), creditsOnStdout());
}

TEST(WindowOnScreen, GreyFirstColourAfterTheSplitAndEscEnds) {
    Xvfb x(1600, 1200);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), "esc");

    // A window manager may show the window framed for a moment before it covers the screen:
    // the first screenshot that shows the mode counts.
    std::string lastFault;
    const auto early = screenshotUntil(x.display(), Clock::now() + 60s, [&](const Screenshot& s) {
        lastFault = readModeScreen(s).fault;
        return anyLit(s) && lastFault.empty();
    });
    ASSERT_TRUE(early.has_value()) << "no picture of the mode appeared; " << lastFault << "\n"
                                   << program.err();
    const auto firstAge = program.age();
    const ModeScreen first = readModeScreen(*early);
    // The lights move as one for the first fifteen seconds of the run clock, which starts
    // before the window's first picture.
    ASSERT_LT(firstAge, 12s) << "first picture too late to be in the grey seconds";
    EXPECT_TRUE(first.lit);
    EXPECT_TRUE(first.grey) << "channels differ in the first seconds";
    screenshot(x.display(), "first-seconds.png");

    std::this_thread::sleep_for(16s - program.age());
    const auto later = screenshotUntil(x.display(), Clock::now() + 40s, [&](const Screenshot& s) {
        const ModeScreen m = readModeScreen(s);
        lastFault = m.fault;
        return m.fault.empty() && m.lit && !m.grey;
    });
    EXPECT_TRUE(later.has_value()) << "no coloured picture after the split; " << lastFault;
    screenshot(x.display(), "after-split.png");

    ASSERT_TRUE(program.running()) << program.err();
    pressEscape(x.display());
    expectEscExit(program);
}

// A quick tap: press and release sent back to back, at any moment of a pass. The keyboard
// controller delivers both, one a poll, so the press is always seen.
TEST(WindowOnScreen, AQuickTapOfEscEndsEveryTime) {
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::mt19937 random(20260218);
    std::uniform_int_distribution<int> moment(0, 40);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("tap " + std::to_string(run));
        Glasspane program(x.display(), "tap");
        ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, anyLit)) << program.err();
        runCommand({"xdotool", "search", "--sync", "--name", "^glasspane$", "windowfocus"}, x.display());
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        runCommand({"xdotool", "key", "Escape"}, x.display());
        expectEscExit(program);
        if (testing::Test::HasFailure()) break;
    }
}

// 1280 × 1024: the 4:3 picture is 1280 × 960 between bars of 32 lines. Columns scale by exactly
// 4; the 400 lines go up by 3 with nearest-neighbour and down to 960 with linear filtering, so a
// screen row is either one line of the mode or a blend of two neighbouring lines, never two
// blended rows in a row.
TEST(WindowOnScreen, SharpScalingWhereFactorsDoNotFitAndTheCloseButtonEnds) {
    Xvfb x(1280, 1024);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), "close");

    // Under a window manager the window may be seen lit before it is full screen (its frame, or
    // the picture at the size it opened at): the shot taken is the first with its bars in place.
    const auto barsBlack = [](const Screenshot& s) {
        for (int y : {0, 31, 992, 1023})
            for (int px = 0; px < s.width; ++px)
                if (s.at(px, y)[0] != 0 || s.at(px, y)[1] != 0 || s.at(px, y)[2] != 0) return false;
        return true;
    };
    const auto shot = screenshotUntil(x.display(), Clock::now() + 60s, [&](const Screenshot& s) {
        return anyLit(s) && s.width == 1280 && s.height == 1024 && barsBlack(s);
    });
    ASSERT_TRUE(shot.has_value()) << "no picture between black bars appeared\n" << program.err();
    ASSERT_EQ(shot->width, 1280);
    ASSERT_EQ(shot->height, 1024);
    screenshot(x.display(), "sharp-1280x1024.png");

    for (int y : {0, 31, 992, 1023})
        for (int px = 0; px < 1280; ++px)
            ASSERT_TRUE(shot->at(px, y)[0] == 0 && shot->at(px, y)[1] == 0 && shot->at(px, y)[2] == 0)
                << "bar not black at (" << px << ", " << y << ")";
    int blended = 0;
    bool previousBlended = false;
    for (int y = 32; y < 992; ++y) {
        bool hasGreen = false;
        bool hasRedBlue = false;
        for (int px = 0; px < 1280; ++px) {
            const std::uint8_t* p = shot->at(px, y);
            ASSERT_TRUE(std::equal(p, p + 3, shot->at(px - px % 4, y)))
                << "columns not in blocks of 4 at (" << px << ", " << y << ")";
            hasGreen = hasGreen || p[1] != 0;
            hasRedBlue = hasRedBlue || p[0] != 0 || p[2] != 0;
        }
        const bool isBlend = hasGreen && hasRedBlue;
        EXPECT_FALSE(isBlend && previousBlended) << "rows " << y - 1 << " and " << y << " both blended";
        blended += isBlend ? 1 : 0;
        previousBlended = isBlend;
    }
    // One blended row to each of the 320 boundaries where a line of the mode is cut in the middle.
    EXPECT_GT(blended, 200);
    EXPECT_LT(blended, 400);

    ASSERT_TRUE(program.running()) << program.err();
    EXPECT_EQ(runCommand({GLASSPANE_SEND_CLOSE_EXE, "glasspane"}, x.display()), 0);
    expectEscExit(program);
}

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where the window's own area is on the screen, as the server has it (a window manager may
// have placed it and put a frame around it).
std::optional<Box> windowBox(const std::string& display) {
    Program geometry({"xdotool", "search", "--sync", "--name", "^glasspane$", "getwindowgeometry", "--shell"},
                     {displayVariable(display)}, OutputDir, "geometry");
    const auto status = geometry.waitForExit(30s);
    if (!status || !status->success()) return std::nullopt;
    std::istringstream lines(geometry.out());
    Box box;
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        for (auto [name, value] : {std::pair{"X=", &box.left}, std::pair{"Y=", &box.top},
                                   std::pair{"WIDTH=", &box.width}, std::pair{"HEIGHT=", &box.height}})
            if (line.rfind(name, 0) == 0) {
                *value = std::stoi(line.substr(std::string_view(name).size()));
                ++found;
            }
    }
    return found == 4 ? std::optional<Box>(box) : std::nullopt;
}

// --window: a 960 × 720 window, in the middle of a 1600 × 1200 screen where no window manager
// places it, with the rest of the screen black; Esc ends it as in full screen.
TEST(WindowOnScreen, TheWindowOptionOpensA4By3WindowAndEscEnds) {
    Xvfb x(1600, 1200);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const bool managed = std::getenv("GLASSPANE_TEST_WINDOW_MANAGER") != nullptr;
    Glasspane program(x.display(), "windowed", {"--window", "--text", "in a/window"});
    const auto shot = screenshotUntil(x.display(), Clock::now() + 60s, anyLit);
    ASSERT_TRUE(shot.has_value()) << "no picture appeared\n" << program.err();
    screenshot(x.display(), "windowed.png");
    const std::optional<Box> box = windowBox(x.display());
    ASSERT_TRUE(box.has_value()) << "no window found";
    EXPECT_EQ(box->width, 960);
    EXPECT_EQ(box->height, 720);
    if (!managed) {
        EXPECT_EQ(box->left, (1600 - 960) / 2);
        EXPECT_EQ(box->top, (1200 - 720) / 2);
    }
    // What is lit lies inside the window's box (the glass's own border rows and columns are
    // black), and fills most of it; a window manager's frame lies outside.
    int left = shot->width, right = -1, top = shot->height, bottom = -1;
    bool litOutside = false;
    for (int y = 0; y < shot->height; ++y)
        for (int px = 0; px < shot->width; ++px) {
            const std::uint8_t* p = shot->at(px, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            const bool inside = px >= box->left && px < box->left + box->width && y >= box->top &&
                                y < box->top + box->height;
            if (!inside) {
                litOutside = true;
                continue;
            }
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (!managed) {
        EXPECT_FALSE(litOutside) << "the screen outside the window is not black";
    }
    EXPECT_GT(right - left, 900);
    EXPECT_GT(bottom - top, 680);
    ASSERT_TRUE(program.running()) << program.err();
    pressEscape(x.display());
    expectEscExit(program);
}

// The command line is read before any display is touched: with no X server to reach, bad
// options still say what is wrong with them, and --help and --version answer.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> says;  // on standard output for exit code 0, on standard error else
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, IsReadBeforeAnyWindowOpens) {
    const CommandLineCase& c = GetParam();
    Glasspane program(":9173", c.name, c.args);
    const auto status = program.waitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_EQ(status->signal, 0) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, c.exitCode) << program.err();
    const std::string said = c.exitCode == 0 ? program.out() : program.err();
    for (const std::string& words : c.says) EXPECT_NE(said.find(words), std::string::npos) << said;
    if (c.exitCode != 0) {
        EXPECT_EQ(said.rfind("glasspane: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find("no display"), std::string::npos) << said;
        EXPECT_EQ(program.out(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    testing::Values(
        CommandLineCase{"help", {"--help"}, 0,
                        {"--window", "--look", "--pages", "--text", "Esc", "Alt+Enter", "F11", "F2"}},
        CommandLineCase{"version", {"--version"}, 0, {"glasspane 1."}},
        CommandLineCase{"unknown", {"--fullscreen"}, 2, {"--fullscreen"}},
        CommandLineCase{"look", {"--look", "neon"}, 2, {"--look", "neon"}},
        CommandLineCase{"missing_value", {"--text"}, 2, {"--text"}},
        CommandLineCase{"too_long", {"--text", "ok", "--text", "a line far too long for the glass"}, 2,
                        {"page 2 (\"a line far too long for the glass\") does not fit"}},
        CommandLineCase{"six_texts", {"--text", "1", "--text", "2", "--text", "3", "--text", "4",
                                      "--text", "5", "--text", "6"}, 2, {"6 texts"}},
        CommandLineCase{"no_font_letter", {"--text", "\xf0\x93\x80\x80"}, 2, {"U+13000"}},
        CommandLineCase{"pages_missing", {"--pages", "no-such-pages.bin"}, 2, {"--pages no-such-pages.bin"}},
        CommandLineCase{"pages_and_text", {"--pages", "a.bin", "--text", "b"}, 2, {"--pages", "--text"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndingCase {
    const char* name;
    enum { Signal, DestroyWindow } how;
    int signal;
    const char* line = nullptr;  // a signal that ends it with 128 + the signal says so
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class WindowEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(WindowEnding, EndsAsEscDoes) {
    const EndingCase& c = GetParam();
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), c.name);
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, anyLit)) << program.err();
    if (c.line != nullptr) {
        // Any other signal that would end it closes the system the same way, with its credits,
        // and then says which signal ended it, with the shell's code for it.
        kill(program.pid(), c.signal);
        const auto status = program.waitForExit(60s);
        ASSERT_TRUE(status.has_value()) << "still running";
        ASSERT_EQ(status->signal, 0) << "ended by signal " << status->signal << "\n" << program.err();
        EXPECT_EQ(status->code, 128 + c.signal) << program.err();
        EXPECT_EQ(program.out(), creditsOnStdout());
        EXPECT_EQ(program.err(), std::string("glasspane: ended by ") + c.line + "\n");
        return;
    }
    if (c.how == EndingCase::Signal) {
        kill(program.pid(), c.signal);
    } else {
        // Another client destroys the window: the system runs on in a new one, and Esc there
        // ends it.
        runCommand({"xdotool", "search", "--sync", "--name", "^glasspane$", "windowclose"}, x.display());
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(program.running()) << program.err();
        ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, anyLit)) << "no new window";
        pressEscape(x.display());
    }
    expectEscExit(program);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowEnding,
                         testing::Values(EndingCase{"sigterm", EndingCase::Signal, SIGTERM},
                                         EndingCase{"sigint", EndingCase::Signal, SIGINT},
                                         EndingCase{"sighup", EndingCase::Signal, SIGHUP, "SIGHUP"},
                                         EndingCase{"sigquit", EndingCase::Signal, SIGQUIT, "SIGQUIT"},
                                         EndingCase{"sigusr1", EndingCase::Signal, SIGUSR1, "SIGUSR1"},
                                         EndingCase{"sigxcpu", EndingCase::Signal, SIGXCPU, "SIGXCPU"},
                                         EndingCase{"destroyed", EndingCase::DestroyWindow, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another client destroys the window again and again (under a window manager, too, which gets
// in between): each time the system runs on in a new window, and SIGTERM still ends it within
// a second, as Esc does.
TEST(WindowOnScreen, FiveDestroysInARowEachBringTheWindowBack) {
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), "destroyed-five");
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, anyLit)) << program.err();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("destroy " + std::to_string(round + 1));
        ASSERT_EQ(runCommand({"xdotool", "search", "--sync", "--name", "^glasspane$", "windowclose"},
                             x.display()),
                  0);
        // The new window is there, and shows the picture.
        const auto deadline = Clock::now() + 30s;
        bool back = false;
        while (!back && Clock::now() < deadline && program.running()) {
            std::this_thread::sleep_for(200ms);
            back = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^glasspane$"},
                              x.display()) == 0;
        }
        ASSERT_TRUE(back) << "no new window\n" << program.err();
        ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 30s, anyLit)) << "nothing shown";
    }
    kill(program.pid(), SIGTERM);
    const auto status = program.waitForExit(1s);
    ASSERT_TRUE(status.has_value()) << "SIGTERM left it running";
    EXPECT_EQ(status->signal, 0);
    EXPECT_EQ(status->code, 0) << program.err();
    EXPECT_EQ(program.out(), creditsOnStdout());
}

// Another program makes the window far larger than any screen: it is brought back to the
// desktop's size, the picture goes on, and nothing crashes.
TEST(WindowOnScreen, AWindowMadeHugeComesBackToTheDesktopsSize) {
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), "huge");
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, anyLit)) << program.err();
    runCommand({"xdotool", "search", "--sync", "--name", "^glasspane$", "windowsize", "%@", "32767", "32767"},
               x.display());
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(program.running()) << program.err();
    const auto shot = screenshotUntil(x.display(), Clock::now() + 30s, anyLit);
    ASSERT_TRUE(shot.has_value()) << "no picture after the resize\n" << program.err();
    ASSERT_TRUE(program.running()) << program.err();
    pressEscape(x.display());
    expectEscExit(program);
}

struct LostDisplayCase {
    const char* name;
    enum { ServerEnds, ClientKilled, ServerStopsAnswering } how;
    const char* says;
    Clock::duration within;
};

void PrintTo(const LostDisplayCase& c, std::ostream* os) { *os << c.name; }

class LostDisplay : public testing::TestWithParam<LostDisplayCase> {};

// The display goes away under the running system: it ends as every other way out does, with
// the credits text, in its own one line and with the no-display exit code.
TEST_P(LostDisplay, EndsWithTheCreditsAndTheNoDisplayCode) {
    const LostDisplayCase& c = GetParam();
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), c.name);
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, anyLit)) << program.err();
    if (c.how == LostDisplayCase::ServerEnds) {
        x.server().signal(SIGKILL);
        x.server().wait();
    } else if (c.how == LostDisplayCase::ClientKilled) {
        runCommand({"xdotool", "search", "--sync", "--name", "^glasspane$", "windowkill"}, x.display());
    } else {
        // The program is soon held up waiting for the server; SIGTERM must still end it.
        x.server().signal(SIGSTOP);
        std::this_thread::sleep_for(300ms);
        kill(program.pid(), SIGTERM);
    }
    const auto status = program.waitForExit(c.within);
    if (c.how == LostDisplayCase::ServerStopsAnswering) x.server().signal(SIGCONT);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_EQ(status->signal, 0) << "ended by signal " << status->signal << "\n" << program.err();
    EXPECT_EQ(status->code, 2) << program.err();
    EXPECT_EQ(program.out(), creditsOnStdout());
    EXPECT_EQ(program.err(), c.says);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LostDisplay,
    testing::Values(LostDisplayCase{"server_ends", LostDisplayCase::ServerEnds,
                                    "glasspane: the display was lost (its connection closed)\n", 60s},
                    LostDisplayCase{"client_killed", LostDisplayCase::ClientKilled,
                                    "glasspane: the display was lost (its connection closed)\n", 60s},
                    LostDisplayCase{"server_stops_answering", LostDisplayCase::ServerStopsAnswering,
                                    "glasspane: the display stopped answering; ended without it\n", 1s}),
    [](const auto& info) { return std::string(info.param.name); });

// On a terminal the credits are followed by one line break, so that the shell's prompt starts a
// line of its own; to a file (every other test here) the bytes are the system's.
TEST(WindowOnScreen, OnATerminalTheCreditsEndTheirLine) {
    int terminal = -1;
    int side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(side, &raw);
    cfmakeraw(&raw);  // the bytes as written, no line discipline between
    tcsetattr(side, TCSANOW, &raw);
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    {
        Glasspane program(x.display(), "terminal", {}, ChildStream::descriptor(side));
        close(side);
        ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, anyLit)) << program.err();
        pressEscape(x.display());
        const auto status = program.waitForExit(60s);
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_TRUE(status->success()) << program.err();
    }
    std::string shown;
    pollfd p{terminal, POLLIN, 0};
    while (poll(&p, 1, 500) > 0) {
        char buffer[256];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    close(terminal);
    EXPECT_EQ(shown, creditsOnStdout() + "\n");
}

// On an X desktop of two monitors (1920 × 1200, then 1600 × 1200 right of it): --screen list names
// both, --screen 2 fills the second at 4:3 and leaves the first dark, F11 there and back keeps it
// on the second, and without --screen the picture goes to the monitor with the pointer.
TEST(WindowOnScreens, TheScreenChosenIsFilledAndKeptThroughAWindow) {
    DummyScreens x(OutputDir / "two-monitors", {{1920, 1200}, {1600, 1200}});
    if (!x.unavailable().empty()) GTEST_SKIP() << x.unavailable();
    Glasspane list(x.display(), "screens-list", {"--screen", "list"});
    const auto listed = list.waitForExit(30s);
    ASSERT_TRUE(listed.has_value()) << "still running";
    EXPECT_EQ(listed->code, 0) << list.err();
    EXPECT_EQ(list.out(), "1  DUMMY0  1920 x 1200 at 0, 0\n2  DUMMY1  1600 x 1200 at 1920, 0\n");

    const glasspane::xvfb::Box first{0, 0, 1920, 1200};
    auto secondFilled = [&](std::string& fault) {
        return [&](const Screenshot& s) {
            fault = modePictureFault(s, 1920, 0);
            if (fault.empty()) fault = barsFault(s, first, {});
            return fault.empty();
        };
    };
    std::string fault = "no screenshot";
    Glasspane program(x.display(), "screen-2", {"--screen", "2"});
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, secondFilled(fault)))
        << fault << "\n" << program.err();
    screenshot(x.display(), "screen-2.png");

    // In a window: on the second monitor, nothing of it on the first.
    runCommand({"xdotool", "search", "--sync", "--name", "^glasspane$", "windowfocus", "key", "F11"}, x.display());
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, [&](const Screenshot& s) {
        fault = barsFault(s, first, {});
        if (fault.empty() && modePictureFault(s, 1920, 0).empty()) fault = "still full screen";
        if (fault.empty()) fault = litBoxFault(s, {1920 + 320, 240, 960, 720});
        return fault.empty();
    })) << fault << "\n" << program.err();
    screenshot(x.display(), "screen-2-windowed.png");
    runCommand({"xdotool", "search", "--sync", "--name", "^glasspane$", "windowfocus", "key", "F11"}, x.display());
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, secondFilled(fault)))
        << fault << "\n" << program.err();
    pressEscape(x.display());
    expectEscExit(program);

    // Without --screen: the monitor with the pointer.
    runCommand({"xdotool", "mousemove", "2500", "600"}, x.display());
    Glasspane pointed(x.display(), "screen-of-the-pointer");
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, secondFilled(fault)))
        << fault << "\n" << pointed.err();
    pressEscape(x.display());
    expectEscExit(pointed);
}

// Every way out is named in --help, with the same codes as the recorder's; no display needed.
TEST(WindowHelp, NamesEveryExitCode) {
    Glasspane program("", "help-exit-codes", {"--help"});  // apart from the command-line case "help"
    const auto status = program.waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->success()) << program.err();
    const std::string out = program.out();
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  128 + N "})
        EXPECT_NE(out.find(code), std::string::npos) << code;
    for (const char* other : {"Excludes", "REQUIRED", "{lines,blend}"})
        EXPECT_EQ(out.find(other), std::string::npos) << other;
}

// With no display to show on, one line names what was tried: the X display and the Wayland
// compositor, in the user's words (the runtime folder is one with no compositor in it).
struct NoDisplayCase {
    const char* name;
    const char* display;        // nullptr: unset
    const char* runtimeDir;     // nullptr: unset; "-": the test's own, with no compositor
    const char* videoDriver;    // nullptr: unset
    std::vector<std::string> args;
    const char* detail;         // what the line says in its brackets; "-" the runtime folder
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysWhatWasTriedOnOneLineAndFails) {
    const NoDisplayCase& c = GetParam();
    const std::filesystem::path runtime = OutputDir / (std::string("runtime-") + c.name);
    std::filesystem::create_directories(runtime);
    auto value = [&](const char* v) -> std::optional<std::string> {
        if (v == nullptr) return std::nullopt;
        return std::string(v) == "-" ? runtime.string() : v;
    };
    std::vector<std::string> argv{GLASSPANE_WINDOW_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Program program(argv,
                    {{"DISPLAY", value(c.display)}, {"XDG_RUNTIME_DIR", value(c.runtimeDir)},
                     {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", value(c.videoDriver)}},
                    OutputDir, std::string("no-display-") + c.name);
    const auto status = program.waitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_EQ(status->signal, 0) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, 2);
    std::string detail = c.detail;
    if (const std::size_t at = detail.find('-'); at != std::string::npos && detail[at - 1] == ' ' &&
                                                  (at + 1 == detail.size() || detail[at + 1] == '/'))
        detail.replace(at, 1, runtime.string());
    EXPECT_EQ(program.err(), "glasspane: no display to show the window on (" + detail + ")\n");
    EXPECT_EQ(program.out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, NoDisplay,
    testing::Values(
        NoDisplayCase{"unset", nullptr, "-", nullptr, {},
                      "X: DISPLAY is not set; Wayland: no compositor at -/wayland-0"},
        NoDisplayCase{"no_server", ":9173", nullptr, nullptr, {},
                      "X: the display :9173 could not be opened; Wayland: no compositor to reach, "
                      "as XDG_RUNTIME_DIR is not set"},
        NoDisplayCase{"display_option", nullptr, "-", nullptr, {"-display", ":9173"},
                      "X: the display :9173 could not be opened"},
        NoDisplayCase{"root", ":9173", "-", nullptr, {"--root"}, "X: the display :9173 could not be opened"},
        NoDisplayCase{"offscreen", nullptr, nullptr, "offscreen", {},
                      "SDL_VIDEODRIVER chooses offscreen, which shows nothing"},
        NoDisplayCase{"dummy", nullptr, nullptr, "dummy", {},
                      "SDL_VIDEODRIVER chooses dummy, which shows nothing"},
        NoDisplayCase{"unknown_driver", nullptr, nullptr, "nonesuch", {},
                      "SDL_VIDEODRIVER chooses nonesuch, which could not start"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
