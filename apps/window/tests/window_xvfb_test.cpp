// The window as a person meets it, on a virtual X screen: the real executable starts full
// screen, its picture is the 320 × 400 mode at 4:3 (grey at first, coloured after the lights
// part), and every way out (Esc, the close button, a destroyed window, SIGTERM, SIGINT) ends
// the system as Esc does. Screenshots go to the test output folder.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/system.h"
#include "host/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::filesystem::path OutputDir = std::filesystem::path(GLASSPANE_TEST_OUTPUT_DIR) / "window";

std::string creditsOnStdout() {
    std::string text = glasspane::CreditsText;
    text.erase(text.find('$'));
    return text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using glasspane::host::ChildOptions;
using glasspane::host::ChildProcess;
using glasspane::host::ChildStream;
using glasspane::host::ExitStatus;

// DISPLAY as given (empty: unset).
std::pair<std::string, std::optional<std::string>> displayVariable(const std::string& display) {
    return {"DISPLAY", display.empty() ? std::nullopt : std::optional<std::string>(display)};
}

// Runs a command to its end with the given DISPLAY (empty: unset); the exit status.
int runCommand(const std::vector<std::string>& argv, const std::string& display) {
    ChildOptions options;
    options.arguments = argv;
    options.output = ChildStream::writeTo("/dev/null");
    options.environment = {displayVariable(display)};
    const auto status = glasspane::host::runToEnd(options);
    return status ? status->shellCode() : 127;
}

// A virtual X screen on a free display number that the server picks itself.
class Xvfb {
public:
    Xvfb(int width, int height) {
        ChildOptions options;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // It writes the number it took to its standard output.
        options.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        options.output = ChildStream::pipe();
        options.error = ChildStream::writeTo("/dev/null");
        server_ = std::make_unique<ChildProcess>(options);
        if (!server_->started()) return;
        std::string number;
        pollfd p{server_->output(), POLLIN, 0};
        const auto deadline = Clock::now() + 60s;
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 1000) <= 0) continue;
            char buffer[32];
            const ssize_t n = read(server_->output(), buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
    }
    ~Xvfb() {
        if (server_ && server_->signal(SIGTERM)) server_->wait();
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& display() const { return display_; }
    ChildProcess& server() { return *server_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// The whole screen through ImageMagick, as a binary PPM; also kept as PNG when `keep` is named.
std::optional<Screenshot> screenshot(const std::string& display, const std::string& keep = {}) {
    std::filesystem::create_directories(OutputDir);
    const auto ppm = OutputDir / ("shot" + display.substr(1) + ".ppm");
    if (runCommand({"import", "-window", "root", "-depth", "8", ppm.string()}, display) != 0)
        return std::nullopt;
    if (!keep.empty()) runCommand({"convert", ppm.string(), (OutputDir / keep).string()}, display);
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Screenshot s;
    in >> magic >> s.width >> s.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || s.width <= 0 || s.height <= 0) return std::nullopt;
    s.rgb.resize(static_cast<std::size_t>(s.width) * s.height * 3);
    in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()));
    if (!in) return std::nullopt;
    return s;
}

// The executable under test, its standard output and error kept in files.
class Glasspane {
public:
    Glasspane(const std::string& display, const std::string& name,
              const std::vector<std::string>& args = {}) {
        std::filesystem::create_directories(OutputDir);
        out_ = OutputDir / (name + ".stdout");
        err_ = OutputDir / (name + ".stderr");
        started_ = Clock::now();
        ChildOptions options;
        options.arguments = {GLASSPANE_WINDOW_EXE};
        options.arguments.insert(options.arguments.end(), args.begin(), args.end());
        options.output = ChildStream::writeTo(out_.string());
        options.error = ChildStream::writeTo(err_.string());
        options.environment = {displayVariable(display)};
        process_ = std::make_unique<ChildProcess>(options);
    }

    pid_t pid() const { return process_->pid(); }
    Clock::duration age() const { return Clock::now() - started_; }
    bool running() { return !process_->poll(); }

    // How it ended, once it has within the timeout.
    std::optional<ExitStatus> waitForExit(Clock::duration timeout) {
        return process_->wait(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
    }
    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }

private:
    std::unique_ptr<ChildProcess> process_;  // killed and waited for if still running
    Clock::time_point started_;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

// 8-bit value of a 6-bit DAC value 4 × level, as the scan-out widens it.
constexpr std::uint8_t levelValue(int level) {
    const int v = 4 * level;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

std::optional<int> levelOf(std::uint8_t value, int maxLevel) {
    for (int level = 0; level <= maxLevel; ++level)
        if (levelValue(level) == value) return level;
    return std::nullopt;
}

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
    while (Clock::now() < deadline) {
        if (auto s = screenshot(display); s && done(*s)) return s;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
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

    const auto early = screenshotUntil(x.display(), Clock::now() + 60s, [](const Screenshot& s) {
        return anyLit(s);
    });
    ASSERT_TRUE(early.has_value()) << "no picture appeared\n" << program.err();
    const auto firstAge = program.age();
    const ModeScreen first = readModeScreen(*early);
    ASSERT_EQ(first.fault, "");
    // The lights move as one for the first fifteen seconds of the run clock, which starts
    // before the window's first picture.
    ASSERT_LT(firstAge, 12s) << "first picture too late to be in the grey seconds";
    EXPECT_TRUE(first.lit);
    EXPECT_TRUE(first.grey) << "channels differ in the first seconds";
    screenshot(x.display(), "first-seconds.png");

    std::this_thread::sleep_for(16s - program.age());
    std::string lastFault;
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

// 1280 × 1024: the 4:3 picture is 1280 × 960 between bars of 32 lines. Columns scale by exactly
// 4; the 400 lines go up by 3 with nearest-neighbour and down to 960 with linear filtering, so a
// screen row is either one line of the mode or a blend of two neighbouring lines, never two
// blended rows in a row.
TEST(WindowOnScreen, SharpScalingWhereFactorsDoNotFitAndTheCloseButtonEnds) {
    Xvfb x(1280, 1024);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), "close");

    const auto shot = screenshotUntil(x.display(), Clock::now() + 60s, [](const Screenshot& s) {
        return anyLit(s);
    });
    ASSERT_TRUE(shot.has_value()) << "no picture appeared\n" << program.err();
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

// --window: a 960 × 720 window in the middle of a 1600 × 1200 screen, the rest of the screen
// black; Esc ends it as in full screen.
TEST(WindowOnScreen, TheWindowOptionOpensA4By3WindowAndEscEnds) {
    Xvfb x(1600, 1200);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), "windowed", {"--window", "--text", "in a/window"});
    const auto shot = screenshotUntil(x.display(), Clock::now() + 60s, anyLit);
    ASSERT_TRUE(shot.has_value()) << "no picture appeared\n" << program.err();
    screenshot(x.display(), "windowed.png");
    int left = shot->width, right = -1, top = shot->height, bottom = -1;
    for (int y = 0; y < shot->height; ++y)
        for (int px = 0; px < shot->width; ++px) {
            const std::uint8_t* p = shot->at(px, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // Inside the window's box (the glass's own border rows and columns are black).
    EXPECT_GE(left, (1600 - 960) / 2);
    EXPECT_LT(right, (1600 + 960) / 2);
    EXPECT_GE(top, (1200 - 720) / 2);
    EXPECT_LT(bottom, (1200 + 720) / 2);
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
        CommandLineCase{"no_font_letter", {"--text", "\xe6\xbc\xa2"}, 2, {"U+6F22"}},
        CommandLineCase{"pages_missing", {"--pages", "no-such-pages.bin"}, 2, {"--pages no-such-pages.bin"}},
        CommandLineCase{"pages_and_text", {"--pages", "a.bin", "--text", "b"}, 2, {"--pages", "--text"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndingCase {
    const char* name;
    enum { Signal, DestroyWindow } how;
    int signal;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class WindowEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(WindowEnding, EndsAsEscDoes) {
    const EndingCase& c = GetParam();
    Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Glasspane program(x.display(), c.name);
    ASSERT_TRUE(screenshotUntil(x.display(), Clock::now() + 60s, anyLit)) << program.err();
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
                                         EndingCase{"destroyed", EndingCase::DestroyWindow, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NoDisplayCase {
    const char* name;
    const char* display;        // nullptr: unset
    const char* videoDriver;    // nullptr: unset
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoOnOneLineAndFails) {
    const NoDisplayCase& c = GetParam();
    unsetenv("WAYLAND_DISPLAY");
    if (c.videoDriver != nullptr) setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
    Glasspane program(c.display != nullptr ? c.display : "", c.name);
    unsetenv("SDL_VIDEODRIVER");
    const auto status = program.waitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_EQ(status->signal, 0) << "ended by signal " << status->signal;
    EXPECT_NE(status->code, 0);
    const std::string err = program.err();
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(program.out(), "");
}

INSTANTIATE_TEST_SUITE_P(Hosts, NoDisplay,
                         testing::Values(NoDisplayCase{"unset", nullptr, nullptr},
                                         NoDisplayCase{"no_server", ":9173", nullptr},
                                         NoDisplayCase{"offscreen", nullptr, "offscreen"},
                                         NoDisplayCase{"dummy", nullptr, "dummy"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
