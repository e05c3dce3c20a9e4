#include "progress.h"

#include <cstdio>

namespace glasspane::record {

namespace {
std::string clock(double seconds) {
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
    : total_(total), bar_(bar), start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {}

double Progress::secondsSoFar() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Progress::barText(std::uint64_t done, std::uint64_t total, double seconds) {
    constexpr int Width = 30;
    int filled = total == 0 ? Width : static_cast<int>(done * Width / total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(Width, '.');
    double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string left = rate > 0 ? clock(static_cast<double>(total - done) / rate) : "?";
    char text[160];
    std::snprintf(text, sizeof text, "[%s] %llu/%llu frames  %.0f frames/s  %s left", bar.c_str(),
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total), rate,
                  left.c_str());
    return text;
}

void Progress::update(std::uint64_t done) {
    if (!bar_) return;
    auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100) && done != total_) return;
    lastDrawn_ = now;
    drawn_ = true;
    std::fprintf(stderr, "\r%s\033[K", barText(done, total_, secondsSoFar()).c_str());
    std::fflush(stderr);
}

void Progress::clear() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace glasspane::record
