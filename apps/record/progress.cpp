/*
 * Draws a one-line progress bar on standard error and measures the time of the run. update redraws
 * in place when enough time has passed or the window was resized, barText builds a line that fits
 * the width, and clear wipes it before other text. A signal handler and update share one flag,
 * through which a resize reaches the drawing code.
 */
#include "progress.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace glasspane::record {

namespace {

volatile std::sig_atomic_t resized = 0;
// Only sets the flag, since little else is allowed inside a signal handler; update asks for the
// new width later.
extern "C" void onResize(int) { resized = 1; }

int terminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

std::string clock(double seconds) {
    // Rounds to the nearest second: 59.6 shows as 1:00.
    auto whole = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    return text;
}

}  // namespace

Progress::Progress(std::uint64_t total, bool bar)
    : total_(total), bar_(bar), start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {
    if (!bar_) return;
    columns_ = terminalColumns();
    struct sigaction action {};
    action.sa_handler = onResize;
    sigemptyset(&action.sa_mask);
    // Lets system calls that can be restarted, such as a blocked write, resume after a resize
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
}

double Progress::secondsSoFar() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Progress::barText(std::uint64_t done, std::uint64_t total, double seconds, int columns) {
    constexpr int WidestBar = 30;
    constexpr int NarrowestBar = 10;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // `done` must not exceed `total`, or the unsigned subtraction wraps around.
    const std::string left = rate > 0 ? clock(static_cast<double>(total - done) / rate) : "?";
    char count[64];
    std::snprintf(count, sizeof count, "%llu/%llu", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total));
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.0f frames/s", rate);
    // From the most that is said to the least.
    const std::string tails[] = {std::string(" ") + count + " frames  " + rateText + "  " + left + " left",
                                 std::string(" ") + count + "  " + left + " left",
                                 std::string(" ") + count};
    const int room = columns - 1;
    for (const std::string& tail : tails) {
        // Two columns go to the brackets. For 350 of 4200 frames after 5 s the longest tail has 40
        // characters: 80 columns leave 37, cut to a bar of 30, while 50 columns leave 7, so the
        // next tail is used with a bar of 27.
        const int barWidth = std::min(WidestBar, room - 2 - static_cast<int>(tail.size()));
        if (barWidth < NarrowestBar) continue;
        const auto filled = static_cast<std::size_t>(total == 0 ? barWidth : done * static_cast<std::uint64_t>(barWidth) / total);
        std::string bar(filled, '#');
        bar.resize(static_cast<std::size_t>(barWidth), '.');
        return "[" + bar + "]" + tail;
    }
    // Too narrow for any bar: the count alone, cut to the room there is.
    std::string text = count;
    if (room <= 0) return {};
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
    return text;
}

void Progress::update(std::uint64_t done) {
    if (!bar_) return;
    auto now = std::chrono::steady_clock::now();
    const bool resize = resized != 0;
    if (!resize && drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100) && done != total_) return;
    if (resize) {
        // Reset before the width is read, so a resize arriving in between is seen at the next
        // update.
        resized = 0;
        columns_ = terminalColumns();
    }
    lastDrawn_ = now;
    drawn_ = true;
    std::fprintf(stderr, "\r%s\033[K", barText(done, total_, secondsSoFar(), columns_).c_str());
    std::fflush(stderr);
}

void Progress::clear() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace glasspane::record
