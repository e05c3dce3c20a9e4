/*
 * Checks how computeRefractionMap turns a 320 × 200 plane of heights into a map whose entries are
 * byte offsets into a window 160 bytes wide. The fixture owns both the relief and the entries; a
 * test fills the relief, calls compute() and reads the result through entry(). Flat relief gives
 * the plain mapping, single slopes give the displacement and its clamping, and pseudo-random
 * relief shows which entries are written and which heights are read.
 */
#include "relief/refraction_map.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace glasspane {
namespace {

constexpr std::uint32_t Width = 320;
constexpr std::uint32_t Height = 200;
// Lies far above 15999, the largest offset the map may hold, so an untouched entry cannot pass for
// a computed one.
constexpr std::uint16_t Unwritten = 0xBEEF;

std::uint32_t at(std::uint32_t x, std::uint32_t y) { return y * Width + x; }

class RefractionMapTest : public ::testing::Test {
protected:
    // std::array leaves its bytes uninitialised, hence the fill. The entries get their marker only
    // here, so a second compute() in the same test runs over the results of the first.
    RefractionMapTest() : entries(RefractionMapEntries, Unwritten) { relief.fill(0); }

    void compute() { computeRefractionMap(relief, map()); }
    // A view over the vector's storage, valid because the vector is never resized.
    RefractionMap map() { return RefractionMap{entries.data(), RefractionMapEntries}; }
    std::uint16_t entry(std::uint32_t x, std::uint32_t y) const { return entries[at(x, y)]; }

    std::array<std::uint8_t, ReliefPlaneBytes> relief;
    std::vector<std::uint16_t> entries;
};

TEST_F(RefractionMapTest, FlatReliefSpreadsTheWindowOverTheFrame) {
    for (const std::uint8_t height : {std::uint8_t{0}, std::uint8_t{13}, std::uint8_t{24}}) {
        relief.fill(height);
        compute();
        // Two by two pixels share one window byte: (2, 2) gives 1 × 160 + 1 = 161, and (317, 197)
        // gives 98 × 160 + 158 = 15838.
        EXPECT_EQ(entry(2, 2), 161);
        EXPECT_EQ(entry(317, 197), 15838);
        for (std::uint32_t y = 2; y <= 197; ++y) {
            for (std::uint32_t x = 2; x <= 317; ++x) {
                ASSERT_EQ(entry(x, y), (y / 2) * 160 + x / 2) << x << ',' << y << " at height " << int{height};
            }
        }
    }
}

// The pixel's own height and its four neighbours, in an otherwise flat relief of zeros.
struct Slope {
    const char* what;
    std::uint32_t x, y;
    std::uint8_t centre, left, right, up, down;
    // Window row × 160 + window column, each being half the clamped source coordinate.
    std::uint16_t expected;
};

// In these cases w is 32 minus the centre height, so a high pixel shifts its view less than a low
// one: centre 24 gives w = 8, centre 0 gives w = 32. The shift is the height difference across the
// pixel times w, divided by 3, and is subtracted from the coordinate.
constexpr Slope Slopes[] = {
    // gx = 9, w = 22: qx = 66, so sx = 100 − 66 = 34; sy = 50.
    {"rises to the right", 100, 50, 10, 4, 13, 10, 10, 25 * 160 + 17},
    // gx = −1, w = 20: −20 / 3 = −6, not −7: sx = 107 (window column 53, not 54).
    {"truncates toward zero", 101, 50, 12, 13, 12, 12, 12, 25 * 160 + 53},
    // qx = 6 × 20 / 3 = 40 at x = 5: sx = −35 becomes 0.
    {"clamps left at 0", 5, 50, 12, 0, 6, 12, 12, 25 * 160 + 0},
    // gx = −1, w = 8: qx = −2. 316 + 2 = 318 stays; 317 + 2 = 319 becomes 317.
    {"keeps sx 318", 316, 50, 24, 24, 23, 24, 24, 25 * 160 + 159},
    {"clamps sx 319 to 317", 317, 50, 24, 24, 23, 24, 24, 25 * 160 + 158},
    // gx = −2, w = 20: qx = −13, sx = 330 becomes 317.
    {"clamps sx 330 to 317", 317, 50, 12, 14, 12, 12, 12, 25 * 160 + 158},
    // The vertical slope works like the horizontal one: gy = 9, w = 22, qy = 66, sy = 84.
    {"rises downward", 100, 150, 10, 10, 10, 4, 13, 42 * 160 + 50},
    {"clamps up at 0", 60, 5, 12, 12, 12, 0, 6, 0 * 160 + 30},
    {"keeps sy 198", 60, 196, 24, 24, 24, 24, 23, 99 * 160 + 30},
    {"clamps sy 199 to 197", 60, 197, 24, 24, 24, 24, 23, 98 * 160 + 30},
    // sx = 318 and sy = 198 together: the black byte inside the written area.
    {"black inside", 316, 196, 24, 24, 23, 24, 23, 15999},
    // Quotients beyond a signed byte are kept whole: 16 × 24 / 3 = 128 moves 128 columns left,
    // it does not wrap to −128.
    {"quotient of 128", 200, 50, 8, 0, 16, 8, 8, 25 * 160 + 36},
    {"quotient of 256", 300, 50, 0, 0, 24, 0, 0, 25 * 160 + 22},
    {"quotient of -256", 20, 50, 0, 24, 0, 0, 0, 25 * 160 + 138},
    {"vertical quotient of 128", 100, 170, 8, 8, 8, 0, 16, 21 * 160 + 50},
};

TEST_F(RefractionMapTest, LooksTowardTheLowerSide) {
    for (const Slope& slope : Slopes) {
        // Clears the previous case's heights, which could otherwise remain beside a pixel tested
        // later.
        relief.fill(0);
        relief[at(slope.x, slope.y)] = slope.centre;
        relief[at(slope.x - 1, slope.y)] = slope.left;
        relief[at(slope.x + 1, slope.y)] = slope.right;
        relief[at(slope.x, slope.y - 1)] = slope.up;
        relief[at(slope.x, slope.y + 1)] = slope.down;
        compute();
        EXPECT_EQ(entry(slope.x, slope.y), slope.expected) << slope.what;
    }
}

TEST_F(RefractionMapTest, WritesOnlyRows2To197AndColumns2To317) {
    std::uint32_t pattern = 1;
    for (std::uint8_t& height : relief) {
        // A fixed seed and wrapping unsigned arithmetic give the same relief on every run. The
        // upper bits are used because the low bits of such a generator repeat quickly, and the
        // remainder keeps heights in 0..24.
        pattern = pattern * 1103515245u + 12345u;
        height = static_cast<std::uint8_t>((pattern >> 16) % 25);
    }
    compute();
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            const bool written = x >= 2 && x <= 317 && y >= 2 && y <= 197;
            if (written) {
                ASSERT_LE(entry(x, y), 15999) << x << ',' << y;
            } else {
                ASSERT_EQ(entry(x, y), Unwritten) << x << ',' << y;
            }
        }
    }
}

TEST_F(RefractionMapTest, ReadsNothingOutsideRows1To198AndColumns1To318) {
    std::uint32_t pattern = 7;
    for (std::uint8_t& height : relief) {
        pattern = pattern * 1103515245u + 12345u;
        height = static_cast<std::uint8_t>((pattern >> 16) % 25);
    }
    compute();
    const std::vector<std::uint16_t> before = entries;
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            if (x == 0 || x == 319 || y == 0 || y == 199) {
                // Mirroring within 0..24 keeps the height valid and changes every value except 12,
                // so a border height that was read would be likely to alter some entry.
                relief[at(x, y)] = static_cast<std::uint8_t>(24 - relief[at(x, y)]);
            }
        }
    }
    compute();
    EXPECT_EQ(entries, before);
}

}  // namespace
}  // namespace glasspane
