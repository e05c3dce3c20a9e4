// What the tests of the window's programs under a virtual X screen share: the server itself on a
// display number it picks, commands run to their end, a program kept running with its output in
// files, and screenshots read back as RGB.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace glasspane::xvfb {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Environment changes for a child: a name and its value, or no value to unset it.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline void applyEnvironment(const Environment& environment) {
    for (const auto& [name, value] : environment) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

inline std::vector<char*> argvOf(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// Runs a command to its end with the environment changed so; its exit status, 128 + the signal
// when a signal ended it. Its standard output goes to `output` (nothing: /dev/null).
inline int runCommand(const std::vector<std::string>& argv, const Environment& environment,
                      const std::filesystem::path& output = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        applyEnvironment(environment);
        const int out = output.empty() ? open("/dev/null", O_WRONLY)
                                       : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        auto args = argvOf(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A virtual X screen on a free display number that the server picks itself.
class Xvfb {
public:
    Xvfb(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = Clock::now() + 60s;
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 1000) <= 0) continue;
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        const std::size_t end = number.find('\n');
        if (end != std::string::npos) display_ = std::string(":").append(number, 0, end);
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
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

// The whole screen through ImageMagick, as a binary PPM in `folder`; also kept as PNG there when
// `keep` is named.
inline std::optional<Screenshot> screenshot(const std::string& display,
                                            const std::filesystem::path& folder,
                                            const std::string& keep = {}) {
    std::filesystem::create_directories(folder);
    const auto ppm = folder / ("shot" + display.substr(1) + ".ppm");
    const Environment environment{{"DISPLAY", display}};
    if (runCommand({"import", "-window", "root", "-depth", "8", ppm.string()}, environment) != 0)
        return std::nullopt;
    if (!keep.empty()) runCommand({"convert", ppm.string(), (folder / keep).string()}, environment);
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

// A program kept running, its standard output and error in files of `folder`.
class Process {
public:
    Process(const std::vector<std::string>& argv, const Environment& environment,
            const std::filesystem::path& folder, const std::string& name)
        : out_(folder / (name + ".stdout")), err_(folder / (name + ".stderr")) {
        std::filesystem::create_directories(folder);
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            applyEnvironment(environment);
            const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            auto args = argvOf(argv);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Process() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    Clock::duration age() const { return Clock::now() - started_; }
    bool running() { return !poll(); }

    // The raw wait status once it has ended within the timeout.
    std::optional<int> waitForExit(Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!poll() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        return status_;
    }
    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }

private:
    bool poll() {
        if (status_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }

    pid_t pid_ = -1;
    Clock::time_point started_;
    std::optional<int> status_;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

}  // namespace glasspane::xvfb
