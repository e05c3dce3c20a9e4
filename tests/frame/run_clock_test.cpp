#include "frame/run_clock.h"

#include <gtest/gtest.h>

namespace glasspane {
namespace {

constexpr TimeOfDay at(int h, int m, int s, int c) {
    return TimeOfDay{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s),
                     static_cast<std::uint8_t>(c)};
}

TEST(RunClock, ReadingsGiveHundredthsSinceStartAcrossMidnight) {
    const struct {
        TimeOfDay start, reading;
        std::uint32_t now;
    } cases[] = {
        {at(12, 34, 56, 78), at(12, 34, 56, 78), 0},
        {at(23, 59, 59, 99), at(0, 0, 0, 4), 5},
        {at(12, 0, 0, 0), at(11, 59, 59, 99), 8'639'999},  // nearly a day later
        {at(0, 0, 0, 0), at(23, 59, 59, 99), 8'639'999},
        {at(10, 0, 0, 0), at(10, 0, 15, 0), 1500},
    };
    for (const auto& c : cases) {
        RunClock clock;
        startRunClock(clock, c.start);
        EXPECT_EQ(clock.now, 0u);
        EXPECT_EQ(clock.mark, 0u);
        readRunClock(clock, c.reading);
        EXPECT_EQ(clock.now, c.now);
        EXPECT_EQ(clock.sinceSwitch, c.now);
    }
}

TEST(RunClock, HundredthsSinceMidnightCoversTheDay) {
    EXPECT_EQ(hundredthsSinceMidnight(at(0, 0, 0, 0)), 0u);
    EXPECT_EQ(hundredthsSinceMidnight(at(12, 34, 56, 78)), 4'529'678u);
    EXPECT_EQ(hundredthsSinceMidnight(at(23, 59, 59, 99)), 8'639'999u);
}

TEST(RunClock, MarkTakesTheLastReadingAndSinceSwitchWrapsBelowIt) {
    RunClock clock;
    startRunClock(clock, at(0, 0, 0, 0));
    readRunClock(clock, at(0, 0, 12, 34));
    markPageSwitch(clock);
    markPageSwitch(clock);  // no reading between: the same mark
    EXPECT_EQ(clock.mark, 1234u);
    readRunClock(clock, at(0, 0, 22, 34));
    EXPECT_EQ(clock.sinceSwitch, 1000u);

    // After 24 hours now starts again below the mark: sinceSwitch wraps to a huge value.
    readRunClock(clock, at(0, 0, 0, 5));
    EXPECT_EQ(clock.now, 5u);
    EXPECT_EQ(clock.sinceSwitch, 5u - 1234u);
    EXPECT_GT(clock.sinceSwitch, 0xFFFFFFFFu - HundredthsPerDay);
}

}  // namespace
}  // namespace glasspane
