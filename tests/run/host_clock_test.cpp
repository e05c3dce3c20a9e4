// The host's clock as BIOS ticks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include "run/host_clock.h"
#include "platform/tick_clock.h"

namespace glasspane::host {
namespace {

TEST(TickAtNanosecondOfDay, IsTheLocalSecondsTimesTicksPerDayOverTheDaysSeconds) {
    constexpr std::uint64_t Second = 1'000'000'000u;
    const struct {
        std::uint64_t nanoseconds;
        std::uint32_t tick;
    } cases[] = {
        {0, 0},
        {Second, 18},                       // floor(1,573,040 / 86,400)
        {43'200 * Second, 786'520},         // noon: half the day's ticks
        {86'400 * Second - 1, 1'573'039},   // the day's last nanosecond
        {3'723 * Second + 500'000'000, 67'791},  // 01:02:03.5: floor(3723.5 × 1,573,040 / 86,400)
    };
    for (const auto& c : cases) EXPECT_EQ(tickAtNanosecondOfDay(c.nanoseconds), c.tick) << c.nanoseconds;
}

TEST(HostLocalTick, FollowsTheLocalTimeOfDay) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The same clock as the host tick, so that both see the same second.
        const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        const std::uint32_t tick = hostLocalTick();
        const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        ASSERT_LT(tick, TicksPerDay);
        if (before != after) continue;  // a second boundary fell in between: try again
        std::tm local{};
        localtime_r(&before, &local);
        const std::uint64_t second = local.tm_hour * 3600u + local.tm_min * 60u + local.tm_sec;
        const std::uint64_t first = second * TicksPerDay / 86'400u;
        const std::uint64_t last = (second + 1) * TicksPerDay / 86'400u;
        EXPECT_GE(tick, first % TicksPerDay);
        if (last < TicksPerDay) {
            EXPECT_LE(tick, last);
        }
        return;
    }
}

// The wait is never longer than one tick (86,400 s / 1,573,040, 54.93 ms), and once it has
// passed the tick is a later one.
TEST(UntilNextHostTick, EndsAtTheNextTick) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint32_t tick = hostLocalTick();
        const std::chrono::nanoseconds wait = untilNextHostTick();
        ASSERT_GT(wait.count(), 0);
        ASSERT_LE(wait.count(), 86'400'000'000'000 / TicksPerDay + 1);
        std::this_thread::sleep_for(wait);
        const std::uint32_t after = hostLocalTick();
        if (after < tick) continue;  // midnight in between
        EXPECT_GT(after, tick);
    }
}

}  // namespace
}  // namespace glasspane::host
