// The pictures for ffmpeg, made ahead and written in order: the screens (or a stage's images) the
// passes hand over are queued, a few threads make the encoder's picture of each (the look, the
// sharp scaling, the encoder's pixel format) side by side, and one more writes them to ffmpeg's
// pipe in the order they came. The system's passes, the making and ffmpeg's encoding then
// overlap: the encoder never waits for a picture to be made while the ones after it could have
// been. Each picture is a function of its screen alone, so the bytes are those of making and
// writing one at a time, however many threads there are.
//
// The pictures go into the pipe by reference where the system allows (vmsplice), so that only
// ffmpeg's reading copies them; a picture's storage is then used again only once ffmpeg has
// read it.
//
// Only the thread that queues meets a stop or a failed write: the other threads take no signal,
// and a failed write is told to the next call that queues or waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "pictures/look.h"
#include "platform/pc/picture.h"

namespace glasspane::record {

// One picture on its way: what it is made from, what goes before it on the pipe, and the
// making's own storage (kept from picture to picture, so nothing is allocated once it runs).
struct QueuedPicture {
    bool fromImage = false;     // made from `image` (a stage's), else from `screen`
    pc::Picture screen;
    host::RgbImage image;
    std::vector<std::uint8_t> header;
    std::uint64_t frame = 0;    // the clip's frame it is written as, for a failure's words
    host::RgbImage rendered;    // scratch of the making
    host::RgbImage scaled;
    std::vector<std::uint8_t> made;
    std::span<const std::uint8_t> bytes;  // the picture to write, into one of the above
};

class PicturePipeline {
public:
    // Makes a picture's bytes: sets `bytes`. Called on several threads at once, each with its own
    // picture, so it may read shared settings only.
    using Make = std::function<void(QueuedPicture&)>;

    // Writes to `fd` (made non-blocking here, so that the writer can be ended while ffmpeg
    // reads no more), with `makers` threads making pictures and at most `depth` pictures queued.
    PicturePipeline(int fd, Make make, unsigned makers, unsigned depth);
    ~PicturePipeline();  // ends the threads; what is still queued is not written
    PicturePipeline(const PicturePipeline&) = delete;
    PicturePipeline& operator=(const PicturePipeline&) = delete;

    // Queues a picture made from the screen (or the image), written after `header` as `frame`.
    // Waits while the queue is full. Throws Stopped when a stop comes; returns false when a
    // write has failed (see failedFrame).
    bool queue(const pc::Picture& screen, std::span<const std::uint8_t> header, std::uint64_t frame);
    bool queue(const host::RgbImage& image, std::span<const std::uint8_t> header, std::uint64_t frame);
    // Waits until everything queued is written. Throws Stopped; false when a write has failed.
    bool drain();
    // The frame whose write failed, if one did.
    std::optional<std::uint64_t> failedFrame() const;

    // The threads that make pictures on a machine of `cores` processors: all but one, for the
    // passes and the writing, and at most four (the encoder has threads of its own).
    static unsigned makersFor(unsigned cores);

private:
    template <class Fill>
    bool queueWith(Fill fill);
    void makeLoop();
    void writeLoop();
    bool writeAll(std::span<const std::uint8_t> bytes);
    // Whether the picture in `slot` may be filled again (a written one: once ffmpeg read it).
    bool isFree(std::size_t slot);
    bool allRead() const;

    // Written: in the pipe, perhaps by reference, until ffmpeg has read up to its end.
    enum class State : std::uint8_t { Free, Queued, Making, Made, Written };
    int fd_;
    Make make_;
    std::vector<QueuedPicture> pictures_;  // a ring: picture n in slot n % size
    std::vector<State> states_;
    std::vector<std::uint64_t> ends_;  // a written picture's end: the bytes in the pipe up to it
    bool splicing_ = true;             // the pictures go in by reference (else by copy)
    std::atomic<std::uint64_t> piped_{0};  // the bytes put into the pipe so far
    mutable std::mutex mutex_;
    // Each waits on its own: the makers for a queued picture, the writer for the next one made,
    // the queuing thread for room or the end of the writing.
    std::condition_variable toMake_;
    std::condition_variable toWrite_;
    std::condition_variable room_;
    std::uint64_t queued_ = 0;   // pictures queued so far
    std::uint64_t taken_ = 0;    // taken by a maker
    std::uint64_t written_ = 0;  // written
    std::optional<std::uint64_t> failed_;
    std::atomic<bool> ending_{false};
    std::vector<std::thread> threads_;
};

}  // namespace glasspane::record
