// Another program run as a child process: an argument list handed to it as it is, never
// through a shell; each standard stream a pipe, a file, an open descriptor or the parent's own;
// optionally in a process group of its own, so that a terminal's Ctrl-C reaches only its parent.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace glasspane::host {

// Where one of the child's standard streams goes.
class ChildStream {
public:
    enum class Kind { Inherited, Closed, Pipe, File, Descriptor };

    static ChildStream inherited() { return {Kind::Inherited, {}, 0, -1}; }
    // Closed: the child starts without it.
    static ChildStream closed() { return {Kind::Closed, {}, 0, -1}; }
    // A pipe; the parent's end is the child's input(), output() or error().
    static ChildStream pipe() { return {Kind::Pipe, {}, 0, -1}; }
    // A file opened for the child with these open(2) flags.
    static ChildStream file(std::string path, int flags) { return {Kind::File, std::move(path), flags, -1}; }
    static ChildStream readFrom(std::string path);  // read-only
    static ChildStream writeTo(std::string path);   // created or emptied
    // A descriptor the parent holds open; the child gets its own copy.
    static ChildStream descriptor(int fd) { return {Kind::Descriptor, {}, 0, fd}; }

    Kind kind;
    std::string path;
    int flags;
    int fd;
};

struct ChildOptions {
    // The program (looked up in PATH when it has no slash) and its arguments, argv[0] first.
    std::vector<std::string> arguments;
    ChildStream input = ChildStream::inherited();
    ChildStream output = ChildStream::inherited();
    ChildStream error = ChildStream::inherited();
    bool ownProcessGroup = false;
    // The child is killed (SIGKILL) when its parent ends, however the parent ends, SIGKILL
    // included, so that it never runs on alone (Linux; elsewhere it is a wish). The parent is
    // the thread that starts it: start such a child from the thread that lives longest.
    bool endsWithParent = false;
    // Changes to the parent's environment: a value sets the variable, none removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// How a child ended.
struct ExitStatus {
    int code = 0;    // its exit code when it exited
    int signal = 0;  // the signal that ended it, or 0
    bool success() const { return signal == 0 && code == 0; }
    // As a shell shows it: the exit code, or 128 + the signal.
    int shellCode() const { return signal != 0 ? 128 + signal : code; }
};

class ChildProcess {
public:
    // Starts it; when it cannot be started, started() is false and startError() says why.
    explicit ChildProcess(const ChildOptions& options);
    // A child still running is killed (SIGKILL, its whole group when it has one) and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0 || status_.has_value(); }
    int startError() const { return startError_; }  // an errno value; ENOENT: no such program
    pid_t pid() const { return pid_; }

    // The parent's ends of the pipes asked for, or -1.
    int input() const { return input_; }
    int output() const { return output_; }
    int error() const { return error_; }
    void closeInput();
    void closeOutput();

    // Sends a signal to it, or to its whole group when it has one; false once it has ended.
    bool signal(int number);

    // Its status once it has ended, without waiting.
    std::optional<ExitStatus> poll();
    // Waits for its end: at most `timeout` when one is given, less when a signal is caught
    // meanwhile (the caller looks at what it was, and waits again).
    std::optional<ExitStatus> wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    pid_t pid_ = -1;
    void* process_ = nullptr;  // on Windows, the process's handle
    bool ownGroup_ = false;
    int startError_ = 0;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::optional<ExitStatus> status_;
};

// Runs a program to its end; its status, or none when it could not be started.
std::optional<ExitStatus> runToEnd(const ChildOptions& options);

}  // namespace glasspane::host
