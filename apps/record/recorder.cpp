#include "recorder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "data/pages.h"
#include "files/write_error.h"
#include "frame_sinks.h"
#include "run/host_clock.h"
#include "doors/exit_codes.h"
#include "pictures/stage_view.h"
#include "run/system_run.h"
#include "platform/tick_clock.h"
#include "progress.h"
#include "stop_signal.h"

namespace glasspane::record {

namespace {

std::uint32_t hundredthsOf(const TimeOfDay& time) {
    return time.hour * 360000u + time.minute * 6000u + time.second * 100u + time.hundredths;
}

// The system's console text; a write that fails is the run's failure, never a silent loss.
void writeConsole(std::FILE* stream, const char* name, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0)
        throw UserError(std::string("the credits text could not be written to ") + name + ": " +
                        host::writeErrorWords(errno));
}

}  // namespace

int record(const Options& options) {
    const PagePictures pages = options.pages ? PagePictures(*options.pages) : builtInPages();

    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a failed write
    // Before the output is opened, so that no stop leaves its temporary file behind.
    installStopHandlers();
    std::unique_ptr<FrameSink> sink;
    try {
        sink = openFrameSink(options);  // a stop may come while it waits for a pipe's reader
    } catch (const Stopped&) {
        std::fprintf(stderr, "glasspane-record: stopped before the first frame; nothing was written\n");
        return SignalExitCodeBase + stopSignal();
    }

    std::uint32_t start = 0;
    if (options.startHundredths) {
        start = *options.startHundredths;
    } else {
        start = hundredthsOf(timeOfDayAtTick(host::hostLocalTick()));
        std::fprintf(stderr, "glasspane-record: --start %s (the host's local time)\n",
                     formatTimeOfDay(start).c_str());
    }

    host::SystemRun run(SimulatedClock{start, options.fps}, pages);
    host::StageView stageView;
    host::RgbImage stageImage;
    Progress progress(options.frames, isatty(STDERR_FILENO) != 0);
    pc::Picture picture;
    std::uint64_t written = 0;
    bool ended = run.startUp() == Status::Ended;
    // A stop decides how the run ends whatever else is going wrong at the time (a write cut
    // short by it, ffmpeg's last encoding): what was made is removed, exit 128 + the signal.
    auto stopped = [&] {
        progress.clear();
        std::string left = sink->abandon();
        std::fprintf(stderr, "glasspane-record: stopped after %llu frames; %s\n",
                     static_cast<unsigned long long>(written), left.c_str());
        return SignalExitCodeBase + stopSignal();
    };
    try {
        for (std::uint64_t pass = 0; !ended && pass <= options.frames; ++pass) {
            stopIfAsked();
            if (options.escAt && pass == *options.escAt) run.requestClose();
            else if (pass == options.frames) break;
            if (run.runPass() == Status::Ended) {
                ended = true;
                break;
            }
            if (options.stage != nullptr) {
                stageView.draw(*options.stage, run.system(), stageImage);
                sink->write(stageImage);
            } else {
                run.pc().scanOut(picture);
                sink->write(picture);
            }
            ++written;
            progress.update(written);
        }
        if (options.escAt && !ended)
            throw UserError("the system did not end after Esc at pass " + std::to_string(*options.escAt));
        stopIfAsked();
        sink->finish();
    } catch (const Stopped&) {
        return stopped();
    } catch (const UserError& error) {
        if (stopSignal() != 0) return stopped();
        progress.clear();
        std::string left = sink->abandon();
        throw UserError(std::string(error.what()) + "; " + left);
    }

    progress.clear();
    double seconds = progress.secondsSoFar();
    char summary[512];
    std::snprintf(summary, sizeof summary, "%llu frames (%.2f s at %u fps) %s in %.2f s, %.0f frames a second",
                  static_cast<unsigned long long>(written), static_cast<double>(written) / options.fps,
                  options.fps, sink->destination().c_str(), seconds,
                  seconds > 0 ? static_cast<double>(written) / seconds : 0.0);

    // The system's console: the credits text after Esc. Standard output carries the frames
    // when they go there, so then the text goes to standard error, after the summary.
    const bool creditsToStdout = ended && options.form != OutputForm::RawStdout;
    if (creditsToStdout) {
        try {
            if (options.standardOutputClosed) throw UserError("the credits text could not be written: standard output is closed");
            writeConsole(stdout, "standard output", run.pc().console());
        } catch (const UserError& error) {
            throw UserError(std::string(error.what()) + "; " + summary);
        }
    }
    std::fprintf(stderr, "glasspane-record: %s\n", summary);
    std::string note = sink->note();
    if (!note.empty()) std::fprintf(stderr, "glasspane-record: %s\n", note.c_str());
    if (ended && !creditsToStdout) writeConsole(stderr, "standard error", run.pc().console());
    return ended ? run.pc().exitCode().value_or(0) : 0;
}

}  // namespace glasspane::record
