#include "files/child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <pthread.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace glasspane::host {

namespace {

// A descriptor above the standard three, closed on exec: however the parent's own standard
// streams stand (one may be closed), moving the child's streams into place never overwrites
// a descriptor still to be moved.
int aboveStandardStreams(int fd) {
    if (fd < 0) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

ExitStatus statusOf(int raw) {
    ExitStatus status;
    if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
    else status.code = 1;
    return status;
}

struct Descriptors {
    std::vector<int> fds;
    ~Descriptors() {
        for (int fd : fds) close(fd);
    }
    int keep(int fd) {
        if (fd >= 0) fds.push_back(fd);
        return fd;
    }
};

}  // namespace

ChildStream ChildStream::readFrom(std::string path) { return file(std::move(path), O_RDONLY); }
ChildStream ChildStream::writeTo(std::string path) {
    return file(std::move(path), O_WRONLY | O_CREAT | O_TRUNC);
}

namespace {

// What is done to one of the child's standard streams before its program starts.
struct StreamAction {
    enum class Kind { Duplicate, Open, Close } kind;
    int target;
    int fd = -1;            // Duplicate: the parent's descriptor that becomes `target`
    const char* path = nullptr;  // Open
    int flags = 0;
};

// The signals the child starts with at their defaults, whatever the parent ignores (a recorder
// ignores SIGPIPE) or catches.
constexpr int DefaultSignals[] = {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD};

// The program's file, as posix_spawnp finds it: a name with a slash as it is, else the first
// executable file of that name in the parent's PATH. Found before the child is made, which
// may then do only what is safe between fork and exec.
std::optional<std::string> findProgram(const std::string& name, int& error) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
    error = ENOENT;
    while (true) {
        const std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            error = EACCES;
        }
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// The child's errno back to its parent, and its end.
[[noreturn]] void failChild(int report) {
    const int error = errno;
    if (write(report, &error, sizeof error) < 0) {
    }
    _exit(127);
}

// The child's side of a start by fork: only async-signal-safe calls, then the program. Its
// errno goes back through `report` when anything fails.
[[noreturn]] void becomeChild(pid_t parent, const std::vector<StreamAction>& actions, bool ownGroup,
                              const char* program, char* const* argv, char* const* envp, int report) {
    if (ownGroup && setpgid(0, 0) != 0) failChild(report);
    // Killed when the parent ends; a parent already gone by now gave no signal, so ends it here.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failChild(report);
    if (getppid() != parent) _exit(127);
    for (const StreamAction& action : actions) {
        switch (action.kind) {
        case StreamAction::Kind::Duplicate:
            if (dup2(action.fd, action.target) < 0) failChild(report);
            break;
        case StreamAction::Kind::Open: {
            const int fd = open(action.path, action.flags, 0644);
            if (fd < 0) failChild(report);
            if (fd != action.target) {
                if (dup2(fd, action.target) < 0) failChild(report);
                close(fd);
            }
            break;
        }
        case StreamAction::Kind::Close:
            close(action.target);
            break;
        }
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int number = 1; number < NSIG; ++number) {
        // A signal the parent catches would run the parent's handler here; one it ignores is
        // put back to its default only where posix_spawn's start does the same.
        struct sigaction now {};
        if (sigaction(number, nullptr, &now) != 0) continue;
        const bool listed = std::find(std::begin(DefaultSignals), std::end(DefaultSignals), number) != std::end(DefaultSignals);
        if (now.sa_handler != SIG_IGN || listed) sigaction(number, &byDefault, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program, argv, envp);
    failChild(report);
}

// A start by fork, for a child that must end with its parent: the parent-death signal can only
// be asked for in the child itself.
// Its process id, or -1 with `error` set.
pid_t startByFork(const ChildOptions& options, const std::vector<StreamAction>& actions, char* const* argv,
                  char* const* envp, int& error) {
    const std::optional<std::string> program = findProgram(options.arguments[0], error);
    if (!program) return -1;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    // No handler of the parent's runs in the child before it has put them back.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) becomeChild(parent, actions, options.ownProcessGroup, program->c_str(), argv, envp, report[1]);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        error = forkError;
        return -1;
    }
    // The report's pipe closes at the program's start; an errno on it says why it did not.
    int childError = 0;
    ssize_t got;
    while ((got = read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        int raw = 0;
        while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        error = childError;
        return -1;
    }
    return pid;
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
    if (options.arguments.empty()) {
        startError_ = EINVAL;
        return;
    }
    std::vector<StreamAction> actions;
    Descriptors childEnds;  // the parent's copies of what the child gets, closed after the start
    int* parentEnds[3] = {&input_, &output_, &error_};
    const ChildStream* streams[3] = {&options.input, &options.output, &options.error};
    for (int target = 0; target < 3 && startError_ == 0; ++target) {
        const ChildStream& stream = *streams[target];
        switch (stream.kind) {
        case ChildStream::Kind::Inherited:
            break;
        case ChildStream::Kind::Closed:
            actions.push_back({StreamAction::Kind::Close, target});
            break;
        case ChildStream::Kind::Pipe: {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0) {
                startError_ = errno;
                break;
            }
            int readEnd = aboveStandardStreams(ends[0]);
            int writeEnd = aboveStandardStreams(ends[1]);
            // The child reads its input and writes its output and error.
            int child = childEnds.keep(target == 0 ? readEnd : writeEnd);
            *parentEnds[target] = target == 0 ? writeEnd : readEnd;
            actions.push_back({StreamAction::Kind::Duplicate, target, child});
            break;
        }
        case ChildStream::Kind::File:
            actions.push_back({StreamAction::Kind::Open, target, -1, stream.path.c_str(), stream.flags});
            break;
        case ChildStream::Kind::Descriptor: {
            int copy = childEnds.keep(fcntl(stream.fd, F_DUPFD_CLOEXEC, 3));
            if (copy < 0) {
                startError_ = errno;
                break;
            }
            actions.push_back({StreamAction::Kind::Duplicate, target, copy});
            break;
        }
        }
    }

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry = *e;
        bool changed = false;
        for (const auto& [name, value] : options.environment)
            changed |= entry.size() > name.size() && entry.substr(0, name.size()) == name &&
                       entry[name.size()] == '=';
        if (!changed) environment.emplace_back(entry);
    }
    for (const auto& [name, value] : options.environment)
        if (value) environment.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    if (startError_ == 0 && options.endsWithParent) {
        const pid_t pid = startByFork(options, actions, argv.data(), envp.data(), startError_);
        if (pid > 0) {
            pid_ = pid;
            ownGroup_ = options.ownProcessGroup;
        }
    } else if (startError_ == 0) {
        posix_spawn_file_actions_t spawnActions;
        posix_spawn_file_actions_init(&spawnActions);
        for (const StreamAction& action : actions) {
            switch (action.kind) {
            case StreamAction::Kind::Duplicate:
                posix_spawn_file_actions_adddup2(&spawnActions, action.fd, action.target);
                break;
            case StreamAction::Kind::Open:
                posix_spawn_file_actions_addopen(&spawnActions, action.target, action.path, action.flags, 0644);
                break;
            case StreamAction::Kind::Close:
                posix_spawn_file_actions_addclose(&spawnActions, action.target);
                break;
            }
        }
        // The child starts with the signals at their defaults and none blocked, whatever the
        // parent ignores or blocks.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : DefaultSignals) sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (options.ownProcessGroup) {
            posix_spawnattr_setpgroup(&attributes, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attributes, flags);
        pid_t pid = -1;
        int failed = posix_spawnp(&pid, argv[0], &spawnActions, &attributes, argv.data(), envp.data());
        if (failed == 0) {
            pid_ = pid;
            ownGroup_ = options.ownProcessGroup;
        } else {
            startError_ = failed;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&spawnActions);
    }
    if (pid_ <= 0) {
        for (int* end : parentEnds) {
            if (*end >= 0) close(*end);
            *end = -1;
        }
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) {
        signal(SIGKILL);
        wait();
    }
    for (int fd : {input_, output_, error_})
        if (fd >= 0) close(fd);
}

void ChildProcess::closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void ChildProcess::closeOutput() {
    if (output_ >= 0) close(output_);
    output_ = -1;
}

bool ChildProcess::signal(int number) {
    if (pid_ <= 0 || status_) return false;
    return (ownGroup_ ? kill(-pid_, number) : kill(pid_, number)) == 0;
}

std::optional<ExitStatus> ChildProcess::poll() {
    if (status_ || pid_ <= 0) return status_;
    int raw = 0;
    pid_t got;
    while ((got = waitpid(pid_, &raw, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == pid_) status_ = statusOf(raw);
    else if (got < 0) status_ = ExitStatus{1, 0};  // no longer ours to wait for
    return status_;
}

std::optional<ExitStatus> ChildProcess::wait(std::optional<std::chrono::milliseconds> timeout) {
    if (status_ || pid_ <= 0) return status_;
    if (!timeout) {
        int raw = 0;
        pid_t got;
        while ((got = waitpid(pid_, &raw, 0)) < 0 && errno == EINTR) {
        }
        status_ = got == pid_ ? statusOf(raw) : ExitStatus{1, 0};
        return status_;
    }
    if (poll()) return status_;
    const auto deadline = std::chrono::steady_clock::now() + *timeout;
#ifdef SYS_pidfd_open
    // Woken by the child's end itself, not a tick later; a signal ends the wait early, so that
    // a caller waiting in rounds sees a stop at once.
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (process >= 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ended{process, POLLIN, 0};
        ::poll(&ended, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        close(process);
        return poll();
    }
#endif
    // A kernel without process descriptors: looked at every 5 ms.
    while (!poll()) {
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

std::optional<ExitStatus> runToEnd(const ChildOptions& options) {
    ChildProcess child(options);
    if (!child.started()) return std::nullopt;
    return child.wait();
}

}  // namespace glasspane::host
