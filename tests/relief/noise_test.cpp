#include "relief/noise.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace glasspane {
namespace {

std::uint32_t stateOf(const NoiseGenerator& noise) {
    return (std::uint32_t{noise.high} << 16) | noise.low;
}

struct SeededRun {
    TimeOfDay time;
    std::uint32_t seeded;
    std::array<std::uint16_t, 3> results;
    std::array<std::uint32_t, 3> states;
};

constexpr SeededRun SeededRuns[] = {
    {{12, 34, 56, 78}, 0x384E0C22u, {7, 3, 12}, {0xB3B73349u, 0xE3B36DF0u, 0x11CCFC17u}},
    {{0, 0, 0, 0}, 0x00000000u, {3, 1, 3}, {0x54631627u, 0xDA513FCEu, 0xD753BCF5u}},
    {{23, 59, 59, 99}, 0x3B63173Bu, {1, 9, 5}, {0x41514AE2u, 0xBE59D209u, 0x3FA5ECB0u}},
};

TEST(NoiseGenerator, IsZeroUntilSeeded) {
    const NoiseGenerator noise;
    EXPECT_EQ(stateOf(noise), 0u);
}

TEST(NoiseGenerator, SeedsFromTheTimeOfDayAndStepsThroughKnownStates) {
    for (const SeededRun& run : SeededRuns) {
        SCOPED_TRACE(::testing::Message() << int{run.time.hour} << ':' << int{run.time.minute} << ':'
                                          << int{run.time.second} << '.' << int{run.time.hundredths});
        NoiseGenerator noise;
        seedNoise(noise, run.time);
        EXPECT_EQ(stateOf(noise), run.seeded);
        for (std::size_t step = 0; step < 3; ++step) {
            EXPECT_EQ(nextNoise(noise, 16), run.results[step]) << "step " << step;
            EXPECT_EQ(stateOf(noise), run.states[step]) << "step " << step;
        }
    }
}

TEST(NoiseGenerator, SeedingReplacesAnEarlierState) {
    NoiseGenerator noise{0xFFFF, 0xFFFF};
    seedNoise(noise, {12, 34, 56, 78});
    EXPECT_EQ(noise.low, 0x0C22);
    EXPECT_EQ(noise.high, 0x384E);
}

// Single steps that show each half rotating by itself (bit 0 of the high half to bit 15 of the
// same half), the carry from the low halves into the high half, and the high carry dropped.
TEST(NoiseGenerator, RotatesEachHalfByItselfAndCarriesBetweenHalves) {
    struct Step {
        std::uint32_t from;
        std::uint32_t to;
    };
    constexpr Step Steps[] = {
        {0x384E0C22u, 0xB3B73349u},  // T = 4E0C2200h, rotated 27061100h
        {0x3B63173Bu, 0x41514AE2u},  // rotated high half B18Bh; carry out of the top dropped
        {0x0000FFFFu, 0xD4E395A6u},  // FFFFh + 7F80h carries into the high half
    };
    for (const Step& step : Steps) {
        NoiseGenerator noise{static_cast<std::uint16_t>(step.from), static_cast<std::uint16_t>(step.from >> 16)};
        EXPECT_EQ(nextNoise(noise, 65535), step.to >> 16) << std::hex << step.from;
        EXPECT_EQ(stateOf(noise), step.to) << std::hex << step.from;
    }
}

TEST(NoiseGenerator, DivisorOnlyShapesTheResult) {
    NoiseGenerator byOne{0x0C22, 0x384E};
    NoiseGenerator bySixteen{0x0C22, 0x384E};
    NoiseGenerator byByte{0x0C22, 0x384E};
    for (int step = 0; step < 100; ++step) {
        EXPECT_EQ(nextNoise(byOne, 1), 0u);
        const std::uint16_t sixteenth = nextNoise(bySixteen, 16);
        const std::uint16_t byte = nextNoise(byByte, 256);
        EXPECT_LT(sixteenth, 16u);
        EXPECT_EQ(sixteenth, byte % 16u);
        ASSERT_EQ(stateOf(byOne), stateOf(bySixteen));
        ASSERT_EQ(stateOf(byByte), stateOf(bySixteen));
    }
    NoiseGenerator first{0x0C22, 0x384E};
    EXPECT_EQ(nextNoise(first, 256), 0xB7u);
}

}  // namespace
}  // namespace glasspane
