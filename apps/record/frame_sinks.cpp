#include "frame_sinks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "ffmpeg_process.h"
#include "host/look.h"
#include "host/picture_file.h"
#include "host/sharp_scale.h"
#include "host/stage_view.h"

namespace glasspane::record {

namespace {

constexpr std::uint16_t ScreenWidth = 320;
constexpr std::uint16_t ScreenLines = 400;
// A fixed thread count keeps the encoders' output the same on every machine.
constexpr const char* EncoderThreads = "8";

void checkScreen(const pc::Picture& picture) {
    if (picture.textMode || picture.width != ScreenWidth || picture.height != ScreenLines)
        throw RecordError("the screen is not in the 320 x 400 mode (" + std::to_string(picture.width) +
                          " x " + std::to_string(picture.height) + ")");
}

void checkFolder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    auto status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status))
        throw RecordError("-o: the folder " + folder.string() + " does not exist");
    if (!std::filesystem::is_directory(status))
        throw RecordError("-o: " + folder.string() + " is not a folder");
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw RecordError("-o: the folder " + folder.string() + " cannot be written");
}

std::string framesWritten(std::uint64_t count) {
    if (count == 0) return "no frame was written";
    if (count == 1) return "frame 0 was written";
    return "frames 0 to " + std::to_string(count - 1) + " were written";
}

class RawFileSink final : public FrameSink {
public:
    explicit RawFileSink(const std::string& path) : path_(path) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) throw RecordError("-o " + path + ": " + std::strerror(errno));
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    }
    ~RawFileSink() override {
        if (file_) std::fclose(file_);
    }
    void write(const pc::Picture& picture) override {
        checkScreen(picture);
        if (std::fwrite(picture.indices.data(), 1, picture.indices.size(), file_) != picture.indices.size())
            throw RecordError(path_ + ": " + std::strerror(errno) + " after " + std::to_string(frames_) + " frames");
        ++frames_;
    }
    void write(const host::RgbImage&) override { throw RecordError("raw frames are the screen's"); }
    void finish() override {
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0) throw RecordError(path_ + ": " + std::strerror(errno));
    }
    std::string abandon() override {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        std::remove(path_.c_str());
        return path_ + " removed";
    }
    std::string destination() const override { return "to " + path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::uint64_t frames_ = 0;
};

class RawStdoutSink final : public FrameSink {
public:
    RawStdoutSink() {
        if (isatty(STDOUT_FILENO))
            throw RecordError("-o -: standard output is a terminal; send the frames to a file or a pipe");
    }
    void write(const pc::Picture& picture) override {
        checkScreen(picture);
        const std::uint8_t* at = picture.indices.data();
        std::size_t left = picture.indices.size();
        while (left > 0) {
            ssize_t written = ::write(STDOUT_FILENO, at, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                throw RecordError(std::string("standard output: ") + std::strerror(errno));
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        ++frames_;
    }
    void write(const host::RgbImage&) override { throw RecordError("raw frames are the screen's"); }
    void finish() override {}
    std::string abandon() override { return framesWritten(frames_) + " to standard output"; }
    std::string destination() const override { return "to standard output"; }

private:
    std::uint64_t frames_ = 0;
};

// The look's image of a picture, scaled sharply to a square-pixel size when one is asked for.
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
    PngSink(const std::string& pattern, const host::Look& look, std::optional<OutputSize> size)
        : pattern_(pattern), look_(look), size_(size) {
        checkFolder(pattern_.name(0));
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
        if (!written) throw RecordError(error);
        ++frames_;
    }
    void write(const host::RgbImage& image) override {
        std::string error;
        // A stage's pixels are the frame's: 5 wide to 6 tall.
        if (!host::writePng(pattern_.name(frames_), image, {host::StagePixelAcross, host::StagePixelDown}, error))
            throw RecordError(error);
        ++frames_;
    }
    void finish() override {}
    std::string abandon() override {
        if (frames_ == 0) return framesWritten(0);
        return framesWritten(frames_) + " (" + pattern_.name(0) + " to " + pattern_.name(frames_ - 1) + ")";
    }
    std::string destination() const override {
        return "to " + pattern_.name(0) + " .. " + pattern_.name(std::max<std::uint64_t>(frames_, 1) - 1);
    }

private:
    FramePattern pattern_;
    const host::Look& look_;
    std::optional<OutputSize> size_;
    host::RgbImage image_;
    host::RgbImage scaled_;
    std::uint64_t frames_ = 0;
};

class VideoSink final : public FrameSink {
public:
    explicit VideoSink(const Options& options) : options_(options) {
        checkFolder(options.output);
        process_ = std::make_unique<FfmpegProcess>("ffmpeg", ffmpegArguments(options));
        started_ = true;
    }
    void write(const pc::Picture& picture) override {
        checkScreen(picture);
        const host::RgbImage& frame = renderFrame(picture, *options_.look, options_.size, image_, scaled_);
        if (!process_->write(frame.rgb)) failed(" after " + std::to_string(frames_) + " frames");
        ++frames_;
    }
    void write(const host::RgbImage& image) override {
        if (!process_->write(image.rgb)) failed(" after " + std::to_string(frames_) + " frames");
        ++frames_;
    }
    void finish() override {
        int status = process_->finish();
        if (status != 0) failed("", status);
    }
    std::string abandon() override {
        process_.reset();  // stops it if it still runs
        if (started_) std::remove(options_.output.c_str());
        return options_.output + " removed";
    }
    std::string destination() const override { return "to " + options_.output; }
    std::string note() const override {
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
    // `when` is empty or says after how many frames; `status` is known once it was waited for.
    [[noreturn]] void failed(const std::string& when, int status = -1) {
        if (status < 0) status = process_->finish();
        std::string messages = process_->messages();
        std::string text = status != 0 ? "ffmpeg failed (exit code " + std::to_string(status) + ")" + when
                                       : "ffmpeg stopped reading" + when;
        if (!messages.empty()) text += ": " + messages;
        throw RecordError(text);
    }

    Options options_;
    std::unique_ptr<FfmpegProcess> process_;
    host::RgbImage image_;
    host::RgbImage scaled_;
    std::uint64_t frames_ = 0;
    bool started_ = false;
};

}  // namespace

std::uint32_t gifDelayHundredths(std::uint32_t fps) {
    std::uint32_t delay = (200u + fps) / (2u * fps);  // 100 / fps, rounded
    return std::max<std::uint32_t>(delay, 2u);
}

std::vector<std::string> ffmpegArguments(const Options& options) {
    const host::Look& look = *options.look;
    // A square-pixel size arrives scaled already; a stage has its own size, in the frame's pixels
    // (5 wide to 6 tall); otherwise the look's own pixels, tagged with their aspect ratio.
    const host::StageEntry* stage = options.stage;
    const std::uint32_t width =
        options.size ? options.size->width : stage ? stage->width : look.outputWidth(ScreenWidth);
    const std::uint32_t height =
        options.size ? options.size->height : stage ? stage->height : look.outputHeight(ScreenLines);
    const std::string aspect =
        options.size ? "1/1"
        : stage      ? std::to_string(host::StagePixelAcross) + "/" + std::to_string(host::StagePixelDown)
                     : std::to_string(look.aspectAcross) + "/" + std::to_string(look.aspectDown);

    std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                  "-f", "rawvideo", "-pixel_format", "rgb24",
                                  "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                  "-framerate", std::to_string(options.fps), "-i", "pipe:0",
                                  "-an", "-sn", "-map_metadata", "-1", "-fflags", "+bitexact",
                                  "-flags:v", "+bitexact"};
    auto add = [&a](std::initializer_list<std::string> more) { a.insert(a.end(), more); };
    // Each pixel becomes a 2 x 2 block before 4:2:0 subsampling, so a chroma sample never
    // straddles two lines of the screen; the colour conversion is done in the same step.
    std::string chroma = "yuv420p";
    std::string convert = "scale=iw*2:ih*2:flags=neighbor:out_color_matrix=bt709:out_range=tv,"
                          "format=yuv420p,setsar=" + aspect;
    if (options.size) {
        // Square pixels, already at their size: converted alone, in 4:2:0 only where no chroma
        // sample spans a red/blue line and its green line.
        if (!fitsFourTwoZero(look, *options.size)) chroma = "yuv444p";
        convert = "scale=iw:ih:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=" + chroma +
                  ",setsar=1/1";
    }
    std::string tags[] = {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                          "-color_range", "tv"};
    switch (options.video) {
    case VideoKind::Mp4:
        add({"-vf", convert, "-c:v", "libx264", "-preset", "medium", "-crf", "16", "-threads", EncoderThreads,
             "-pix_fmt", chroma});
        a.insert(a.end(), std::begin(tags), std::end(tags));
        add({"-movflags", "+faststart", "-f", "mp4"});
        break;
    case VideoKind::Webm:
        add({"-vf", convert, "-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good",
             "-cpu-used", "4", "-row-mt", "1", "-threads", EncoderThreads, "-pix_fmt", chroma});
        a.insert(a.end(), std::begin(tags), std::end(tags));
        add({"-f", "webm"});
        break;
    case VideoKind::Mkv:
        add({"-vf", "setsar=" + aspect, "-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4",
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
    a.push_back("file:" + options.output);
    return a;
}

std::unique_ptr<FrameSink> openFrameSink(const Options& options) {
    switch (options.form) {
    case OutputForm::RawFile:
        checkFolder(options.output);
        return std::make_unique<RawFileSink>(options.output);
    case OutputForm::RawStdout:
        return std::make_unique<RawStdoutSink>();
    case OutputForm::PngFrames:
        return std::make_unique<PngSink>(options.output, *options.look, options.size);
    case OutputForm::Video:
        return std::make_unique<VideoSink>(options);
    }
    throw RecordError("unknown output form");
}

}  // namespace glasspane::record
