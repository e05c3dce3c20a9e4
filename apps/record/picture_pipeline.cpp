#include "picture_pipeline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#endif

#include "stop_signal.h"

namespace glasspane::record {

namespace {

// How often a wait looks at a stop, and the writer at being ended.
constexpr auto StopLook = std::chrono::milliseconds(20);
constexpr int EndLookMilliseconds = 20;
// How often a picture in the pipe is looked at to see whether ffmpeg has read it.
constexpr auto ReadLook = std::chrono::milliseconds(1);

}  // namespace

unsigned PicturePipeline::makersFor(unsigned cores) { return std::clamp(cores, 2u, 5u) - 1; }

PicturePipeline::PicturePipeline(int fd, Make make, unsigned makers, unsigned depth)
    : fd_(fd), make_(std::move(make)), pictures_(std::max(depth, 1u)), states_(pictures_.size(), State::Free),
      ends_(pictures_.size(), 0) {
#if defined(__linux__)
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    // A pipe that tells how much of it is unread, so that a picture's storage waits for ffmpeg.
    int unread = 0;
    splicing_ = fcntl(fd_, F_GETPIPE_SZ) > 0 && ioctl(fd_, FIONREAD, &unread) == 0;
    // The threads start with every signal blocked, so that a stop reaches the thread that queues.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (unsigned i = 0; i < std::max(makers, 1u); ++i) threads_.emplace_back([this] { makeLoop(); });
    threads_.emplace_back([this] { writeLoop(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#else
    // Elsewhere each picture is made and written as it is queued, on the thread that queues.
    static_cast<void>(makers);
    splicing_ = false;
#endif
}

PicturePipeline::~PicturePipeline() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    toMake_.notify_all();
    toWrite_.notify_all();
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

template <class Fill>
bool PicturePipeline::queueWith(Fill fill) {
    if (threads_.empty()) {
        QueuedPicture& picture = pictures_[0];
        fill(picture);
        make_(picture);
        if (failed_ || !writeAll(picture.header) || !writeAll(picture.bytes)) {
            failed_ = failed_.value_or(picture.frame);
            return false;
        }
        return true;
    }
    std::unique_lock lock(mutex_);
    const std::size_t slot = queued_ % pictures_.size();
    while (!failed_ && !isFree(slot)) {
        // ffmpeg's reading is not told: a picture in the pipe is looked at again soon.
        room_.wait_for(lock, states_[slot] == State::Written ? ReadLook : StopLook);
        stopIfAsked();
    }
    if (failed_) return false;
    // A free slot is no other thread's: it is filled without the lock.
    lock.unlock();
    fill(pictures_[slot]);
    lock.lock();
    states_[slot] = State::Queued;
    ++queued_;
    lock.unlock();
    toMake_.notify_one();
    return true;
}

bool PicturePipeline::queue(const pc::Picture& screen, std::span<const std::uint8_t> header, std::uint64_t frame) {
    return queueWith([&](QueuedPicture& picture) {
        picture.fromImage = false;
        picture.screen = screen;
        picture.header.assign(header.begin(), header.end());
        picture.frame = frame;
    });
}

bool PicturePipeline::queue(const host::RgbImage& image, std::span<const std::uint8_t> header, std::uint64_t frame) {
    return queueWith([&](QueuedPicture& picture) {
        picture.fromImage = true;
        picture.image = image;
        picture.header.assign(header.begin(), header.end());
        picture.frame = frame;
    });
}

bool PicturePipeline::drain() {
    std::unique_lock lock(mutex_);
    while (!failed_ && (written_ < queued_ || !allRead())) {
        room_.wait_for(lock, written_ < queued_ ? StopLook : ReadLook);
        stopIfAsked();
    }
    return !failed_;
}

bool PicturePipeline::isFree(std::size_t slot) {
    if (states_[slot] == State::Free) return true;
    if (states_[slot] != State::Written) return false;
#if !defined(__linux__)
    return false;  // never written by reference
#else
    // The bytes in the pipe are the last ones put in: everything before them has been read.
    // (Read in this order, a picture put in meanwhile only makes it look less read; what was
    // written before the pipeline began, the stream's header, too.)
    const std::uint64_t piped = piped_;
    int unread = 0;
    if (ioctl(fd_, FIONREAD, &unread) != 0 || unread < 0) return false;
    if (piped < static_cast<std::uint64_t>(unread) || piped - static_cast<std::uint64_t>(unread) < ends_[slot]) return false;
    states_[slot] = State::Free;
    return true;
#endif
}

bool PicturePipeline::allRead() const {
    if (!splicing_) return true;
#if defined(__linux__)
    int unread = 0;
    if (ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0) return true;
    // Nothing will read what is left once ffmpeg has closed its end.
    pollfd end{fd_, POLLOUT, 0};
    return poll(&end, 1, 0) == 1 && (end.revents & POLLERR) != 0;
#else
    return true;
#endif
}

std::optional<std::uint64_t> PicturePipeline::failedFrame() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void PicturePipeline::makeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        toMake_.wait(lock, [this] { return ending_ || taken_ < queued_; });
        if (ending_) return;
        const std::size_t slot = taken_++ % pictures_.size();
        states_[slot] = State::Making;
        lock.unlock();
        make_(pictures_[slot]);
        lock.lock();
        states_[slot] = State::Made;
        toWrite_.notify_one();
    }
}

void PicturePipeline::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        toWrite_.wait(lock, [this] {
            return ending_ || (written_ < queued_ && states_[written_ % pictures_.size()] == State::Made);
        });
        if (ending_) return;
        QueuedPicture& picture = pictures_[written_ % pictures_.size()];
        lock.unlock();
        const bool written = writeAll(picture.header) && writeAll(picture.bytes);
        lock.lock();
        if (!written) {
            if (!ending_) failed_ = picture.frame;
            room_.notify_all();
            return;
        }
        const std::size_t slot = written_++ % pictures_.size();
        states_[slot] = splicing_ ? State::Written : State::Free;
        ends_[slot] = piped_;
        room_.notify_all();
    }
}

bool PicturePipeline::writeAll(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
#if !defined(__linux__)
    while (left > 0) {
        const auto written = ::write(fd_, at, static_cast<unsigned>(left));
        if (written < 0) {
            if (errno == EINTR) {
                stopIfAsked();  // on the thread that queues
                continue;
            }
            return false;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
#else
    while (left > 0) {
        iovec piece{const_cast<std::uint8_t*>(at), left};
        const ssize_t written = splicing_ ? vmsplice(fd_, &piece, 1, SPLICE_F_NONBLOCK) : ::write(fd_, at, left);
        if (written >= 0) {
            at += written;
            left -= static_cast<std::size_t>(written);
            piped_ += static_cast<std::uint64_t>(written);
            continue;
        }
        // A pipe that takes no pictures by reference takes copies.
        if (splicing_ && (errno == EINVAL || errno == ENOSYS)) {
            std::lock_guard lock(mutex_);
            splicing_ = false;
            continue;
        }
        if (errno == EINTR) continue;
        // EPIPE: ffmpeg stopped reading (SIGPIPE is ignored by the recorder).
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (ending_) return false;
        pollfd ready{fd_, POLLOUT, 0};
        poll(&ready, 1, EndLookMilliseconds);
    }
    return true;
#endif
}

}  // namespace glasspane::record
