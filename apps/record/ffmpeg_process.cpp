#include "ffmpeg_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "ffmpeg_advice.h"
#include "options.h"
#include "stop_signal.h"

namespace glasspane::record {

namespace {

// An unlinked temporary file, kept open without being inherited by other children.
int unlinkedTemporaryFile() {
    std::FILE* file = std::tmpfile();
    if (!file) return -1;
    int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 3);
    std::fclose(file);
    return fd;
}

}  // namespace

FfmpegProcess::FfmpegProcess(const std::string& program, const std::vector<std::string>& arguments) {
    messagesFile_ = unlinkedTemporaryFile();
    host::ChildOptions child;
    child.arguments.push_back(program);
    child.arguments.insert(child.arguments.end(), arguments.begin(), arguments.end());
    child.input = host::ChildStream::pipe();
    // Its standard output and error both go to the messages file: the recorder's own standard
    // output may carry frames or the credits text.
    if (messagesFile_ >= 0) {
        child.output = host::ChildStream::descriptor(messagesFile_);
        child.error = host::ChildStream::descriptor(messagesFile_);
    }
    child.ownProcessGroup = true;
    // A recorder ended outright (SIGKILL) takes ffmpeg with it: seeing only its input's end,
    // ffmpeg would take that for the last frame and complete the video.
    child.endsWithParent = true;
    process_ = std::make_unique<host::ChildProcess>(child);
    if (!process_->started()) {
        int failed = process_->startError();
        process_.reset();
        if (messagesFile_ >= 0) close(messagesFile_);
        messagesFile_ = -1;
        if (failed == ENOENT)
            throw UserError(program + " not found: video output needs ffmpeg (" + FfmpegAdvice + ")");
        throw UserError("cannot start " + program + ": " + std::strerror(failed));
    }
    // A pipe that holds a whole picture or more: each is written in one go, while the encoder
    // works on the ones before, instead of 16 pages at a time, each waiting for ffmpeg to read.
    // Where the system refuses that size, the pipe stays as it is.
    for (int size = 1 << 20; size >= 1 << 16; size /= 2)
        if (fcntl(process_->input(), F_SETPIPE_SZ, size) >= 0) break;
}

FfmpegProcess::~FfmpegProcess() {
    if (process_ && !process_->poll()) {
        process_->signal(SIGTERM);
        process_->wait(std::chrono::seconds(5));
    }
    process_.reset();  // killed, if it is still running
    if (messagesFile_ >= 0) close(messagesFile_);
}

bool FfmpegProcess::write(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(process_->input(), at, left);
        if (written < 0) {
            if (errno == EINTR) {
                stopIfAsked();
                continue;
            }
            return false;  // EPIPE: it stopped reading (SIGPIPE is ignored by the recorder)
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

int FfmpegProcess::input() const { return process_->input(); }

host::ExitStatus FfmpegProcess::finish() {
    process_->closeInput();
    // The encoder may take a while over its last frames: a stop still counts until it ends.
    std::optional<host::ExitStatus> status;
    while (!(status = process_->wait(std::chrono::milliseconds(20)))) stopIfAsked();
    return *status;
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
