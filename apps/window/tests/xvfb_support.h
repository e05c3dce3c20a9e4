// What the tests of the window's program under a virtual X screen share: the server on a display
// number it picks itself, commands run to their end, a program kept running with its output in
// files, and screenshots read back as RGB. Children are run through the host's ChildProcess.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/child_process.h"

namespace glasspane::xvfb {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using host::ChildOptions;
using host::ChildProcess;
using host::ChildStream;
using host::ExitStatus;

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for the tests' files under a window manager, as the same tests may run
// beside them without one.
inline std::string outputFolder(const std::string& name) {
    const char* manager = std::getenv("GLASSPANE_TEST_WINDOW_MANAGER");
    return manager != nullptr && *manager != '\0' ? name + "-" + manager : name;
}

// Changes to a child's environment: a value sets the variable, none removes it.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// DISPLAY as given (empty: unset).
inline std::pair<std::string, std::optional<std::string>> displayVariable(const std::string& display) {
    return {"DISPLAY", display.empty() ? std::nullopt : std::optional<std::string>(display)};
}

// Runs a command to its end, its standard output thrown away; its exit status as a shell shows
// it, 127 when it could not be started.
inline int runCommand(const std::vector<std::string>& argv, const Environment& environment) {
    ChildOptions options;
    options.arguments = argv;
    options.output = ChildStream::writeTo("/dev/null");
    options.environment = environment;
    const auto status = host::runToEnd(options);
    return status ? status->shellCode() : 127;
}

// The tests run once more under a window manager (GLASSPANE_TEST_WINDOW_MANAGER names it): it is
// started on the display, which is handed on once it manages windows; none when it does not
// start (and the display is cleared).
inline std::unique_ptr<ChildProcess> startWindowManager(std::string& display) {
    const char* manager = std::getenv("GLASSPANE_TEST_WINDOW_MANAGER");
    if (manager == nullptr || *manager == '\0' || display.empty()) return nullptr;
    ChildOptions options;
    options.arguments = {manager};
    options.output = ChildStream::writeTo("/dev/null");
    options.error = ChildStream::writeTo("/dev/null");
    options.environment = {displayVariable(display)};
    auto started = std::make_unique<ChildProcess>(options);
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline && started->started() && !started->poll()) {
        if (runCommand({"wmctrl", "-m"}, {displayVariable(display)}) == 0) return started;
        std::this_thread::sleep_for(100ms);
    }
    display.clear();
    return started;
}

// The display number an X server started with -displayfd writes to its standard output, read
// from it; empty when none comes within a minute.
inline std::string displayFrom(ChildProcess& server) {
    std::string number;
    pollfd p{server.output(), POLLIN, 0};
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        if (poll(&p, 1, 1000) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(server.output(), buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = number.find('\n');
    return end == std::string::npos ? std::string() : std::string(":").append(number, 0, end);
}

// A virtual X screen on a free display number that the server picks itself, of `depth` bits a
// pixel (8: colours through a colour map).
class Xvfb {
public:
    Xvfb(int width, int height, int depth = 24) {
        ChildOptions options;
        const std::string screen =
            std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        // It writes the number it took to its standard output.
        options.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        options.output = ChildStream::pipe();
        options.error = ChildStream::writeTo("/dev/null");
        server_ = std::make_unique<ChildProcess>(options);
        if (!server_->started()) return;
        display_ = displayFrom(*server_);
        manager_ = startWindowManager(display_);
    }
    ~Xvfb() {
        if (manager_ && manager_->signal(SIGTERM)) manager_->wait();
        if (server_ && server_->signal(SIGTERM)) server_->wait();
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& display() const { return display_; }
    ChildProcess& server() { return *server_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> manager_;
    std::string display_;
};

// An X server of several monitors side by side, left to right in the order given (the first the
// primary): Xorg on its dummy driver, whose outputs xrandr lays out, as a desktop of several
// screens is. Xorg runs as root here; elsewhere, or without the packages, it is unavailable.
class DummyScreens {
public:
    struct Monitor {
        int width;
        int height;
    };

    DummyScreens(const std::filesystem::path& folder, const std::vector<Monitor>& monitors) {
        if (geteuid() != 0) {
            unavailable_ = "the X server of several monitors runs as root only";
            return;
        }
        if (!std::filesystem::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so") ||
            runCommand({"sh", "-c", "command -v Xorg && command -v xrandr"}, {}) != 0) {
            unavailable_ = "Xorg, its dummy driver or xrandr is not installed (scripts/deps/window-tests.txt)";
            return;
        }
        std::filesystem::create_directories(folder);
        int width = 0;
        int height = 0;
        for (const Monitor& m : monitors) {
            width += m.width;
            height = std::max(height, m.height);
        }
        const auto config = folder / "xorg.conf";
        std::ofstream(config) << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                                 "  VideoRam 256000\nEndSection\n"
                                 "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0 - 1000.0\n"
                                 "  VertRefresh 5.0 - 200.0\nEndSection\n"
                                 "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                                 "  Monitor \"monitor\"\n"
                                 "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual "
                              << width << " " << height << "\n  EndSubSection\nEndSection\n";
        std::filesystem::create_directories(folder / "xorg.conf.d");
        ChildOptions options;
        options.arguments = {"Xorg", "-displayfd", "1", "-config", config.string(), "-configdir",
                             (folder / "xorg.conf.d").string(), "-logfile", (folder / "xorg.log").string(),
                             "-nolisten", "tcp", "-noreset"};
        options.output = ChildStream::pipe();
        options.error = ChildStream::writeTo("/dev/null");
        server_ = std::make_unique<ChildProcess>(options);
        if (server_->started()) display_ = displayFrom(*server_);
        if (display_.empty()) {
            unavailable_ = "Xorg did not start (see " + (folder / "xorg.log").string() + ")";
            return;
        }
        // Each monitor its own mode, on an output of its own, right of the one before.
        std::string layout = "xrandr";
        int left = 0;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            const Monitor& m = monitors[i];
            const std::string mode = "glasspane" + std::to_string(i);
            const std::string output = "DUMMY" + std::to_string(i);
            // A mode line at 60 Hz of roughly the usual blanking, enough for a dummy screen.
            const int htotal = m.width + 160;
            const int vtotal = m.height + 40;
            const double clock = htotal * vtotal * 60.0 / 1e6;
            runCommand({"xrandr", "--newmode", mode, std::to_string(clock), std::to_string(m.width),
                        std::to_string(m.width + 48), std::to_string(m.width + 80), std::to_string(htotal),
                        std::to_string(m.height), std::to_string(m.height + 3), std::to_string(m.height + 9),
                        std::to_string(vtotal)},
                       {displayVariable(display_)});
            runCommand({"xrandr", "--addmode", output, mode}, {displayVariable(display_)});
            layout += " --output " + output + " --mode " + mode + " --pos " + std::to_string(left) + "x0";
            if (i == 0) layout += " --primary";
            left += m.width;
        }
        // The dummy outputs count as connected once a query has probed them (a client that only
        // reads the server's current state, as SDL does, would find them disconnected before).
        const std::string log = (folder / "xrandr.log").string();
        if (runCommand({"sh", "-c", layout + " 2> \"$0\" && xrandr >> \"$0\" && xrandr --listmonitors >> \"$0\"", log},
                       {displayVariable(display_)}) != 0) {
            unavailable_ = "xrandr could not lay the monitors out";
            return;
        }
        manager_ = startWindowManager(display_);
        if (display_.empty()) unavailable_ = "the window manager did not start";
    }
    ~DummyScreens() {
        if (manager_ && manager_->signal(SIGTERM)) manager_->wait();
        if (server_ && server_->signal(SIGTERM)) server_->wait();
    }
    DummyScreens(const DummyScreens&) = delete;
    DummyScreens& operator=(const DummyScreens&) = delete;

    // Why there is no such server; empty when there is one.
    const std::string& unavailable() const { return unavailable_; }
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> manager_;
    std::string display_;
    std::string unavailable_;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
    bool black(int x, int y) const {
        const std::uint8_t* p = at(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
};

// A binary PPM of 8-bit RGB, or nothing when the file is not one.
inline std::optional<Screenshot> readPpm(const std::filesystem::path& ppm) {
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

// The whole screen through ImageMagick, as a binary PPM in `folder`; also kept there as PNG
// when `keep` is named.
inline std::optional<Screenshot> screenshot(const std::string& display,
                                            const std::filesystem::path& folder,
                                            const std::string& keep = {}) {
    std::filesystem::create_directories(folder);
    const auto ppm = folder / ("shot" + display.substr(1) + ".ppm");
    const Environment environment{displayVariable(display)};
    if (runCommand({"import", "-window", "root", "-depth", "8", ppm.string()}, environment) != 0)
        return std::nullopt;
    if (!keep.empty()) runCommand({"convert", ppm.string(), (folder / keep).string()}, environment);
    return readPpm(ppm);
}

// Takes screenshots until one satisfies `done`, or the deadline passes.
template <class Done>
std::optional<Screenshot> screenshotUntil(const std::string& display,
                                          const std::filesystem::path& folder,
                                          Clock::time_point deadline, Done done) {
    while (Clock::now() < deadline) {
        if (auto s = screenshot(display, folder); s && done(*s)) return s;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

// A program kept running, its standard output and error in NAME.stdout and NAME.stderr of
// `folder`; killed and waited for if it still runs at the end.
class Program {
public:
    // `output`, when given, is its standard output in place of the file.
    Program(const std::vector<std::string>& argv, const Environment& environment,
            const std::filesystem::path& folder, const std::string& name,
            const std::optional<ChildStream>& output = std::nullopt)
        : out_(folder / (name + ".stdout")), err_(folder / (name + ".stderr")) {
        std::filesystem::create_directories(folder);
        started_ = Clock::now();
        ChildOptions options;
        options.arguments = argv;
        options.output = output ? *output : ChildStream::writeTo(out_.string());
        options.error = ChildStream::writeTo(err_.string());
        options.environment = environment;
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
    std::unique_ptr<ChildProcess> process_;
    Clock::time_point started_;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

}  // namespace glasspane::xvfb
