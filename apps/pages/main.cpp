// glasspane-pages: sets one to five texts as the glass's page pictures and writes the
// 40,000-byte file that --pages reads, with a preview for a person to look at. The lettering
// is the hosts' own for --text, so the same texts give the same bytes.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/run_options.h"
#include "files/output_file.h"
#include "files/picture_file.h"
#include "files/stop_signals.h"
#include "files/write_error.h"
#include "pictures/sharp_scale.h"
#include "doors/exit_codes.h"
#include "lettering/lettering.h"
#include "lettering/page_font.h"

namespace {

using namespace glasspane::lettering;
using glasspane::FrameHeight;
using glasspane::FrameWidth;
using glasspane::PageCount;
namespace fs = std::filesystem;
using glasspane::host::OutputFile;
using glasspane::UsageExitCode;
using glasspane::UserError;
using glasspane::shownLine;
using glasspane::shownName;

// The preview as the glass shows it: each picture and its relief at 4:3 (640 × 480, its pixels as
// tall as on the screen, scaled sharp as the window scales), the five pages one below the
// other; a PNG with no time stamp (files/picture_file.h), so the same texts give the same bytes,
// made in memory, so that both outputs are whole before either takes its name.
constexpr std::uint16_t ShownWidth = 640, ShownHeight = 480, ShownGap = 8;

std::string previewPng(const GreyImage& preview) {
    using glasspane::host::RgbImage;
    constexpr int Pictures = 2;  // the picture and its relief, side by side
    // The lettering's preview is the same layout at 1:1, its own gaps between.
    const int gapAcross = (preview.width - Pictures * FrameWidth) / (Pictures - 1);
    const int gapDown = (preview.height - PageCount * FrameHeight) / (PageCount - 1);
    RgbImage shown{Pictures * ShownWidth + (Pictures - 1) * ShownGap,
                   PageCount * ShownHeight + (PageCount - 1) * ShownGap, {}};
    shown.rgb.assign(std::size_t{3} * shown.width * shown.height, 128);
    RgbImage one{FrameWidth, FrameHeight, std::vector<std::uint8_t>(std::size_t{3} * FrameWidth * FrameHeight)};
    RgbImage scaled;
    for (int page = 0; page < PageCount; ++page)
        for (int side = 0; side < Pictures; ++side) {
            const int left = side * (FrameWidth + gapAcross), top = page * (FrameHeight + gapDown);
            for (int y = 0; y < FrameHeight; ++y)
                for (int x = 0; x < FrameWidth; ++x) {
                    const std::uint8_t grey = preview.pixels[static_cast<std::size_t>((top + y) * preview.width + left + x)];
                    std::fill_n(one.rgb.begin() + 3 * (y * FrameWidth + x), 3, grey);
                }
            glasspane::host::scaleSharp(one, ShownWidth, ShownHeight, scaled);
            for (int y = 0; y < ShownHeight; ++y)
                std::copy_n(scaled.rgb.begin() + 3 * y * ShownWidth, 3 * ShownWidth,
                            shown.rgb.begin() + 3 * ((page * (ShownHeight + ShownGap) + y) * shown.width +
                                                     side * (ShownWidth + ShownGap)));
        }
    std::string bytes, error;
    if (!glasspane::host::encodePng(shown, {1, 1}, bytes, error))
        throw UserError("--preview: the picture could not be made (" + error + ")");
    return bytes;
}

// A signal that would end the tool asks it to stop instead: where it waits (a pipe with no
// reader yet) it stops at once, and what it made is removed on the way out.
volatile std::sig_atomic_t stopAskedBy = 0;
#if !defined(_WIN32)
// Armed while the tool waits in open() for a pipe's reader: a stop that comes just before the
// wait begins would otherwise be seen only after it, that is never.
sigjmp_buf stopWhileWaiting;
volatile std::sig_atomic_t waiting = 0;
#endif
extern "C" void onStopSignal(int signal) {
    if (stopAskedBy == 0) stopAskedBy = signal;
#if !defined(_WIN32)
    if (waiting != 0) {
        waiting = 0;
        siglongjmp(stopWhileWaiting, 1);
    }
#endif
}
struct Stopped {};
void stopIfAsked() {
    if (stopAskedBy != 0) throw Stopped{};
}

// Without SA_RESTART, so that an open or a write that waits is interrupted.
void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : glasspane::host::stopSignals()) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a pipe closed early shows as a failed write
    std::signal(SIGXFSZ, SIG_IGN);  // a size limit too (EFBIG)
}

#if defined(_WIN32)
// Windows raises its few signals on a thread of their own, and opens never wait for a reader.
struct StopsHeld {
    StopsHeld() {}
    ~StopsHeld() {}
};
int openStream(const OutputFile& file, const std::string&) {
    int fd;
    while ((fd = file.openStream()) < 0) stopIfAsked();
    return fd;
}
#else
// The renames that put the outputs in place are not cut in two by a stop: both or neither.
class StopsHeld {
public:
    StopsHeld() {
        sigemptyset(&held_);
        for (int signal : glasspane::host::stopSignals()) sigaddset(&held_, signal);
        sigprocmask(SIG_BLOCK, &held_, &before_);
    }
    ~StopsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;
    const sigset_t& before() const { return before_; }

private:
    sigset_t held_;
    sigset_t before_;
};

// A stream opened for writing: a descriptor the tool was given is copied at once; a device or
// a named pipe is opened by its name, which for a pipe waits for its reader. The stops are held
// but for that wait itself, in which nothing but open() runs, and a stop in it leaves it at once.
// Throws Stopped, or UserError.
int openStream(const OutputFile& file, const std::string& label) {
    if (OutputFile::descriptorNamed(file.path())) {
        stopIfAsked();
        return file.openStream();
    }
    const StopsHeld held;
    stopIfAsked();
    volatile int fd = -1;
    // Back here from the handler, with the stops held again (the mask of this moment).
    if (sigsetjmp(stopWhileWaiting, 1) != 0) {
        if (fd >= 0) close(fd);
        throw Stopped{};
    }
    waiting = 1;
    sigprocmask(SIG_SETMASK, &held.before(), nullptr);  // a stop already waiting comes in here
    int opened;
    while ((opened = open(file.path().c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    fd = opened;
    const int openError = errno;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    waiting = 0;
    if (opened < 0) throw UserError(label + ": " + std::strerror(openError));
    return opened;
}
#endif

// All of `bytes` to an open file; false with errno set when a write fails. Throws Stopped.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                stopIfAsked();
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// One output: what stands at its name decides how it is written (see files/output_file.h).
struct Output {
    std::unique_ptr<OutputFile> file;
    std::string label;
    std::string bytes;
};

void writeOut(Output& output) {
    int fd = output.file->takeDescriptor();
    if (output.file->kind() == OutputFile::Kind::Stream) {
        fd = openStream(*output.file, output.label);
    }
    bool written = false;
    try {
        written = writeAll(fd, output.bytes);
    } catch (const Stopped&) {
        close(fd);
        throw;
    }
    const int writeError = errno;
    const int closeError = close(fd) == 0 ? 0 : errno;
    if (!written) throw UserError(output.label + ": " + glasspane::host::writeErrorWords(writeError));
    if (closeError != 0) throw UserError(output.label + ": " + glasspane::host::writeErrorWords(closeError));
}

// Both files or neither: each is written whole beside its name (a device or a pipe last, as
// it cannot be taken back), and only then do they take their names.
void writeOutputs(std::vector<Output>& outputs) {
    for (Output& output : outputs)
        if (output.file->kind() != OutputFile::Kind::Stream) writeOut(output);
    for (Output& output : outputs)
        if (output.file->kind() == OutputFile::Kind::Stream) writeOut(output);
    const StopsHeld held;
    stopIfAsked();
    for (Output& output : outputs) output.file->commit();
}

// Whether two names lead to one file (through links, "." and "..", a second hard link, or a
// descriptor such as "-" and /dev/stdout).
bool sameFile(const std::string& a, const std::string& b) {
    const auto identity = [](const std::string& name, struct stat& status) {
        if (const std::optional<int> descriptor = OutputFile::descriptorNamed(name)) return fstat(*descriptor, &status) == 0;
        return stat(name.c_str(), &status) == 0;
    };
    struct stat first {}, second {};
    if (identity(a, first) && identity(b, second)) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    std::error_code error;
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

}  // namespace

int main(int argc, char** argv) {
    // A name for standard output ("-", /dev/stdout) finds it closed, not the stand-in.
    const bool outputOpen = glasspane::host::holdStandardStreams();
    installStopHandlers();
    CLI::App app{"glasspane-pages: sets your own words as glasspane's five page pictures and "
                 "writes the 40,000-byte file that --pages reads.",
                 "glasspane-pages"};
    app.footer(glasspane::host::helpParagraph(
                   "Each text is one page, / breaks a line (--text \"happy/new year\"); with fewer "
               "than five texts they repeat in order. Texts are UTF-8. A text whose letters "
               "would be under " + std::to_string(LeastLetterHeight) +
               " pixels high to fit, longer than " + std::to_string(MostCharacters) +
               " letters, with a letter under more than " + std::to_string(MostMarks) +
               " marks, or with a character no face has, is refused; one whose face is not installed "
               "names the package to install. Any script people write is set (faces of Debian's "
               "fonts-noto-core and fonts-noto-cjk after DejaVu Sans Bold). Right-to-left "
               "scripts run right to left; the direction marks and controls are honoured.") +
               "\n\n" +
               glasspane::host::exitCodesHelp(glasspane::Program::Pages));
    glasspane::host::usePlainHelp(app);
    app.set_version_flag("--version", std::string("glasspane-pages ") + GLASSPANE_VERSION,
                         "show the version and end");
    std::string output;
    std::string preview;
    const glasspane::host::TextOptions words(app);
    app.add_option("-o,--output", output, "the page pictures file to write (- is standard output)")
        ->required()
        ->type_name("FILE");
    app.add_option("--preview", preview,
                   "also a PNG of the five pictures, each beside its relief as the glass "
                   "smooths it, at 4:3 as the screen shows them")
        ->type_name("FILE.png");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "glasspane-pages: %s (see --help)\n", shownLine(e.what()).c_str());
        return UsageExitCode;
    }
    const std::vector<std::string> texts = words.texts();
    if (texts.empty()) {
        std::fprintf(stderr, "glasspane-pages: --text or --page1 ... --page5 is required (see --help)\n");
        return UsageExitCode;
    }
    Outcome<Typesetter> setter = openPageFont();
    Outcome<PagePictureSet> pages =
        setter ? setPages(*setter, texts) : Outcome<PagePictureSet>::refused(setter.refusal);
    if (!pages) {
        std::fprintf(stderr, "glasspane-pages: %s\n", pages.refusal.c_str());
        return UsageExitCode;
    }
    std::vector<Output> outputs;
    try {
        stopIfAsked();
        if (!preview.empty() && sameFile(output, preview))
            throw UserError("--preview " + shownName(preview) + ": names the same file as -o");
        const std::string outputLabel = "-o " + shownName(output), previewLabel = "--preview " + shownName(preview);
        for (const auto& [name, label] : {std::pair{&output, &outputLabel}, std::pair{&preview, &previewLabel}})
            if (!outputOpen && OutputFile::descriptorNamed(*name) == STDOUT_FILENO)
                throw UserError(*label + ": standard output is closed");
        outputs.push_back({std::make_unique<OutputFile>(output, outputLabel, true), outputLabel,
                           std::string(reinterpret_cast<const char*>(pages->data()), pages->size())});
        if (!preview.empty()) {
            auto file = std::make_unique<OutputFile>(preview, previewLabel, true);
            std::string picture = previewPng(previewImage(*pages));
            outputs.push_back({std::move(file), previewLabel, std::move(picture)});
            stopIfAsked();
        }
        writeOutputs(outputs);
    } catch (const Stopped&) {
        // Each output says what became of it; a stream was written as far as it went.
        std::string left;
        for (Output& made : outputs) {
            const std::string words = made.file->abandon();
            if (!words.empty()) left += (left.empty() ? "" : ", ") + words;
        }
        std::fprintf(stderr, "glasspane-pages: stopped by %s; %s\n",
                     glasspane::host::signalName(stopAskedBy).c_str(), left.empty() ? "nothing was written" : left.c_str());
        return glasspane::SignalExitCodeBase + stopAskedBy;
    } catch (const UserError& error) {
        outputs.clear();
        std::fprintf(stderr, "glasspane-pages: %s\n", error.what());
        return UsageExitCode;
    }
    return 0;
}
