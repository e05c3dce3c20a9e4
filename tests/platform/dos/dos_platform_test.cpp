// The DOS build's own arithmetic, on the host: the 32-bit simulated clock must give the very ticks
// and readings of the shared 64-bit definition, and the memory test its edge.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/run_clock.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos/simulated_clock.h"
#include "platform/pc/time_of_day.h"

namespace glasspane {
namespace {

TEST(DosSimulatedClock, ReadingsMatchTheSharedDefinitionAtEveryTick) {
    for (std::uint32_t tick = 0; tick < dos::TicksPerDay; ++tick) {
        const TimeOfDay ours = dos::timeOfDayAtTick(tick);
        const TimeOfDay shared = pc::timeOfDayAtTick(tick);
        ASSERT_EQ(hundredthsSinceMidnight(ours), hundredthsSinceMidnight(shared)) << "tick " << tick;
    }
    // The last tick of the day, 8,640,000 × 1,573,039 / 1,573,040 hundredths: 23:59:59.94.
    EXPECT_EQ(hundredthsSinceMidnight(dos::timeOfDayAtTick(dos::TicksPerDay - 1)), 8'639'994u);
}

TEST(DosSimulatedClock, StartTickMatchesTheSharedDefinition) {
    for (std::uint32_t hundredths = 0; hundredths < 8'640'000u; hundredths += 7) {
        ASSERT_EQ(dos::startTick(hundredths), pc::SimulatedClock(hundredths, 70).startTick())
            << hundredths;
    }
    EXPECT_EQ(dos::startTick(8'639'999u), 0u);  // the first tick at or after it is midnight's
}

TEST(DosSimulatedClock, PassTicksMatchTheSharedDefinition) {
    struct Case {
        const char* start;
        std::uint32_t fps;
        std::uint32_t passes;
    };
    const Case cases[] = {
        {"12:34:56.78", 70, 5000}, {"12:34:56.78", 10, 2000}, {"23:59:58.00", 70, 3000},
        {"00:00:00.00", 1, 500},   {"23:59:59.99", 1000, 20000},
    };
    for (const Case& c : cases) {
        std::uint32_t start = 0;
        ASSERT_TRUE(dos::parseTimeOfDay(c.start, 11, start));
        ASSERT_EQ(start, pc::parseTimeOfDay(c.start));
        const pc::SimulatedClock shared{start, c.fps};
        dos::PassTicks ours{start, c.fps};
        for (std::uint32_t k = 0; k < c.passes; ++k, ours.next()) {
            ASSERT_EQ(ours.tick(), shared.passTick(k)) << c.start << " at " << c.fps << " fps, pass " << k;
        }
    }
}

TEST(DosSimulatedClock, RejectsMalformedArguments) {
    std::uint32_t value = 0;
    for (const char* text : {"24:00:00.00", "12:60:00.00", "12:00:60.00", "12-00-00.00", "1:00:00.000",
                             "12:00:00.0x"}) {
        EXPECT_FALSE(dos::parseTimeOfDay(text, 11, value)) << text;
    }
    EXPECT_FALSE(dos::parseNumber("", 0, value));
    EXPECT_FALSE(dos::parseNumber("12a", 3, value));
    EXPECT_FALSE(dos::parseNumber("1234567890", 10, value));
    ASSERT_TRUE(dos::parseNumber("1200", 4, value));
    EXPECT_EQ(value, 1200u);
}

TEST(DosMemoryTest, FitsUpToLoadSegment16C0OnA640KMachine) {
    struct Case {
        std::uint16_t load;
        std::uint16_t top;
        bool fits;
    };
    const Case cases[] = {
        {0x16C0, 0xA000, true},  {0x16C1, 0xA000, false}, {0x0192, 0xA000, true},
        {0x0192, 0x8AD1, false}, {0x0192, 0x8AD2, true},  {0x9000, 0x8000, false},
        {0xF000, 0x7940, false},  // the sum would wrap past FFFFh
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memoryFits(c.load, c.top), c.fits) << std::hex << c.load << " " << c.top;
    }
}

}  // namespace
}  // namespace glasspane
