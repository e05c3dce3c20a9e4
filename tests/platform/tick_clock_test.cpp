// The BIOS tick clock: the DOS reading at each tick, held against its definition written out in
// 64-bit arithmetic.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/tick_clock.h"

namespace glasspane {
namespace {

// Folds the fields into one count since midnight, at most 8,639,999, so readings can be subtracted
// and compared across minute and hour changes.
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
        // The product needs 64 bits: from tick 498 on it no longer fits in 32. The division drops
        // the fraction.
        ASSERT_EQ(value, std::uint64_t{tick} * 8'640'000u / 1'573'040u) << tick;
        if (tick > 0) {
            // A tick lasts about 5.49 hundredths, so truncated readings advance by 5 or 6: ticks
            // 1, 2 and 3 read 5, 10 and 16.
            const std::uint32_t step = value - previous;
            ASSERT_TRUE(step == 5 || step == 6) << tick << ": " << step;
        }
        previous = value;
    }
    // The day wraps from the last tick's reading to midnight.
    EXPECT_EQ(previous, 8'639'994u);
    EXPECT_EQ(hundredthsOf(timeOfDayAtTick(0)), 0u);
}

struct TickCase {
    std::uint32_t tick;
    TimeOfDay reading;
};

TEST(TimeOfDayAtTick, SplitIntoFields) {
    // Ticks 18 and 19 straddle a second, at 98.87 and 104.36 hundredths before truncation. Tick
    // 786,520 is exactly half the day, so it gives noon with no remainder.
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

}  // namespace
}  // namespace glasspane
