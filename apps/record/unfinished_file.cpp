#include "unfinished_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace glasspane::record {

#if defined(_WIN32)
// Windows has no fork: a recorder ended outright leaves its file there.
UnfinishedFile::UnfinishedFile(const std::string&) {}
UnfinishedFile::~UnfinishedFile() {}
#else
namespace {

// The watcher: only async-signal-safe calls, since the recorder may have threads. It keeps no
// descriptor but its end of the pipe (it must hold no pipe of ffmpeg's, nor the terminal) and
// takes no signal but SIGKILL: it ends by the pipe's end alone.
[[noreturn]] void watch(int pipeEnd, const char* path) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    setpgid(0, 0);  // out of the terminal's reach: Ctrl-C is the recorder's to handle
    if ((pipeEnd > 0 && close_range(0, static_cast<unsigned>(pipeEnd) - 1, 0) != 0) ||
        close_range(static_cast<unsigned>(pipeEnd) + 1, ~0u, 0) != 0) {
        const int limit = static_cast<int>(sysconf(_SC_OPEN_MAX));
        for (int fd = 0; fd < (limit > 0 ? limit : 1024); ++fd)
            if (fd != pipeEnd) close(fd);
    }
    char word = 0;
    ssize_t got;
    while ((got = read(pipeEnd, &word, 1)) < 0 && errno == EINTR) {
    }
    // The pipe closed without a word: the recorder is gone. ffmpeg, ended with it by its
    // parent-death signal, may hold the file a moment longer; its name goes now, its bytes with
    // their last holder.
    if (got == 0) unlink(path);
    _exit(0);
}

}  // namespace

UnfinishedFile::UnfinishedFile(const std::string& path) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[1]);
        watch(ends[0], path.c_str());
    }
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        return;
    }
    watcher_ = pid;
    word_ = ends[1];
}

UnfinishedFile::~UnfinishedFile() {
    if (watcher_ < 0) return;
    const char word = 1;
    while (write(word_, &word, 1) < 0 && errno == EINTR) {
    }
    close(word_);
    int raw = 0;
    while (waitpid(watcher_, &raw, 0) < 0 && errno == EINTR) {
    }
}
#endif

}  // namespace glasspane::record
