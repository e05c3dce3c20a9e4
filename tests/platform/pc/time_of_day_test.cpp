// The DOS time of day from BIOS ticks, the simulated clock and the parsing of a start time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/pc/time_of_day.h"

namespace glasspane::pc {
namespace {

// Hundredths of a second since midnight, at most 8,639,999, which makes readings easy to compare
// and subtract.
std::uint32_t hundredthsOf(const TimeOfDay& t) {
    return t.hour * 360'000u + t.minute * 6'000u + t.second * 100u + t.hundredths;
}

TEST(TimeOfDayAtTick, EveryTickOfTheDay) {
    std::uint32_t previous = 0;
    for (std::uint32_t tick = 0; tick < TicksPerDay; ++tick) {
        const TimeOfDay reading = timeOfDayAtTick(tick);
        ASSERT_LE(reading.hour, 23);
        ASSERT_LE(reading.minute, 59);
        ASSERT_LE(reading.second, 59);
        ASSERT_LE(reading.hundredths, 99);
        const std::uint32_t value = hundredthsOf(reading);
        // A day has 8,640,000 hundredths and 1,573,040 ticks, and the quotient is rounded down.
        // The product reaches about 1.36 × 10^13, so it needs 64 bits.
        ASSERT_EQ(value, std::uint64_t{tick} * 8'640'000u / 1'573'040u) << tick;
        if (tick > 0) {
            const std::uint32_t step = value - previous;
            // A tick lasts about 5.49 hundredths, so rounded readings lie 5 or 6 apart. None
            // repeats and none goes back.
            ASSERT_TRUE(step == 5 || step == 6) << tick << ": " << step;
        }
        previous = value;
    }
    // The day wraps from the last tick's reading to midnight.
    EXPECT_EQ(previous, 8'639'994u);
    // Midnight stands for 8,640,000 here, so the step across the wrap is 6, like those within the
    // day.
    EXPECT_EQ(hundredthsOf(timeOfDayAtTick(0)), 0u);
}

struct TickCase {
    std::uint32_t tick;
    TimeOfDay reading;
};

TEST(TimeOfDayAtTick, SplitIntoFields) {
    // Tick 18 is at 98.87 hundredths and reads 98; tick 19 is at 104.36, which carries into the
    // seconds as 1 and 4.
    const TickCase cases[] = {
        {0, {0, 0, 0, 0}},       {1, {0, 0, 0, 5}},        {18, {0, 0, 0, 98}},
        {19, {0, 0, 1, 4}},      {786'520, {12, 0, 0, 0}}, {1'573'039, {23, 59, 59, 94}},
    };
    for (const TickCase& c : cases) {
        const TimeOfDay r = timeOfDayAtTick(c.tick);
        EXPECT_EQ(r.hour, c.reading.hour) << c.tick;
        EXPECT_EQ(r.minute, c.reading.minute) << c.tick;
        EXPECT_EQ(r.second, c.reading.second) << c.tick;
        EXPECT_EQ(r.hundredths, c.reading.hundredths) << c.tick;
    }
}

struct ClockCase {
    // The time of day asked for, in hundredths since midnight.
    std::uint32_t start;
    std::uint32_t fps;
    // Passes since the start, at fps passes a second. It may run over many days.
    std::uint64_t pass;
    std::uint32_t startTick;
    std::uint32_t passTick;
};

TEST(SimulatedClock, StartTickAndPassTicks) {
    // The start tick is the first whose reading is not before the start time. The ticks passed,
    // pass × 1,573,040 / (fps × 86,400) rounded down, are added to it and wrapped at the day's
    // end. For 1,000 passes at 60 a second that is 303, and 22,477 + 303 = 22,780.
    const ClockCase cases[] = {
        {0, 70, 0, 0, 0},
        {0, 70, 3, 0, 0},                  // passes within the first tick
        {0, 70, 4, 0, 1},
        {0, 70, 70, 0, 18},                // one second: 18.2 ticks
        {0, 70, 6'048'000, 0, 0},          // one whole day
        {98, 60, 0, 18, 18},               // tick 18 reads exactly 98
        {100, 60, 0, 19, 19},              // tick 18 reads 98, too early: the next one
        {4'320'000, 1, 0, 786'520, 786'520},
        {4'320'000, 1, 86'399, 786'520, 786'501},
        {4'320'000, 1, 86'400, 786'520, 786'520},  // the 24-hour wrap
        {8'639'990, 1, 0, 1'573'039, 1'573'039},   // 23:59:59.90: the day's last tick
        {8'639'990, 1, 1, 1'573'039, 17},          // a second later, past midnight
        {8'639'994, 70, 0, 1'573'039, 1'573'039},
        {8'639'995, 70, 0, 0, 0},                  // no tick left that day reads that late
        {8'639'999, 70, 1'000, 0, 260},
        {123'456, 60, 1'000, 22'477, 22'780},
        {123'456, 60, 1'000'000'000, 22'477, 1'440'155},  // needs the 64-bit product
    };
    for (const ClockCase& c : cases) {
        const SimulatedClock clock(c.start, c.fps);
        EXPECT_EQ(clock.startTick(), c.startTick) << c.start;
        EXPECT_EQ(clock.passTick(c.pass), c.passTick) << c.start << " " << c.fps << " " << c.pass;
        EXPECT_EQ(clock.fps(), c.fps);
    }
}

TEST(SimulatedClock, StartReadingIsTheFirstAtOrAfterTheStartTime) {
    // The odd step brings start times that fall at many different places between two ticks.
    for (std::uint32_t start = 0; start < 8'640'000; start += 997) {
        const SimulatedClock clock(start, 70);
        const std::uint32_t reading = hundredthsOf(timeOfDayAtTick(clock.startTick()));
        // Tick 0 is left out: it has no tick before it on that day, and it also stands for start
        // times later than the last tick's reading, where its own reading of 0 is below start.
        if (clock.startTick() != 0) {
            ASSERT_GE(reading, start);
            // The tick before reads too early, so no smaller tick would have done.
            ASSERT_LT(hundredthsOf(timeOfDayAtTick(clock.startTick() - 1)), start);
        }
    }
}

struct ParseCase {
    const char* text;
    // The value in hundredths since midnight, or nothing where the text must be refused.
    std::optional<std::uint32_t> hundredths;
};

TEST(ParseTimeOfDay, StrictFormat) {
    // Each field needs its two digits, its range and its exact separator. 12:34:56.78 is 4,320,000
    // + 204,000 + 5,600 + 78 = 4,529,678.
    const ParseCase cases[] = {
        {"00:00:00.00", 0},
        {"23:59:59.99", 8'639'999},
        {"12:34:56.78", 4'529'678},
        {"25:00:00.00", std::nullopt},
        {"24:00:00.00", std::nullopt},
        {"12:60:00.00", std::nullopt},
        {"12:00:60.00", std::nullopt},
        {"12:00:00.100", std::nullopt},
        {"12:00:00.1", std::nullopt},
        {"1:00:00.00", std::nullopt},
        {"12:00:00", std::nullopt},
        {"12-00-00.00", std::nullopt},
        {"12:00:00,00", std::nullopt},
        {"12:0a:00.00", std::nullopt},
        {" 2:00:00.00", std::nullopt},
        {"+1:00:00.00", std::nullopt},
        {"", std::nullopt},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(parseTimeOfDay(c.text), c.hundredths) << '"' << c.text << '"';
}

TEST(TickAtNanosecondOfDay, IsTheLocalSecondsTimesTicksPerDayOverTheDaysSeconds) {
    constexpr std::uint64_t Second = 1'000'000'000u;
    const struct {
        // Late in the day this times 1,573,040 is about 1.36 × 10^20, more than 64 bits hold, so
        // the tick cannot be had from one plain 64-bit product.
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
        // Taken between two readings of the clock: if both show the same second, the tick belongs
        // to that second too.
        const std::uint32_t tick = hostLocalTick();
        const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        ASSERT_LT(tick, TicksPerDay);
        if (before != after) continue;  // a second boundary fell in between: try again
        std::tm local{};
        localtime_r(&before, &local);
        const std::uint64_t second = local.tm_hour * 3600u + local.tm_min * 60u + local.tm_sec;
        // The tick at the start of this second, rounded down. tm_sec may be 60 in a leap second,
        // so the value can reach TicksPerDay, which the remainder below turns into 0.
        const std::uint64_t first = second * TicksPerDay / 86'400u;
        const std::uint64_t last = (second + 1) * TicksPerDay / 86'400u;
        EXPECT_GE(tick, first % TicksPerDay);
        // In the day's last second the upper bound is TicksPerDay itself, and the assertion above
        // has already covered that.
        if (last < TicksPerDay) {
            // The bound is included: in second 0 it is 18, and tick 18 begins before that second
            // is over.
            EXPECT_LE(tick, last);
        }
        // One attempt within a single second is enough.
        return;
    }
}

}  // namespace
}  // namespace glasspane::pc
