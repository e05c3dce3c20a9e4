#include "options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/arguments.h"
#include "cli/run_options.h"
#include "files/output_file.h"
#include "shapes/buffers.h"

namespace glasspane::record {

namespace {

constexpr std::uint32_t MostFrames = std::numeric_limits<std::uint32_t>::max();

// A whole number from `least` to `most`, or one line naming the option.
std::uint32_t wholeNumber(const char* option, const std::string& text, std::uint32_t least,
                          std::uint32_t most) {
    std::uint32_t value = 0;
    if (!parseNumber(text, value) || value < least || value > most)
        throw UserError(std::string(option) + " " + text + ": not a whole number from " +
                        std::to_string(least) + " to " + std::to_string(most) + " (see --help)");
    return value;
}

// Extensions are matched without regard to case: OUT.MP4 is a video like out.mp4.
bool endsWith(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    std::string_view tail = text.substr(text.size() - end.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

const char* Footer = R"(Output forms (chosen by the name given to -o):
  NAME.raw or -    each frame as 320 x 400 palette indices, row-major from the top line,
                   128,000 bytes a frame and nothing else ("-" or /dev/stdout is standard
                   output, written where it stands; then the credits text of --esc-at goes
                   to standard error instead)
  PATTERN.png      one PNG a frame; PATTERN holds one integer field, e.g. frames/%05d.png,
                   numbered from 0. lines: the 320 x 400 indexed picture with its palette,
                   exact; blend: 320 x 200 RGB
  NAME.png         (no number field) one still: the frame at the end of the run, in square
                   pixels at 4:3, 1280 x 960 unless --size says otherwise
  NAME.mp4         H.264, yuv420p, each pixel doubled to 2 x 2 so chroma never spans two
                   screen lines, sample aspect ratio set so players show 4:3
  NAME.webm        VP9, yuv420p, sized like .mp4
                   (.mp4 and .webm hold each distinct picture once, at the time of its pass:
                   they play as the screen showed, with no frame the same as the one before)
  NAME.mkv         FFV1, lossless: decodes back to the exact frames
  NAME.gif         for short clips; a GIF holds delays in hundredths of a second, so it is
                   resampled to 100/d frames a second (d = 100/fps rounded, at least 2)
  Videos run ffmpeg as a separate process at the chosen frame rate.

Stages (--stage NAME, in place of the screen; --stage list names them):
  each pass writes that stage of the picture as the system holds it after the pass,
  at the stage's own size, in the frame's pixels (5 wide to 6 tall); a PNG series or a
  video, never raw frames, and neither --look nor --size.

Clips that play everywhere (--for-sharing, NAME.mp4): 1280 x 960 square pixels, the blend
  look, H.264 in 4:2:0, which phones, browsers and sites play (the lines look at square
  pixels needs 4:4:4, which many cannot), its index at the front so that it plays while it
  loads, at most about 8 MB for 20 s unless --max-size says otherwise. Sites
  and messengers take at most 60 frames a second at a constant rate, so the clip has
  min(--fps, 60): each of its frames shows the screen as it stood at that frame's time, so
  a picture comes up to 1/60 s after its pass (the screen changes 18.2 times a second, so
  none is lost). The passes themselves, and every other form, stay the system's.

Square pixels (--size WxH, 4:3, e.g. 1600x1200 or 1280x960): videos and PNG stills are
  scaled sharply, nearest-neighbour by whole factors, then one linear step down where the
  size is not a whole multiple (1600x1200 is exactly 5 x 3 of the lines look), with a
  sample aspect ratio of 1:1 for players and sites that ignore it. In the lines look a
  red/blue line and its green line never share chroma: .mp4 and .webm are then 4:4:4
  (yuv444p), which some players cannot play; the blend look stays 4:2:0 (yuv420p).

)";

// After the looks.
const char* FooterEnd = R"(  Raw output is always lines.

A raw or video file is written beside its name and takes the name once complete: a run
that fails or is stopped leaves a file that was there as it was and removes only its own.
A character device or named pipe (-o /dev/null) takes raw frames as they are. A failed PNG
series is reported with the frames already written. After --esc-at the exit code is the
system's own.
)";

}  // namespace

bool parseByteSize(std::string_view text, std::uint64_t& bytes) {
    std::uint64_t unit = 1;
    if (!text.empty() && (text.back() == 'B' || text.back() == 'b')) text.remove_suffix(1);
    if (!text.empty()) {
        switch (text.back()) {
        case 'k': case 'K': unit = 1'000; break;
        case 'M': unit = 1'000'000; break;
        case 'G': unit = 1'000'000'000; break;
        default: break;
        }
        if (unit != 1) text.remove_suffix(1);
    }
    std::uint32_t number = 0;
    if (!parseNumber(text, number) || number == 0) return false;
    bytes = number * unit;
    return true;
}

std::string formatTimeOfDay(std::uint32_t hundredths) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360000u,
                  hundredths / 6000u % 60u, hundredths / 100u % 60u, hundredths % 100u);
    return text;
}

OutputForm outputFormOf(std::string_view name, VideoKind& video) {
    // Standard output takes raw frames, named "-" or by a name that leads to it (/dev/stdout).
    const std::optional<int> descriptor = host::OutputFile::descriptorNamed(std::string(name));
    if (descriptor == STDOUT_FILENO) return OutputForm::RawStdout;
    if (endsWith(name, ".raw")) return OutputForm::RawFile;
    if (endsWith(name, ".png")) {
        // A name with a field (anything but %%) is a series; one without, a single still.
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name[i] != '%') continue;
            if (i + 1 < name.size() && name[i + 1] == '%') ++i;
            else return OutputForm::PngFrames;
        }
        return OutputForm::PngStill;
    }
    static constexpr struct {
        std::string_view extension;
        VideoKind kind;
    } videos[] = {{".mp4", VideoKind::Mp4}, {".webm", VideoKind::Webm},
                  {".mkv", VideoKind::Mkv}, {".gif", VideoKind::Gif}};
    for (const auto& v : videos) {
        if (endsWith(name, v.extension)) {
            video = v.kind;
            return OutputForm::Video;
        }
    }
    // A descriptor, a device or a named pipe takes raw frames whatever its name: -o /dev/null is
    // a run that keeps nothing.
    struct stat status {};
    if (descriptor) return OutputForm::RawFile;
    if (stat(std::string(name).c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)))
        return OutputForm::RawFile;
    throw UserError("-o " + shownName(name) +
                    ": not an output form (NAME.raw, -, PATTERN.png, NAME.png, NAME.mp4, .webm, "
                    ".mkv or .gif)");
}

FramePattern::FramePattern(std::string_view pattern) : pattern_(pattern) {
    int fields = 0;
    std::string* part = &prefix_;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            *part += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            *part += '%';
            ++i;
            continue;
        }
        // %[flags][width][.precision]conversion
        std::size_t j = i + 1;
        std::string conversion = "%";
        while (j < pattern.size() && std::string_view("-+ 0").find(pattern[j]) != std::string_view::npos)
            conversion += pattern[j++];
        // Width and precision: more than three digits could never make a file name.
        std::size_t widthDigits = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') conversion += pattern[j++], ++widthDigits;
        std::size_t precisionDigits = 0;
        if (j < pattern.size() && pattern[j] == '.') {
            conversion += pattern[j++];
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') conversion += pattern[j++], ++precisionDigits;
        }
        if (widthDigits > 3 || precisionDigits > 3)
            throw UserError("-o " + shownName(pattern_) + ": the integer field is too wide for a file name");
        if (j >= pattern.size() || std::string_view("diu").find(pattern[j]) == std::string_view::npos)
            throw UserError("-o " + shownName(pattern_) +
                            ": a frame name pattern takes one integer field such as %d or %05d");
        conversion += "ll";
        conversion += pattern[j];
        ++fields;
        field_ = conversion;
        part = &suffix_;
        i = j;
    }
    if (fields != 1)
        throw UserError("-o " + shownName(pattern_) + ": a frame name pattern needs exactly one integer "
                        "field such as %05d, it has " + std::to_string(fields));
    checkLength(1);
}

std::string FramePattern::name(std::uint64_t frame) const {
    // field_ was built from checked pieces: one integer conversion, nothing else. The number
    // is formatted at whatever length the field gives, so every frame has a name of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::snprintf(nullptr, 0, field_.c_str(), static_cast<long long>(frame));
    std::string number(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(number.data(), number.size() + 1, field_.c_str(), static_cast<long long>(frame));
#pragma GCC diagnostic pop
    return prefix_ + number + suffix_;
}

void FramePattern::checkLength(std::uint64_t frames) const {
    // The longest name is the last frame's; a field's width can only make them all longer.
    const std::string longest = name(frames == 0 ? 0 : frames - 1);
    const std::size_t slash = longest.rfind('/');
    const std::size_t length = longest.size() - (slash == std::string::npos ? 0 : slash + 1);
    if (length > MostNameBytes)
        throw UserError("-o " + shownName(pattern_) + ": its frame names would be " + std::to_string(length) +
                        " characters long, and a file name holds at most " + std::to_string(MostNameBytes));
}

bool fitsFourTwoZero(const host::Look& look, const OutputSize& size) {
    if (look.screenLinesPerLine > 1) return true;  // each output line holds all three channels
    const std::uint32_t lines = look.outputHeight(ScreenLines);
    return size.height % lines == 0 && (size.height / lines) % 2 == 0;
}

namespace {

constexpr std::uint32_t LeastWidth = FrameWidth;
constexpr std::uint32_t MostWidth = 7680;

OutputSize parseSize(const std::string& text) {
    const std::size_t x = text.find('x');
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (x == std::string::npos || !parseNumber(text.substr(0, x), width) ||
        !parseNumber(text.substr(x + 1), height))
        throw UserError("--size " + text + ": not a size WIDTHxHEIGHT such as 1600x1200");
    if (std::uint64_t{width} * 3 != std::uint64_t{height} * 4)
        throw UserError("--size " + text + ": not 4:3 (square pixels at 4:3 are, for example, "
                        "1600x1200, 1280x960 or 960x720)");
    if (width < LeastWidth || width > MostWidth)
        throw UserError("--size " + text + ": the width must be from " + std::to_string(LeastWidth) +
                        " to " + std::to_string(MostWidth));
    return {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
}

bool isRaw(OutputForm form) { return form == OutputForm::RawFile || form == OutputForm::RawStdout; }

// The options by concern, each declared on the app and then checked, with what follows from
// them, into Options: the time, the size, and the output. (--look, --pages and --text are the
// command line's that every program shares, from cli/run_options.h.)

// When the run starts, how fast it passes and how much of it is written.
struct TimeOptions {
    std::string start;
    std::string fps = "70";
    double seconds = 60;
    std::string frames;
    std::string escAt;

    void declare(CLI::App& app) {
        app.add_option("--start", start,
                       "time of day at start-up, HH:MM:SS.cc (it seeds the grain); default: the "
                       "host's local time, printed on standard error")
            ->type_name("HH:MM:SS.cc");
        app.add_option("--fps", fps, "passes per second of simulated time, 1..1000 (default 70, "
                                     "the display mode's refresh rate)")
            ->type_name("N");
        auto* secondsOption =
            app.add_option("--seconds", seconds, "how much to record, in seconds (default 60)")->type_name("S");
        auto* framesOption = app.add_option("--frames", frames, "how much to record, in frames")->type_name("N");
        auto* escOption =
            app.add_option("--esc-at", escAt,
                           "Esc's press code reaches the key latch just before pass N: the system "
                           "ends as for a user, the credits text goes to standard output and the "
                           "exit code is the system's; passes 0..N-1 are written")
                ->type_name("N");
        secondsOption->excludes(framesOption);
        escOption->excludes(secondsOption)->excludes(framesOption);
    }

    void checkPace(const CLI::App& app, Options& options) const {
        if (!start.empty() || app.count("--start") > 0) {
            std::uint32_t hundredths = 0;
            if (!parseTimeOfDay(start, hundredths))
                throw UserError("--start " + start +
                                ": not a time of day HH:MM:SS.cc from 00:00:00.00 to 23:59:59.99");
            options.startHundredths = hundredths;
        }
        if (!parseNumber(fps, options.fps) || options.fps < 1 || options.fps > 1000)
            throw UserError("--fps " + fps + ": the rate is a whole number of passes a second, "
                            "from 1 to 1000 (see --help)");
    }

    void checkLength(const CLI::App& app, Options& options) const {
        if (app.count("--esc-at") > 0) {
            options.escAt = wholeNumber("--esc-at", escAt, 1, MostFrames);
            options.frames = *options.escAt;
        } else if (app.count("--frames") > 0) {
            options.frames = wholeNumber("--frames", frames, 1, MostFrames);
        } else {
            if (!(seconds > 0) || !std::isfinite(seconds))
                throw UserError("--seconds " + app.get_option("--seconds")->results().front() +
                                ": must be more than 0");
            const double wanted = std::round(seconds * options.fps);
            if (wanted < 1)
                throw UserError("--seconds: less than one frame at " + std::to_string(options.fps) + " fps");
            if (wanted > static_cast<double>(MostFrames))
                throw UserError("--seconds: more than " + std::to_string(MostFrames) + " frames");
            options.frames = static_cast<std::uint64_t>(wanted);
        }
    }
};

// The size of videos and stills in square pixels.
struct SizeOptions {
    std::string size;

    void declare(CLI::App& app) {
        app.add_option("--size", size,
                       "square pixels at 4:3 for videos and PNG, such as 1600x1200 (see below); "
                       "default: the look's own pixels with their aspect ratio tagged")
            ->type_name("WxH");
    }

    void check(const CLI::App& app, Options& options) const {
        if (app.count("--size") == 0) {
            if (options.form == OutputForm::PngStill && options.stage == nullptr) options.size = StillSize;
            return;
        }
        options.size = parseSize(size);
        if (isRaw(options.form))
            throw UserError("--size " + size + ": raw frames are always the 320 x 400 indices (use a "
                            "PNG pattern or a video)");
        const bool fourTwoZero = options.form == OutputForm::Video &&
                                 (options.video == VideoKind::Mp4 || options.video == VideoKind::Webm) &&
                                 fitsFourTwoZero(*options.look, *options.size);
        if (fourTwoZero && (options.size->width % 2 != 0 || options.size->height % 2 != 0))
            throw UserError("--size " + size + ": a 4:2:0 video needs an even width and height");
    }
};

// Where the frames go, in which form, and of what: the screen or a stage of the picture.
struct OutputOptions {
    std::string output;
    std::string stage;
    bool forSharing = false;
    std::string maxSize;
    CLI::Option* outputOption = nullptr;

    void declare(CLI::App& app) {
        app.add_option("--stage", stage, "write a stage of the picture in place of the screen "
                                         "(--stage list names them; see below)")
            ->type_name("NAME")
            ->excludes(app.get_option("--look"))
            ->excludes(app.get_option("--size"));
        app.add_flag("--for-sharing", forSharing, "a clip that plays everywhere: 1280x960, the blend look, "
                                                  "H.264 4:2:0 at a constant rate of at most 60 frames a second, "
                                                  "about 8 MB for 20 s (-o NAME.mp4; see below)")
            ->excludes(app.get_option("--look"))
            ->excludes(app.get_option("--size"))
            ->excludes(app.get_option("--stage"));
        app.add_option("--max-size", maxSize, "an .mp4 clip of at most SIZE bytes (such as 8M or 500k: thousands, "
                                              "millions): its bit rate is capped to fit, so its quality is what that "
                                              "allows")
            ->type_name("SIZE");
        // Required, except for --stage list.
        outputOption = app.add_option("-o,--output", output, "where to write; its form chooses "
                                                             "the output (see below)")
                           ->type_name("OUTPUT");
    }

    void check(const CLI::App& app, Options& options) const {
        options.output = output;
        options.form = outputFormOf(output, options.video);
        if (options.form == OutputForm::PngFrames) FramePattern{output};
        if (forSharing) {
            if (options.form != OutputForm::Video || options.video != VideoKind::Mp4)
                throw UserError("--for-sharing: makes an H.264 clip, so -o names an .mp4 file, not " + shownName(output));
            options.look = host::findLook("blend");
            options.size = StillSize;
            options.forSharing = true;
        }
        if (app.count("--max-size") > 0) {
            std::uint64_t bytes = 0;
            if (!parseByteSize(maxSize, bytes))
                throw UserError("--max-size " + maxSize + ": not a size in bytes such as 8M, 500k or 2000000");
            if (options.form != OutputForm::Video || options.video != VideoKind::Mp4)
                throw UserError("--max-size: caps the size of an .mp4 clip, not of " + shownName(output));
            options.maxBytes = bytes;
        }
        if (isRaw(options.form) && !options.look->indexed)
            throw UserError("--look " + std::string(options.look->name) +
                            ": raw frames are always the lines look (use a PNG pattern or a video for " +
                            std::string(options.look->name) + ")");
        if (app.count("--stage") == 0) return;
        options.stage = host::findStage(stage);
        if (options.stage == nullptr) {
            std::string names;
            for (const host::StageEntry& entry : host::stages()) names += " " + std::string(entry.name);
            throw UserError("--stage " + stage + ": not a stage (list," + names + ")");
        }
        if (isRaw(options.form))
            throw UserError("--stage " + stage + ": raw frames are the screen's; write a stage as "
                            "a PNG pattern or a video");
    }
};

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    CLI::App app{"glasspane-record: the glasspane display rendered, frame by frame, on a "
                 "simulated clock: the same options give the same bytes.",
                 "glasspane-record"};
    app.footer(std::string(Footer) + host::looksHelp() + FooterEnd + "\n" + host::exitCodesHelp(Program::Recorder));
    host::usePlainHelp(app);
    app.set_version_flag("--version", std::string("glasspane-record ") + GLASSPANE_VERSION,
                         "show the version and end");
    // Declared in the order --help lists them.
    TimeOptions time;
    time.declare(app);
    const host::RunOptionParser shared(app);
    SizeOptions size;
    size.declare(app);
    OutputOptions output;
    output.declare(app);

    if (const std::optional<int> exitCode = host::parseCommandLine(app, argc, argv))
        return {std::nullopt, *exitCode};
    if (app.count("--stage") > 0 && output.stage == "list") {
        for (const host::StageEntry& entry : host::stages())
            std::printf("%-11s %u x %u  %.*s\n", std::string(entry.name).c_str(), entry.width, entry.height,
                        static_cast<int>(entry.caption.size()), entry.caption.data());
        return {std::nullopt, 0};
    }
    if (output.outputOption->count() == 0) throw UserError("--output is required (see --help)");

    Options options;
    const host::RunOptions run = shared.finish();
    options.look = run.look;
    time.checkPace(app, options);
    output.check(app, options);
    size.check(app, options);
    time.checkLength(app, options);
    // The pages last: a text is set, or a pages file read, only for a run that can go ahead.
    options.pages = host::choosePages(run);
    return {options, 0};
}

}  // namespace glasspane::record
