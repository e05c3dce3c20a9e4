#include "timed_stream.h"

#include <initializer_list>
#include <string_view>

namespace glasspane::record {

namespace {

// A stream tick is a microsecond: close enough to every pass time that an encoder's time base
// of one pass gets each pass back exactly.
constexpr std::uint64_t TickNanoseconds = 1000;
constexpr std::uint64_t TicksPerSecond = 1'000'000;

using Bytes = std::vector<std::uint8_t>;

void appendId(Bytes& out, std::uint32_t id) {
    int bytes = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    while (bytes-- > 0) out.push_back(static_cast<std::uint8_t>(id >> (8 * bytes)));
}

// An element's size as EBML's variable-length integer (the all-ones value of each length is
// reserved for "unknown").
void appendSize(Bytes& out, std::uint64_t size) {
    int length = 1;
    while (length < 8 && size >= (std::uint64_t{1} << (7 * length)) - 1) ++length;
    const std::uint64_t coded = (std::uint64_t{1} << (7 * length)) | size;
    for (int i = length - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(coded >> (8 * i)));
}

void appendElement(Bytes& out, std::uint32_t id, const Bytes& payload) {
    appendId(out, id);
    appendSize(out, payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes unsignedPayload(std::uint64_t value) {
    Bytes bytes;
    int length = 1;
    while (length < 8 && (value >> (8 * length)) != 0) ++length;
    for (int i = length - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

void appendUnsigned(Bytes& out, std::uint32_t id, std::uint64_t value) { appendElement(out, id, unsignedPayload(value)); }

void appendText(Bytes& out, std::uint32_t id, std::string_view text) {
    appendElement(out, id, Bytes(text.begin(), text.end()));
}

}  // namespace

TimedStream::TimedStream(std::uint32_t width, std::uint32_t height, std::uint32_t fps)
    : fps_(fps), pictureBytes_(std::uint64_t{width} * height * 3) {
    Bytes ebml;
    appendUnsigned(ebml, 0x4286, 1);  // EBMLVersion
    appendUnsigned(ebml, 0x42F7, 1);  // EBMLReadVersion
    appendUnsigned(ebml, 0x42F2, 4);  // EBMLMaxIDLength
    appendUnsigned(ebml, 0x42F3, 8);  // EBMLMaxSizeLength
    appendText(ebml, 0x4282, "matroska");
    appendUnsigned(ebml, 0x4287, 4);  // DocTypeVersion
    appendUnsigned(ebml, 0x4285, 2);  // DocTypeReadVersion
    appendElement(header_, 0x1A45DFA3, ebml);

    // The segment runs to the end of the stream.
    appendId(header_, 0x18538067);
    for (std::uint8_t byte : {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) header_.push_back(byte);

    Bytes info;
    appendUnsigned(info, 0x2AD7B1, TickNanoseconds);  // TimestampScale
    appendText(info, 0x4D80, "glasspane-record");   // MuxingApp
    appendText(info, 0x5741, "glasspane-record");   // WritingApp
    appendElement(header_, 0x1549A966, info);

    Bytes video;
    appendUnsigned(video, 0xB0, width);   // PixelWidth
    appendUnsigned(video, 0xBA, height);  // PixelHeight
    appendElement(video, 0x2EB524, Bytes{'R', 'G', 'B', 24});  // ColourSpace: packed 24-bit RGB
    Bytes track;
    appendUnsigned(track, 0xD7, 1);    // TrackNumber
    appendUnsigned(track, 0x73C5, 1);  // TrackUID
    appendUnsigned(track, 0x83, 1);    // TrackType: video
    appendText(track, 0x86, "V_UNCOMPRESSED");
    // Each picture lasts a pass unless the next comes later: the last one ends the clip a
    // pass after its time.
    appendUnsigned(track, 0x23E383, (1'000'000'000u + fps / 2) / fps);  // DefaultDuration, ns
    appendElement(track, 0xE0, video);
    Bytes tracks;
    appendElement(tracks, 0xAE, track);
    appendElement(header_, 0x1654AE6B, tracks);
}

std::uint64_t TimedStream::passTime(std::uint64_t pass) const { return (pass * TicksPerSecond * 2 + fps_) / (2 * fps_); }

std::span<const std::uint8_t> TimedStream::pictureHeader(std::uint64_t pass) {
    Bytes time;
    appendUnsigned(time, 0xE7, passTime(pass));  // the cluster's Timestamp
    // SimpleBlock: track 1, at the cluster's time, a key frame.
    const std::uint8_t blockStart[] = {0x81, 0x00, 0x00, 0x80};
    Bytes blockHeader;
    appendId(blockHeader, 0xA3);
    appendSize(blockHeader, sizeof blockStart + pictureBytes_);
    blockHeader.insert(blockHeader.end(), std::begin(blockStart), std::end(blockStart));

    pictureHeader_.clear();
    appendId(pictureHeader_, 0x1F43B675);
    appendSize(pictureHeader_, time.size() + blockHeader.size() + pictureBytes_);
    pictureHeader_.insert(pictureHeader_.end(), time.begin(), time.end());
    pictureHeader_.insert(pictureHeader_.end(), blockHeader.begin(), blockHeader.end());
    return pictureHeader_;
}

}  // namespace glasspane::record
