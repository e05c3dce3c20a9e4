// Progress on standard error: a bar redrawn in place when it is a terminal, and one summary
// line at the end either way.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace glasspane::record {

class Progress {
public:
    Progress(std::uint64_t total, bool bar);
    void update(std::uint64_t done);  // redraws at most ten times a second
    void clear();                     // removes the bar before other text is printed
    double secondsSoFar() const;

    // "frames done of total, frames a second, time left" as the bar shows it.
    static std::string barText(std::uint64_t done, std::uint64_t total, double seconds);

private:
    std::uint64_t total_;
    bool bar_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace glasspane::record
