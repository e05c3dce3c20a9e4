// Paces the loop by its own clock at the display's refresh rate, sleeping between passes: the
// lights' speed comes from the tick clock, so this only spares the host's processor. Vsync is not
// relied on, since some drivers only simulate it and others ignore it.
#pragma once

#include <chrono>

namespace glasspane::window {

inline constexpr int UnknownRefreshRate = 70;  // the 320 × 400 mode's own rate

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(int refreshRate);
    void setRefreshRate(int refreshRate);  // 0 or less: unknown
    int refreshRate() const { return rate_; }

    // Sleeps until the next pass is due. A loop that fell behind by more than a period starts
    // afresh from now instead of hurrying to catch up.
    void waitForNextPass();
    // The deadline after `now` given the last deadline: exposed for tests of the catch-up rule.
    static Clock::time_point nextDeadline(Clock::time_point last, Clock::time_point now,
                                          Clock::duration period);

private:
    int rate_ = UnknownRefreshRate;
    Clock::duration period_{};
    Clock::time_point deadline_{};
};

}  // namespace glasspane::window
