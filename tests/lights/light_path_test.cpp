// The lights' path: the sine table, the turns and the projection, the angle advance.
#include "lights/light_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>

namespace glasspane {
namespace {

// Follows a light from its angles to its place on the screen. SineTable supplies offset sines,
// sinCos scales them by a factor, and projectPoints turns points through three byte angles and
// yields screen offsets from the centre. advanceLights moves the angles on, together at first and
// at different speeds from a given time. The expected numbers are exact integers, so a change of
// rounding, word width or order of operations shows up here.
TEST(SineTable, EveryEntryIsTheRoundedSinePlus128) {
    for (int i = 0; i < 256; ++i) {
        // A full turn is 256 entries with an amplitude of 1024, so a byte index wraps exactly at
        // one turn.
        const double exact = 1024.0 * std::sin(2.0 * std::numbers::pi * i / 256.0);
        // No entry lies near a half, so the rounding is unambiguous.
        EXPECT_GT(std::abs(exact - std::floor(exact) - 0.5), 0.015) << "entry " << i;
        EXPECT_EQ(SineTable[static_cast<std::size_t>(i)], std::lround(exact) + 128) << "entry " << i;
    }
}

// The added 128 shifts the whole range: it runs from 128 − 1024 = −896 to 128 + 1024 = 1152, and
// the zero crossings read 128.
TEST(SineTable, QuarterTurnsAndRange) {
    EXPECT_EQ(SineTable[0], 128);
    EXPECT_EQ(SineTable[64], 1152);
    EXPECT_EQ(SineTable[128], 128);
    EXPECT_EQ(SineTable[192], -896);
    EXPECT_EQ(*std::min_element(SineTable.begin(), SineTable.end()), -896);
    EXPECT_EQ(*std::max_element(SineTable.begin(), SineTable.end()), 1152);
}

TEST(SinCos, ValuesWithFactor127) {
    struct Case {
        int angle;
        int sine;
        int cosine;
    };
    // The +128 of the table shows: 142 at a quarter turn, only −111 at three quarters; and the
    // divisions truncate toward zero (a shift would give −112 at 192).
    constexpr Case cases[] = {
        {0, 15, 142}, {32, 105, 105}, {64, 142, 15}, {100, 96, -82},
        {128, 15, -111}, {192, -111, 15}, {255, 12, 142},
    };
    for (const Case& c : cases) {
        const SinCos sc = sinCos(static_cast<std::uint8_t>(c.angle), 127);
        EXPECT_EQ(sc.sine, c.sine) << "angle " << c.angle;
        EXPECT_EQ(sc.cosine, c.cosine) << "angle " << c.angle;
    }
}

// Projects a single point by wrapping it and its result in spans of length one. The angles are cut
// to bytes, so 256 would act as 0.
ScreenOffset project(int a, int b, int c, Point3 point = LightPoint) {
    ScreenOffset offset;
    projectPoints(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c),
                  std::span<const Point3>{&point, 1}, std::span<ScreenOffset>{&offset, 1});
    return offset;
}

TEST(ProjectPoints, LightPointAtChosenAngles) {
    struct Case {
        int a, b, c;
        int sx, sy;
    };
    // The cases that turn one angle by 64 give three different offsets, so exchanging two of the
    // angles inside the projection would fail.
    constexpr Case cases[] = {
        {100, 100, 100, 38, -15}, {0, 0, 0, 28, 34},   {255, 255, 255, 30, 34},
        // Each angle plays its own part.
        {64, 0, 0, -27, 35},      {0, 64, 0, -35, 27}, {0, 0, 64, 35, -35},
        {0, 64, 128, -22, -28},
    };
    for (const Case& c : cases) {
        const ScreenOffset o = project(c.a, c.b, c.c);
        EXPECT_EQ(o.sx, c.sx) << "angles " << c.a << "," << c.b << "," << c.c;
        EXPECT_EQ(o.sy, c.sy) << "angles " << c.a << "," << c.b << "," << c.c;
    }
}

TEST(ProjectPoints, WordProductsWrapAndQuotientsTruncateTowardZero) {
    // At angles 0 every sine is 15 and every cosine 142.
    struct Case {
        const char* what;
        Point3 point;
        int sx, sy;
    };
    // The first point is large enough that 300 × 142 passes 32767, the most a signed 16-bit word
    // holds. Keeping the angles at 0 leaves the point as the sole difference between the cases.
    const Case cases[] = {
        // x × cB = 42600 wraps to −22936; −3249007 / 13888 and −418874 / 13888 give −233 and −30
        // (a floor would give −234 and −31).
        {"16-bit products wrap", {300, 0, 0}, -233, -30},
        // z1 = −1752: −26280 / 128 is −205 and −248784 / 128 is −1943, z2 = −2783 and z2 / 2 is
        // −1391, so the divisor is 17775 and sy = −1226524 / 17775 = −69. A shift in place of any
        // of these divisions changes the result.
        {"divisions by 128 and 2", {-60, -56, -6}, -60, -69},
    };
    for (const Case& c : cases) {
        const ScreenOffset o = project(0, 0, 0, c.point);
        EXPECT_EQ(o.sx, c.sx) << c.what;
        EXPECT_EQ(o.sy, c.sy) << c.what;
    }
}

TEST(ProjectPoints, SeveralPointsInTheirOrder) {
    // The point in the middle has a very different result, so the equal offsets around it show
    // that nothing carries over from one point to the next.
    const std::array<Point3, 3> points{LightPoint, Point3{300, 0, 0}, LightPoint};
    std::array<ScreenOffset, 3> offsets{};
    projectPoints(0, 0, 0, points, offsets);
    EXPECT_EQ(offsets[0].sx, 28);
    EXPECT_EQ(offsets[0].sy, 34);
    EXPECT_EQ(offsets[1].sx, -233);
    EXPECT_EQ(offsets[1].sy, -30);
    EXPECT_EQ(offsets[2].sx, 28);
    EXPECT_EQ(offsets[2].sy, 34);
}

TEST(LightPath, EqualAnglesTraceTheClosedPath) {
    struct Case {
        int t;
        int sx, sy;
    };
    // The samples are 16 apart. After t = 240 the next would be 256, which is 0 again as a byte,
    // so the path closes.
    constexpr Case cases[] = {
        {0, 28, 34},    {16, 13, 17},   {32, 13, -13},  {48, 26, -33},   {64, 35, -35},  {80, 39, -29},
        {96, 38, -18},  {112, 36, -3},  {128, 25, 15},  {144, 4, 25},    {160, -17, 17}, {176, -23, -3},
        {192, -7, -20}, {208, 19, -20}, {224, 40, 0},   {240, 43, 25},
    };
    for (const Case& c : cases) {
        const ScreenOffset o = project(c.t, c.t, c.t);
        EXPECT_EQ(o.sx, c.sx) << "t " << c.t;
        EXPECT_EQ(o.sy, c.sy) << "t " << c.t;
    }
}

TEST(LightPath, RangeOverAllAnglesAndWhereItsEndsLie) {
    // The starting values lie far outside the path, so the first offset replaces them.
    int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
    for (int t = 0; t < 256; ++t) {
        const ScreenOffset o = project(t, t, t);
        minX = std::min<int>(minX, o.sx);
        maxX = std::max<int>(maxX, o.sx);
        minY = std::min<int>(minY, o.sy);
        maxY = std::max<int>(maxY, o.sy);
    }
    // These extremes also limit the light window, whose left edge is sx + 80 and top edge sy + 50.
    // Columns then run from 56 to 45 + 80 + 159 = 284 and rows from 14 to 35 + 50 + 99 = 184,
    // inside the 320 by 200 texture.
    EXPECT_EQ(minX, -24);
    EXPECT_EQ(maxX, 45);
    EXPECT_EQ(minY, -36);
    EXPECT_EQ(maxY, 35);

    std::set<int> atMinX, atMaxX, atMinY, atMaxY;
    for (int t = 0; t < 256; ++t) {
        const ScreenOffset o = project(t, t, t);
        if (o.sx == -24) atMinX.insert(t);
        if (o.sx == 45) atMaxX.insert(t);
        if (o.sy == -36) atMinY.insert(t);
        if (o.sy == 35) atMaxY.insert(t);
    }
    // Integer truncation makes the ends uneven: 171 misses the minimum although 170 and 172 reach
    // it.
    EXPECT_EQ(atMinX, (std::set<int>{170, 172, 173}));
    EXPECT_EQ(atMaxX, (std::set<int>{233, 235}));
    EXPECT_EQ(atMinY, (std::set<int>{54, 55, 56, 57, 58, 59, 60, 61, 62}));
    EXPECT_EQ(atMaxY, (std::set<int>{252, 253, 254}));
}

TEST(AdvanceLights, StartAtOneHundred) {
    // Value-initialising Lights gives the starting angles, not zeros, so LightState's own defaults
    // supply the 100.
    const Lights lights{};
    for (const LightState& light : lights) {
        EXPECT_EQ(light.a, 100);
        EXPECT_EQ(light.b, 100);
        EXPECT_EQ(light.c, 100);
    }
}

TEST(AdvanceLights, StepsBeforeAndAfterTheLightsPart) {
    struct Case {
        const char* what;
        std::uint16_t start;
        int step;
        std::uint32_t now;
        std::array<std::uint16_t, 3> after;  // lights 0, 1, 2
    };
    // Before time 1500 the lights take one step; from 1500 on, light i takes i + 1 steps, so 100
    // becomes 105, 110 and 115. The greatest 32-bit time would be −1 if it were compared as signed
    // and would count as early. For 0x01FA the low byte 0xFA + 10 wraps to 0x04 while the upper
    // byte stays 0x01.
    const Case cases[] = {
        {"together before 15 s", 100, 5, 1499, {105, 105, 105}},
        {"apart from 15 s on", 100, 5, 1500, {105, 110, 115}},
        {"long after", 100, 5, 0xFFFFFFFFu, {105, 110, 115}},
        {"step 0 moves nothing", 100, 0, 5000, {100, 100, 100}},
        {"wraps at 256", 250, 10, 0, {4, 4, 4}},
        {"light 2 wraps after three steps", 250, 63, 1500, {57, 120, 183}},
        {"no carry into the upper byte", 0x01FA, 10, 0, {0x0104, 0x0104, 0x0104}},
    };
    for (const Case& c : cases) {
        Lights lights{};
        for (LightState& light : lights) light = LightState{c.start, c.start, c.start};
        advanceLights(lights, static_cast<std::uint8_t>(c.step), c.now);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(lights[i].a, c.after[i]) << c.what << ", light " << i;
            EXPECT_EQ(lights[i].b, c.after[i]) << c.what << ", light " << i;
            EXPECT_EQ(lights[i].c, c.after[i]) << c.what << ", light " << i;
        }
    }
}

TEST(AdvanceLights, EachAngleAdvancesOnItsOwn) {
    Lights lights{};
    lights[1] = LightState{1, 2, 255};
    advanceLights(lights, 3, 1500);
    // Light 1 takes two steps of 3 at this time, so its angles grow by 6: 1 to 7, 2 to 8, and 255
    // to 261, which wraps to 5.
    EXPECT_EQ(lights[1].a, 7);
    EXPECT_EQ(lights[1].b, 8);
    EXPECT_EQ(lights[1].c, 5);
}

}  // namespace
}  // namespace glasspane
