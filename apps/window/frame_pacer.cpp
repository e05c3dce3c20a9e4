#include "frame_pacer.h"

#include <thread>

namespace glasspane::window {

FramePacer::FramePacer(int refreshRate) : deadline_(Clock::now()) { setRefreshRate(refreshRate); }

void FramePacer::setRefreshRate(int refreshRate) {
    rate_ = refreshRate > 0 ? refreshRate : UnknownRefreshRate;
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate_;
}

FramePacer::Clock::time_point FramePacer::nextDeadline(Clock::time_point last,
                                                       Clock::time_point now,
                                                       Clock::duration period) {
    const auto next = last + period;
    if (next + period < now) return now + period;
    return next;
}

void FramePacer::waitForNextPass() {
    deadline_ = nextDeadline(deadline_, Clock::now(), period_);
    std::this_thread::sleep_until(deadline_);
}

}  // namespace glasspane::window
