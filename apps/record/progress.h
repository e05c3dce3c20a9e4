// Progress on standard error: a bar redrawn in place when it is a terminal, fitted to the
// terminal's width and drawn anew when the terminal is resized, and one summary line at the
// end either way.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace glasspane::record {

class Progress {
public:
    Progress(std::uint64_t total, bool bar);
    void update(std::uint64_t done);  // redraws at most ten times a second, and on a resize
    void clear();                     // removes the bar before other text is printed
    double secondsSoFar() const;

    // "frames done of total, frames a second, time left" as the bar shows it, in fewer than
    // `columns` characters (the last column is left free, so a terminal never wraps the line):
    // the bar narrows first, then the rate and the time left go.
    static std::string barText(std::uint64_t done, std::uint64_t total, double seconds, int columns);

private:
    std::uint64_t total_;
    bool bar_;
    bool drawn_ = false;
    int columns_ = 80;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace glasspane::record
