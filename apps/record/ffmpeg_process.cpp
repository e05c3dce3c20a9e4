#include "ffmpeg_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "options.h"

extern char** environ;

namespace glasspane::record {

namespace {

// An unlinked temporary file, kept open without being inherited by other children.
int unlinkedTemporaryFile() {
    std::FILE* file = std::tmpfile();
    if (!file) return -1;
    int fd = dup(fileno(file));
    std::fclose(file);
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

}  // namespace

FfmpegProcess::FfmpegProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw RecordError(std::string("cannot make a pipe for ") + program + ": " + std::strerror(errno));
    messagesFile_ = unlinkedTemporaryFile();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    // Its standard output and error both go to the messages file: the recorder's own standard
    // output may carry frames or the credits text.
    if (messagesFile_ >= 0) {
        posix_spawn_file_actions_adddup2(&actions, messagesFile_, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, messagesFile_, STDERR_FILENO);
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int failed = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (failed != 0) {
        close(pipeEnds[1]);
        if (messagesFile_ >= 0) close(messagesFile_);
        messagesFile_ = -1;
        pid_ = -1;
        if (failed == ENOENT)
            throw RecordError(program + " not found: video output needs ffmpeg (Debian's "
                                        "package ffmpeg)");
        throw RecordError("cannot start " + program + ": " + std::strerror(failed));
    }
    input_ = pipeEnds[1];
}

FfmpegProcess::~FfmpegProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        finish();
    }
    if (input_ >= 0) close(input_);
    if (messagesFile_ >= 0) close(messagesFile_);
}

bool FfmpegProcess::write(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(input_, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;  // EPIPE: it stopped reading (SIGPIPE is ignored by the recorder)
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

int FfmpegProcess::finish() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    if (pid_ <= 0) return 0;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            status = 0;
            break;
        }
    }
    pid_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

std::string FfmpegProcess::messages() const {
    if (messagesFile_ < 0) return {};
    std::string text;
    char chunk[4096];
    off_t at = 0;
    ssize_t got;
    while ((got = pread(messagesFile_, chunk, sizeof chunk, at)) > 0 && text.size() < 65536) {
        text.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
    // One line: its lines joined, blank ones dropped.
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.pop_back();
        if (!piece.empty()) {
            if (!line.empty()) line += "; ";
            line += piece;
        }
        start = end + 1;
    }
    if (line.size() > 400) line = line.substr(0, 400) + "...";
    return line;
}

}  // namespace glasspane::record
