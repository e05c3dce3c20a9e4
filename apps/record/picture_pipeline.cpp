#include "picture_pipeline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "stop_signal.h"

namespace glasspane::record {

namespace {

// How often a wait looks at a stop, and the writer at being ended.
constexpr auto StopLook = std::chrono::milliseconds(20);
constexpr int EndLookMilliseconds = 20;

}  // namespace

unsigned PicturePipeline::makersFor(unsigned cores) { return std::clamp(cores, 2u, 5u) - 1; }

PicturePipeline::PicturePipeline(int fd, Make make, unsigned makers, unsigned depth)
    : fd_(fd), make_(std::move(make)), pictures_(std::max(depth, 1u)), states_(pictures_.size(), State::Free) {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    // The threads start with every signal blocked, so that a stop reaches the thread that queues.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (unsigned i = 0; i < std::max(makers, 1u); ++i) threads_.emplace_back([this] { makeLoop(); });
    threads_.emplace_back([this] { writeLoop(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

PicturePipeline::~PicturePipeline() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

template <class Fill>
bool PicturePipeline::queueWith(Fill fill) {
    std::unique_lock lock(mutex_);
    const std::size_t slot = queued_ % pictures_.size();
    while (!failed_ && states_[slot] != State::Free) {
        changed_.wait_for(lock, StopLook);
        stopIfAsked();
    }
    if (failed_) return false;
    // A free slot is no other thread's: it is filled without the lock.
    lock.unlock();
    fill(pictures_[slot]);
    lock.lock();
    states_[slot] = State::Queued;
    ++queued_;
    changed_.notify_all();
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
    while (!failed_ && written_ < queued_) {
        changed_.wait_for(lock, StopLook);
        stopIfAsked();
    }
    return !failed_;
}

std::optional<std::uint64_t> PicturePipeline::failedFrame() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void PicturePipeline::makeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || taken_ < queued_; });
        if (ending_) return;
        const std::size_t slot = taken_++ % pictures_.size();
        states_[slot] = State::Making;
        lock.unlock();
        make_(pictures_[slot]);
        lock.lock();
        states_[slot] = State::Made;
        changed_.notify_all();
    }
}

void PicturePipeline::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return ending_ || (written_ < queued_ && states_[written_ % pictures_.size()] == State::Made);
        });
        if (ending_) return;
        QueuedPicture& picture = pictures_[written_ % pictures_.size()];
        lock.unlock();
        const bool written = writeAll(picture.header) && writeAll(picture.bytes);
        lock.lock();
        if (!written) {
            if (!ending_) failed_ = picture.frame;
            changed_.notify_all();
            return;
        }
        states_[written_++ % pictures_.size()] = State::Free;
        changed_.notify_all();
    }
}

bool PicturePipeline::writeAll(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, at, left);
        if (written >= 0) {
            at += written;
            left -= static_cast<std::size_t>(written);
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
}

}  // namespace glasspane::record
