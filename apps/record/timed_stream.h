// Pictures with their presentation times, as a Matroska stream of uncompressed RGB for ffmpeg's
// standard input: a picture that repeats the one before is never sent, so the encoder works
// only on what changes, and every picture still appears at the time of its pass. Each picture
// is a cluster of its own (a cluster's time has no limit, a block's offset in it would).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace glasspane::record {

class TimedStream {
public:
    TimedStream(std::uint32_t width, std::uint32_t height, std::uint32_t fps);
    // The stream's header: EBML, a segment of unknown size, its timing and its one video track.
    std::span<const std::uint8_t> header() const { return header_; }
    // What goes before the picture of `pass` (cluster, time, simple block); the picture's
    // width × height × 3 bytes follow it.
    std::span<const std::uint8_t> pictureHeader(std::uint64_t pass);
    // A pass's time in the stream's units (microseconds), rounded to the nearest.
    std::uint64_t passTime(std::uint64_t pass) const;

private:
    std::uint32_t fps_;
    std::uint64_t pictureBytes_;
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> pictureHeader_;
};

}  // namespace glasspane::record
