#include "frame_sinks.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

#include "ffmpeg_process.h"
#include "picture_pipeline.h"
#include "stop_signal.h"
#include "timed_stream.h"
#include "unfinished_file.h"
#include "yuv_picture.h"
#include "pictures/look.h"
#include "files/output_file.h"
#include "files/picture_file.h"
#include "files/stop_signals.h"
#include "files/write_error.h"
#include "pictures/sharp_scale.h"
#include "pictures/stage_view.h"

namespace glasspane::record {

namespace {

// A fixed thread count keeps the encoders' output the same on every machine.
constexpr const char* EncoderThreads = "8";

void checkScreen(const pc::Picture& picture) {
    if (picture.textMode || picture.width != FrameWidth || picture.height != ScreenLines)
        throw UserError("the screen is not in the 320 x 400 mode (" + std::to_string(picture.width) +
                        " x " + std::to_string(picture.height) + ")");
}

void checkFolder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    auto status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status))
        throw UserError("-o: the folder " + shownName(folder.string()) + " does not exist");
    if (!std::filesystem::is_directory(status))
        throw UserError("-o: " + shownName(folder.string()) + " is not a folder");
    if (access(folder.string().c_str(), W_OK | X_OK) != 0)
        throw UserError("-o: the folder " + shownName(folder.string()) + " cannot be written");
}

std::string framesWritten(std::uint64_t count) {
    if (count == 0) return "no frame was written";
    if (count == 1) return "frame 0 was written";
    return "frames 0 to " + std::to_string(count - 1) + " were written";
}

// How ffmpeg ended, in words after "ffmpeg failed": its exit code, or the signal that ended it (a size limit is
// named for what it is: ffmpeg gets the recorder's limit).
std::string ffmpegEnding(const host::ExitStatus& status) {
    if (status.signal == SIGXFSZ) return ": " + host::sizeLimitWords();
    if (status.signal != 0) return ": ended by " + host::signalName(status.signal);
    return " (exit code " + std::to_string(status.code) + ")";
}

// The output's file (see files/output_file.h), its faults told as the -o they are about.
class OutputFile : public host::OutputFile {
public:
    OutputFile(const std::string& path, bool streamsAllowed)
        : host::OutputFile(path, "-o " + shownName(path), streamsAllowed) {}
};

// Whether the output is written under a name of this run's own, beside the user's: only such a
// file may be removed should the recorder be ended outright (UnfinishedFile).
bool ownFile(const OutputFile& output) {
    return output.kind() != OutputFile::Kind::Stream && output.writeName() != output.path() &&
           output.writeName() != output.finalPath();
}

// A raw file that would not fit is refused before the run.
void checkRoom(const std::string& path, const std::string& folderOf, std::uint64_t frames) {
    std::filesystem::path folder = std::filesystem::path(folderOf).parent_path();
    if (folder.empty()) folder = ".";
    struct statvfs space {};
    if (statvfs(folder.string().c_str(), &space) != 0) return;
    const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
    const std::uint64_t frameBytes = std::uint64_t{FrameWidth} * ScreenLines;
    if (frames > free / frameBytes)
        throw UserError("-o " + shownName(path) + ": " + host::grouped(frames) + " frames need " +
                        host::grouped(frames * frameBytes) + " bytes, and its file system has " +
                        host::grouped(free) + " free");
}

class RawFileSink final : public FrameSink {
public:
    RawFileSink(const std::string& path, std::uint64_t frames) : output_(path, true) {
        if (output_.kind() == OutputFile::Kind::Stream) {
            int fd;
            while ((fd = output_.openStream()) < 0) stopIfAsked();
            fd_ = fd;
        } else {
            checkRoom(path, output_.writeName(), frames);
            fd_ = output_.takeDescriptor();
            if (ownFile(output_)) unfinished_ = std::make_unique<UnfinishedFile>(output_.writeName());
        }
    }
    ~RawFileSink() override {
        if (fd_ >= 0) close(fd_);
    }
    void write(const pc::Picture& picture) override {
        checkScreen(picture);
        const std::uint8_t* at = picture.indices.data();
        std::size_t left = picture.indices.size();
        while (left > 0) {
            ssize_t written = ::write(fd_, at, left);
            if (written < 0) {
                if (errno == EINTR) {
                    stopIfAsked();
                    continue;
                }
                throw UserError(shownName(output_.path()) + ": " + host::writeErrorWords(errno) + " after " +
                                std::to_string(frames_) + " frames");
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        ++frames_;
    }
    void write(const host::RgbImage&) override { throw UserError("raw frames are the screen's"); }
    void finish() override {
        int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) throw UserError(shownName(output_.path()) + ": " + host::writeErrorWords(errno));
        stopIfAsked();
        output_.commit();
    }
    std::string abandon() override {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        std::string left = output_.abandon();
        return left.empty() ? framesWritten(frames_) + " to " + shownName(output_.path()) : left;
    }
    std::string destination() const override { return "to " + shownName(output_.path()); }

private:
    std::unique_ptr<UnfinishedFile> unfinished_;  // ends after the output has been put in place or removed
    OutputFile output_;
    int fd_ = -1;
    std::uint64_t frames_ = 0;
};

class RawStdoutSink final : public FrameSink {
public:
    // `name` is "-" or a name that leads to standard output (/dev/stdout).
    RawStdoutSink(bool closed, const std::string& name) {
        if (closed) throw UserError("-o " + shownName(name) + ": standard output is closed");
        if (isatty(STDOUT_FILENO))
            throw UserError("-o " + shownName(name) + ": standard output is a terminal; send the frames to a file or a pipe");
    }
    void write(const pc::Picture& picture) override {
        checkScreen(picture);
        const std::uint8_t* at = picture.indices.data();
        std::size_t left = picture.indices.size();
        while (left > 0) {
            ssize_t written = ::write(STDOUT_FILENO, at, left);
            if (written < 0) {
                if (errno == EINTR) {
                    stopIfAsked();
                    continue;
                }
                throw UserError(failure(errno, picture.indices.size() - left));
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        ++frames_;
    }
    void write(const host::RgbImage&) override { throw UserError("raw frames are the screen's"); }
    void finish() override {}
    std::string abandon() override {
        if (frames_ == 0) return "no whole frame was written";
        return framesWritten(frames_) + " whole to standard output";
    }
    std::string destination() const override { return "to standard output"; }

private:
    // What went out before the write failed, counted in bytes, since a reader such as
    // `head -c` may take part of a frame.
    std::string failure(int error, std::size_t ofThisFrame) const {
        const std::uint64_t bytes = frames_ * std::uint64_t{FrameWidth} * ScreenLines + ofThisFrame;
        std::string what = error == EPIPE ? "standard output closed" : "standard output: " + host::writeErrorWords(error);
        what += " after " + host::grouped(bytes) + (bytes == 1 ? " byte" : " bytes");
        if (ofThisFrame > 0 || frames_ == 0) what += " of frame " + std::to_string(frames_);
        else what += ", the end of frame " + std::to_string(frames_ - 1);
        return what;
    }

    std::uint64_t frames_ = 0;
};

// The look's image of a picture, scaled sharply to a square-pixel size when one is asked for.
// The encoders and PNG files take RGB bytes: the RGB form of the scaling.
const host::RgbImage& renderFrame(const pc::Picture& picture, const host::Look& look,
                                  const std::optional<OutputSize>& size, host::RgbImage& image,
                                  host::RgbImage& scaled) {
    look.render(picture, image);
    if (!size) return image;
    host::scaleSharp(image, size->width, size->height, scaled);
    return scaled;
}

class PngSink final : public FrameSink {
public:
    PngSink(const std::string& pattern, const host::Look& look, std::optional<OutputSize> size,
            std::uint64_t frames)
        : pattern_(pattern), look_(look), size_(size) {
        checkFolder(pattern_.name(0));
        pattern_.checkLength(frames);
    }
    void write(const pc::Picture& picture) override {
        checkScreen(picture);
        std::string name = pattern_.name(frames_);
        std::string error;
        bool written = false;
        if (look_.indexed && !size_) {
            written = host::writePng(name, picture, error);
        } else {
            written = host::writePng(name, renderFrame(picture, look_, size_, image_, scaled_), error);
        }
        if (!written) throw UserError(error);
        ++frames_;
    }
    void write(const host::RgbImage& image) override {
        std::string error;
        // A stage's pixels are the frame's: 5 wide to 6 tall.
        if (!host::writePng(pattern_.name(frames_), image, {host::StagePixelAcross, host::StagePixelDown}, error))
            throw UserError(error);
        ++frames_;
    }
    void finish() override {}
    std::string abandon() override {
        if (frames_ == 0) return framesWritten(0);
        return framesWritten(frames_) + " (" + shownName(pattern_.name(0)) + " to " + shownName(pattern_.name(frames_ - 1)) + ")";
    }
    std::string destination() const override {
        return "to " + shownName(pattern_.name(0)) + " .. " + shownName(pattern_.name(std::max<std::uint64_t>(frames_, 1) - 1));
    }

private:
    FramePattern pattern_;
    const host::Look& look_;
    std::optional<OutputSize> size_;
    host::RgbImage image_;
    host::RgbImage scaled_;
    std::uint64_t frames_ = 0;
};

// One still: the frame at the end of the run, written once the run is complete.
class PngStillSink final : public FrameSink {
public:
    PngStillSink(const std::string& path, const host::Look& look, std::optional<OutputSize> size)
        : path_(path), look_(look), size_(size) {
        // What stands at the name is looked at now, not after the whole run.
        const OutputFile check(path, false);
        existed_ = check.kind() == OutputFile::Kind::Replaced;
    }
    void write(const pc::Picture& picture) override {
        checkScreen(picture);
        last_.indices = picture.indices;
        last_.palette = picture.palette;
        last_.width = picture.width;
        last_.height = picture.height;
        ++frames_;
    }
    void write(const host::RgbImage& image) override {
        stage_ = image;
        ++frames_;
    }
    void finish() override {
        if (frames_ == 0) return;
        std::string error;
        const bool written =
            stage_.rgb.empty()
                ? host::writePng(path_, renderFrame(last_, look_, size_, image_, scaled_), error)
                : host::writePng(path_, stage_, {host::StagePixelAcross, host::StagePixelDown}, error);
        if (!written) throw UserError(error);
    }
    std::string abandon() override { return shownName(path_) + (existed_ ? " is left as it was" : " was not made"); }
    std::string destination() const override {
        return "to " + shownName(path_) + " (frame " + std::to_string(frames_ == 0 ? 0 : frames_ - 1) + ")";
    }

private:
    std::string path_;
    const host::Look& look_;
    std::optional<OutputSize> size_;
    bool existed_ = false;
    pc::Picture last_;
    host::RgbImage stage_;
    host::RgbImage image_;
    host::RgbImage scaled_;
    std::uint64_t frames_ = 0;
};

struct VideoSize {
    std::uint32_t width;
    std::uint32_t height;
};

// A square-pixel size arrives scaled already; a stage has its own size, in the frame's pixels
// (5 wide to 6 tall); otherwise the look's own pixels, tagged with their aspect ratio.
VideoSize videoSize(const Options& options) {
    if (options.size) return {options.size->width, options.size->height};
    if (options.stage) return {options.stage->width, options.stage->height};
    return {options.look->outputWidth(FrameWidth), options.look->outputHeight(ScreenLines)};
}

// H.264 and VP9 get each distinct picture once, with its time, in the encoder's own pixel format;
// FFV1 and the GIF get every pass as RGB at the constant rate, so the lossless file keeps one
// frame a pass and the GIF its resampling.
bool handsDistinctPictures(const Options& options) {
    return options.video == VideoKind::Mp4 || options.video == VideoKind::Webm;
}

// The clip's frames a second: one a pass, but for sharing at most MostSharingFps, the constant
// rate players and sites take.
std::uint32_t clipFps(const Options& options) {
    return options.forSharing ? std::min(options.fps, MostSharingFps) : options.fps;
}

// The clip's frame at which the picture of `pass` is first shown: the first whose time is not
// before the pass's (frame k is shown at k / clipFps, pass p at p / fps). One a pass but for
// sharing, whose frame k shows the screen as it stood at k's time.
std::uint64_t clipFrameOf(const Options& options, std::uint64_t pass) {
    const std::uint32_t rate = clipFps(options);
    return (pass * rate + options.fps - 1) / options.fps;
}

// The bits a second that keep an H.264 clip within --max-size: the encoder's buffer (VBV, which
// x264 holds; VP9's encoder overshoots a cap in one pass, so a .webm takes no size) may run ahead of
// the mean by one second's worth, so the clip's bits are at most rate x (seconds + 1); what the
// container adds (its index, a few bytes a frame) is kept out of the budget first.
std::uint64_t bitRateFor(std::uint64_t maxBytes, const Options& options) {
    const double seconds = static_cast<double>(options.frames) / options.fps;
    const double container = 4096.0 + 32.0 * static_cast<double>(clipFrameOf(options, options.frames));
    const double bits = std::max(0.0, static_cast<double>(maxBytes) - container) * 8.0 * 0.97;
    return std::max<std::uint64_t>(1000, static_cast<std::uint64_t>(bits / (seconds + 1.0)));
}

// A clip for sharing keeps to about 8 MB for 20 seconds (what messengers take) at any length.
constexpr std::uint64_t SharingBitRate = 2'900'000;

// The pictures H.264 and VP9 are handed. At the look's own pixels each pixel becomes 2 x 2 before
// 4:2:0 subsampling, so a chroma sample never straddles two lines of the screen. A square-pixel
// size arrives scaled already, in 4:2:0 only where no chroma sample spans a red/blue line and
// its green line.
YuvLayout videoLayout(const Options& options) {
    if (!options.size) return YuvLayout::DoubledFourTwoZero;
    return fitsFourTwoZero(*options.look, *options.size) ? YuvLayout::FourTwoZero : YuvLayout::FourFourFour;
}

// The pictures a video keeps queued: enough for every maker and the writer to have one in
// hand and the next ready, within about 256 MB at the largest sizes.
unsigned queueDepth(unsigned makers, std::uint64_t pictureBytes) {
    constexpr std::uint64_t MostQueuedBytes = std::uint64_t{256} << 20;
    const std::uint64_t fits = MostQueuedBytes / std::max<std::uint64_t>(pictureBytes, 1);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(fits, 2, 2 * makers + 2));
}

class VideoSink final : public FrameSink {
public:
    explicit VideoSink(const Options& options) : options_(options), output_(options.output, false) {
        output_.closeFile();  // ffmpeg opens it by name
        if (ownFile(output_)) unfinished_ = std::make_unique<UnfinishedFile>(output_.writeName());
        process_ = std::make_unique<FfmpegProcess>("ffmpeg", ffmpegArguments(options, output_.writeName()));
        const VideoSize size = videoSize(options);
        // What a queued picture holds: the look's image, scaled, and the encoder's form.
        std::uint64_t pictureBytes = std::uint64_t{size.width} * size.height * 3 * 2;
        if (handsDistinctPictures(options)) {
            layout_ = videoLayout(options);
            const std::uint64_t bytes = yuvBytes(layout_, size.width, size.height);
            stream_ = std::make_unique<TimedStream>(yuvWidth(layout_, size.width), yuvHeight(layout_, size.height),
                                                    yuvFourCc(layout_), bytes, clipFps(options));
            pictureBytes += bytes;
            if (!process_->write(stream_->header())) failed(" before the first frame");
        }
        const unsigned makers = PicturePipeline::makersFor(std::thread::hardware_concurrency());
        pipeline_ = std::make_unique<PicturePipeline>(
            process_->input(), [this](QueuedPicture& picture) { make(picture); }, makers,
            queueDepth(makers, pictureBytes));
    }
    void write(const pc::Picture& picture) override {
        checkScreen(picture);
        const std::uint64_t pass = frames_++;
        if (!stream_) {
            if (!pipeline_->queue(picture, {}, pass)) failedWrite();
            return;
        }
        // The same picture again costs the encoder nothing: it is not sent.
        if (pending_ && picture.indices == shown_.indices && picture.palette == shown_.palette) return;
        sendBefore(pass);
        shown_ = picture;
    }
    void write(const host::RgbImage& image) override {
        const std::uint64_t pass = frames_++;
        if (!stream_) {
            if (!pipeline_->queue(image, {}, pass)) failedWrite();
            return;
        }
        if (pending_ && image.rgb == shownImage_.rgb) return;
        sendBefore(pass);
        shownImage_ = image;
        fromImage_ = true;
    }
    void finish() override {
        if (stream_ && pending_) {
            sendPending();
            // The last frame repeats what was shown: sent all the same, so the clip lasts as long.
            const std::uint64_t last = clipFrameOf(options_, frames_) - 1;
            if (last > pendingFrame_) {
                pendingFrame_ = last;
                sendPending();
            }
        }
        if (!pipeline_->drain()) failedWrite();
        pipeline_.reset();
        const host::ExitStatus status = process_->finish();
        if (!status.success()) failed("", status);
        output_.commit();
    }
    std::string abandon() override {
        pipeline_.reset();  // its writer ended before ffmpeg is
        process_.reset();  // stops it if it still runs
        return output_.abandon();
    }
    std::string destination() const override { return "to " + shownName(options_.output); }
    std::string note() const override {
        if (options_.forSharing && clipFps(options_) != options_.fps)
            return shownName(options_.output) + " runs at a constant " + std::to_string(clipFps(options_)) +
                   " frames a second for sharing: " + std::to_string(clipFrameOf(options_, frames_)) +
                   " frames, each the screen as it stood at its time";
        if (options_.size && (options_.video == VideoKind::Mp4 || options_.video == VideoKind::Webm) &&
            !fitsFourTwoZero(*options_.look, *options_.size))
            return "the " + std::string(options_.look->name) +
                   " look is 4:4:4 (yuv444p) at this size, so that no red/blue line shares chroma with "
                   "its green line; some players cannot play 4:4:4, and --look blend makes 4:2:0";
        if (options_.video != VideoKind::Gif) return {};
        std::uint32_t delay = gifDelayHundredths(options_.fps);
        char text[160];
        std::snprintf(text, sizeof text, "the GIF shows each frame for %u/100 s: it plays at %.4g frames a second",
                      delay, 100.0 / delay);
        return text;
    }

private:
    // A picture goes to the encoder once the next one is known to come at a later frame of the
    // clip: of pictures that fall in one frame (which only a clip at fewer frames a second than
    // passes can have), the frame shows the last, the screen at its time. Called before the
    // picture of `pass` takes the pending one's place.
    void sendBefore(std::uint64_t pass) {
        const std::uint64_t frame = clipFrameOf(options_, pass);
        if (pending_ && pendingFrame_ < frame) sendPending();
        pending_ = true;
        pendingFrame_ = frame;
    }
    // The pending picture, timed at its frame, is queued to be made and written.
    void sendPending() {
        const auto header = stream_->pictureHeader(pendingFrame_);
        const bool queued = fromImage_ ? pipeline_->queue(shownImage_, header, pendingFrame_)
                                       : pipeline_->queue(shown_, header, pendingFrame_);
        if (!queued) failedWrite();
    }
    // On one of the pipeline's threads: the bytes ffmpeg takes for a picture, RGB at the
    // constant rate or the encoder's pixel format for the timed stream.
    void make(QueuedPicture& picture) const {
        const host::RgbImage& image =
            picture.fromImage ? picture.image
                              : renderFrame(picture.screen, *options_.look, options_.size, picture.rendered, picture.scaled);
        if (!stream_) {
            picture.bytes = image.rgb;
            return;
        }
        toYuv(image, layout_, picture.made);
        picture.bytes = picture.made;
    }
    [[noreturn]] void failedWrite() {
        const std::uint64_t frame = pipeline_->failedFrame().value_or(0);
        pipeline_.reset();
        failed(" after " + std::to_string(frame) + " frames");
    }
    // `when` is empty or says after how many frames; `status` is known once it was waited for.
    [[noreturn]] void failed(const std::string& when, std::optional<host::ExitStatus> status = std::nullopt) {
        if (!status) status = process_->finish();
        std::string messages = process_->messages();
        std::string text = status->success() ? "ffmpeg stopped reading" + when
                                             : "ffmpeg failed" + ffmpegEnding(*status) + when;
        if (!messages.empty()) text += ": " + messages;
        throw UserError(text);
    }

    Options options_;
    std::unique_ptr<UnfinishedFile> unfinished_;  // ends after the output has been put in place or removed
    OutputFile output_;
    std::unique_ptr<FfmpegProcess> process_;  // ended before the output file is removed
    std::unique_ptr<TimedStream> stream_;     // for an encoder handed each distinct picture once
    YuvLayout layout_ = YuvLayout::DoubledFourTwoZero;  // its pictures' pixel format
    std::unique_ptr<PicturePipeline> pipeline_;  // ended before ffmpeg is
    bool pending_ = false;                    // a picture waits to be sent, for the clip's frame pendingFrame_
    std::uint64_t pendingFrame_ = 0;
    bool fromImage_ = false;                  // it is shownImage_ (a stage's), else the screen shown_
    pc::Picture shown_;
    host::RgbImage shownImage_;
    std::uint64_t frames_ = 0;
};

// FFV1 cuts each frame into a grid of slices, and takes 8-bit RGB only in slices of at most
// 2^27 / 27 pixels (nine bits for each of three planes): the fewest slices from four up (four
// keep the files of every smaller size as they were) whose largest slice is within that.
std::uint32_t ffv1Slices(std::uint32_t width, std::uint32_t height) {
    constexpr std::uint64_t MostSlicePixels = (std::uint64_t{8} << 24) / 27;
    static constexpr struct {
        std::uint32_t across, down;
    } grids[] = {{2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}, {5, 4}, {6, 4}, {5, 5}, {6, 5}};
    for (const auto& grid : grids) {
        const std::uint64_t sliceWidth = (width + grid.across - 1) / grid.across;
        const std::uint64_t sliceHeight = (height + grid.down - 1) / grid.down;
        if (sliceWidth * sliceHeight <= MostSlicePixels) return grid.across * grid.down;
    }
    return 30;
}

}  // namespace

std::uint32_t gifDelayHundredths(std::uint32_t fps) {
    std::uint32_t delay = (200u + fps) / (2u * fps);  // 100 / fps, rounded
    return std::max<std::uint32_t>(delay, 2u);
}

std::vector<std::string> ffmpegArguments(const Options& options, const std::string& file) {
    const host::Look& look = *options.look;
    const host::StageEntry* stage = options.stage;
    const auto [width, height] = videoSize(options);
    const std::string aspect =
        options.size ? "1/1"
        : stage      ? std::to_string(host::StagePixelAcross) + "/" + std::to_string(host::StagePixelDown)
                     : std::to_string(look.aspectAcross) + "/" + std::to_string(look.aspectDown);

    // -xerror: a trailer that cannot be written or a file that cannot be closed (a full disk
    // under a webm, whose muxer holds its clusters until the end) is the run's failure, where
    // ffmpeg would otherwise only say so and exit 0 with the file cut short.
    std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error", "-xerror", "-y"};
    auto add = [&a](std::initializer_list<std::string> more) { a.insert(a.end(), more); };
    if (handsDistinctPictures(options)) {
        // Timed pictures, kept as they come; the encoder counts time in the clip's frames, so each
        // picture's time is its frame exactly (a pass but for sharing).
        add({"-f", "matroska", "-i", "pipe:0", "-fps_mode", "passthrough", "-enc_time_base",
             "1/" + std::to_string(clipFps(options))});
    } else {
        add({"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size",
             std::to_string(width) + "x" + std::to_string(height), "-framerate", std::to_string(options.fps),
             "-i", "pipe:0"});
    }
    add({"-an", "-sn", "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact"});
    // The pictures come in the encoder's pixel format (videoLayout): nothing is converted.
    const std::string chroma = yuvPixelFormat(videoLayout(options));
    // A clip for sharing has every frame at its constant rate: each picture stands until the
    // next one's frame (their times lie on the frames already, so nothing moves).
    const std::string pixelShape =
        (options.forSharing ? "fps=" + std::to_string(clipFps(options)) + "," : std::string()) + "setsar=" + aspect;
    // --max-size and sharing: the bit rate capped, with a buffer of a second, so that the clip fits.
    std::vector<std::string> capped;
    if (options.maxBytes || options.forSharing) {
        std::uint64_t rate = options.forSharing ? SharingBitRate : bitRateFor(*options.maxBytes, options);
        if (options.maxBytes) rate = std::min(rate, bitRateFor(*options.maxBytes, options));
        capped = {"-maxrate", std::to_string(rate), "-bufsize", std::to_string(rate)};
    }
    std::string tags[] = {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                          "-color_range", "tv"};
    switch (options.video) {
    case VideoKind::Mp4:
        // No B-frames: with pictures at uneven times they would leave the mp4 short of its last one.
        // superfast at 17 keeps more than medium at 16 did (44 dB against 43 here, in a file half
        // as large again) in about a third of the time. CAVLC codes the same pictures as CABAC
        // (the same 44 dB) in a quarter less time on this screen's detail, in a file about a
        // quarter larger, and plays on every decoder.
        // A clip for sharing is smaller at the same loss, in the time of a slower encoder: at its
        // capped rate the grain tuning (which keeps fine detail rather than smoothing it away)
        // keeps 42 dB where the default tuning keeps 39, and at a constant rate B-frames
        // cut nothing short.
        if (options.forSharing)
            add({"-vf", pixelShape, "-c:v", "libx264", "-preset", "medium", "-tune", "grain", "-crf", "20",
                 "-threads", EncoderThreads, "-pix_fmt", chroma});
        else
            add({"-vf", pixelShape, "-c:v", "libx264", "-preset", "superfast", "-crf", "17", "-bf", "0", "-coder",
                 "cavlc", "-threads", EncoderThreads, "-pix_fmt", chroma});
        a.insert(a.end(), capped.begin(), capped.end());
        a.insert(a.end(), std::begin(tags), std::end(tags));
        add({"-movflags", "+faststart", "-f", "mp4"});
        break;
    case VideoKind::Webm:
        add({"-vf", pixelShape, "-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good",
             "-cpu-used", "4", "-row-mt", "1", "-threads", EncoderThreads, "-pix_fmt", chroma});
        a.insert(a.end(), std::begin(tags), std::end(tags));
        add({"-f", "webm"});
        break;
    case VideoKind::Mkv:
        add({"-vf", "setsar=" + aspect, "-c:v", "ffv1", "-level", "3", "-g", "1", "-slices",
             std::to_string(ffv1Slices(width, height)),
             "-slicecrc", "1", "-threads", EncoderThreads, "-pix_fmt", "bgr0", "-f", "matroska"});
        break;
    case VideoKind::Gif: {
        // GIF has no aspect ratio that viewers honour: the picture itself is made 4:3. A look
        // of wide pixels keeps its lines and widens the columns only, by repeating them, so no
        // two screen lines are mixed; one of tall pixels gets more lines, filtered. Each frame
        // gets its own palette (lines: exactly its colours).
        const bool widen = look.aspectAcross >= look.aspectDown;
        std::string size =
            widen ? "scale=" + std::to_string(height * 4u / 3u) + ":" + std::to_string(height) + ":flags=neighbor"
                  : "scale=" + std::to_string(width) + ":" + std::to_string(width * 3u / 4u) + ":flags=bilinear";
        if (options.size) size = "null";  // square pixels already
        if (stage)  // the frame's tall pixels: more rows, filtered
            size = "scale=" + std::to_string(width) + ":" +
                   std::to_string(height * host::StagePixelDown / host::StagePixelAcross) + ":flags=bilinear";
        std::string rate = "fps=100/" + std::to_string(gifDelayHundredths(options.fps));
        add({"-vf", rate + "," + size +
                        ",split[a][b];[a]palettegen=max_colors=256:reserve_transparent=0:"
                        "stats_mode=single[p];[b][p]paletteuse=new=1:dither=none",
             "-loop", "0", "-f", "gif"});
        break;
    }
    }
    // "file:" keeps a name with a colon or a leading dash from being read as anything else.
    a.push_back("file:" + file);
    return a;
}

std::unique_ptr<FrameSink> openFrameSink(const Options& options) {
    switch (options.form) {
    case OutputForm::RawFile:
        return std::make_unique<RawFileSink>(options.output, options.frames);
    case OutputForm::RawStdout:
        return std::make_unique<RawStdoutSink>(options.standardOutputClosed, options.output);
    case OutputForm::PngFrames:
        return std::make_unique<PngSink>(options.output, *options.look, options.size, options.frames);
    case OutputForm::PngStill:
        return std::make_unique<PngStillSink>(options.output, *options.look, options.size);
    case OutputForm::Video:
        return std::make_unique<VideoSink>(options);
    }
    throw UserError("unknown output form");
}

}  // namespace glasspane::record
