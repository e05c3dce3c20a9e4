#include "relief/page_relief.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "relief/noise.h"
#include "relief/refraction_map.h"
#include "working_memory_block.h"

namespace glasspane {
namespace {

constexpr std::uint32_t Width = 320;
constexpr std::uint32_t Height = 200;

using Plane = std::array<std::uint8_t, ReliefPlaneBytes>;
using Pictures = std::array<std::uint8_t, PagePictureBytes * PageCount>;

std::uint32_t at(std::uint32_t x, std::uint32_t y) { return y * Width + x; }

void setPixel(Pictures& pictures, std::uint8_t picture, std::uint32_t x, std::uint32_t y) {
    pictures[picture * PagePictureBytes + y * 40 + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
}

bool onBorder(std::uint32_t x, std::uint32_t y) { return x == 0 || x == Width - 1 || y == 0 || y == Height - 1; }

// --- drawPagePicture -------------------------------------------------------------------------

TEST(DrawPagePicture, RaisesEachSetPixelOneRowLowerAndOneColumnRight) {
    struct Case {
        std::uint32_t x, y, offset;
    };
    constexpr Case Cases[] = {
        {0, 0, 321},       // bit 7 of the first byte
        {7, 0, 328},       // bit 0 of the first byte
        {8, 0, 329},       // bit 7 of the second byte
        {100, 50, 16421},  // row 51, column 101
        {318, 198, 63999}, // the plane's last byte
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(::testing::Message() << "pixel " << c.x << ',' << c.y);
        Pictures pictures{};
        setPixel(pictures, 2, c.x, c.y);
        setPixel(pictures, 1, 30, 30);  // another picture: must not be drawn
        Plane plane;
        plane.fill(7);
        drawPagePicture(pictures, 2, plane);
        for (std::uint32_t i = 0; i < plane.size(); ++i) {
            ASSERT_EQ(plane[i], i == c.offset ? LetteringHeight : 7) << "byte " << i;
        }
    }
}

TEST(DrawPagePicture, LeavesUnsetPixelsAsTheyWere) {
    Pictures pictures{};
    for (std::uint32_t x = 10; x < 20; ++x) {
        setPixel(pictures, 4, x, 5);
    }
    Plane plane;
    for (std::uint32_t i = 0; i < plane.size(); ++i) {
        plane[i] = static_cast<std::uint8_t>(i % 16);
    }
    const Plane before = plane;
    drawPagePicture(pictures, 4, plane);
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            const bool lettering = y == 6 && x >= 11 && x < 21;
            ASSERT_EQ(plane[at(x, y)], lettering ? LetteringHeight : before[at(x, y)]) << x << ',' << y;
        }
    }
}

// The pictures keep their last row and column blank. Should one not, those pixels are left out
// rather than wrapped into column 0 or written past the plane.
TEST(DrawPagePicture, LeavesOutTheLastRowAndColumn) {
    Pictures pictures{};
    setPixel(pictures, 4, 319, 10);
    setPixel(pictures, 4, 5, 199);
    setPixel(pictures, 4, 319, 199);
    setPixel(pictures, 4, 319, 198);
    Plane plane;
    plane.fill(3);
    drawPagePicture(pictures, 4, plane);
    for (std::uint32_t i = 0; i < plane.size(); ++i) {
        ASSERT_EQ(plane[i], 3) << "byte " << i;
    }
}

// --- blurRelief ------------------------------------------------------------------------------

TEST(BlurRelief, AveragesFiveHeightsDroppingTheRemainder) {
    struct Case {
        std::uint8_t centre, left, right, up, down, expected;
    };
    constexpr Case Cases[] = {
        {9, 9, 9, 9, 9, 9},        // five equal heights give the height
        {24, 15, 0, 0, 0, 7},      // 39 div 5
        {0, 0, 15, 0, 24, 7},      // the neighbours count alike
        {24, 24, 24, 24, 24, 24},
        {0, 0, 0, 0, 4, 0},
        {51, 51, 51, 51, 51, 51},  // the largest sum that fits a byte
    };
    constexpr std::uint32_t X = 100, Y = 60;
    for (const Case& c : Cases) {
        Plane source{};
        source[at(X, Y)] = c.centre;
        source[at(X - 1, Y)] = c.left;
        source[at(X + 1, Y)] = c.right;
        source[at(X, Y - 1)] = c.up;
        source[at(X, Y + 1)] = c.down;
        Plane destination;
        destination.fill(99);
        blurRelief(destination, source);
        EXPECT_EQ(destination[at(X, Y)], c.expected)
            << int{c.centre} << ' ' << int{c.left} << ' ' << int{c.right} << ' ' << int{c.up} << ' ' << int{c.down};
    }
}

TEST(BlurRelief, WritesTheWholeInteriorAndNothingElse) {
    Plane source;
    for (std::uint32_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>((i * 7 + i / Width * 3) % 25);
    }
    const Plane sourceBefore = source;
    Plane destination;
    destination.fill(0xEE);
    blurRelief(destination, source);
    EXPECT_EQ(source, sourceBefore);
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            if (onBorder(x, y)) {
                ASSERT_EQ(destination[at(x, y)], 0xEE) << x << ',' << y;
            } else {
                ASSERT_LE(destination[at(x, y)], 24) << x << ',' << y;
            }
        }
    }
}

// --- buildPage -------------------------------------------------------------------------------

// Pictures 0..3 each carry a 5 × 5 block of lettering in a place of their own; picture 4 is blank.
// After two smoothing passes the block's centre is still 24, which grain alone (at most 15)
// never reaches.
struct BlockPage {
    std::uint32_t x, y;  // the block's centre in the picture
};
constexpr BlockPage Blocks[] = {{40, 40}, {200, 50}, {120, 150}, {280, 170}};

class BuildPage : public ::testing::Test {
protected:
    BuildPage() {
        for (std::uint8_t picture = 0; picture < 4; ++picture) {
            for (std::uint32_t dy = 0; dy < 5; ++dy) {
                for (std::uint32_t dx = 0; dx < 5; ++dx) {
                    setPixel(pictures, picture, Blocks[picture].x - 2 + dx, Blocks[picture].y - 2 + dy);
                }
            }
        }
        seedNoise(noise, {12, 34, 56, 78});
    }

    // The relief as the build leaves it, in the ColorFrame's first 64000 bytes.
    ConstReliefPlane relief() { return memory.buffers().firstReliefPlane(); }

    Pictures pictures{};
    NoiseGenerator noise;
    std::uint8_t pageIndex = 0;
    testing::WorkingMemoryBlock memory;
};

TEST_F(BuildPage, UsesThePicturesInTurnAndWrapsAfterTheFifth) {
    constexpr std::uint8_t Expected[] = {0, 1, 2, 3, 4, 0};
    for (std::uint8_t build = 0; build < 6; ++build) {
        SCOPED_TRACE(::testing::Message() << "build " << int{build});
        testing::buildPageIn(memory.buffers(), pageIndex, noise, pictures);
        const std::uint8_t picture = Expected[build];
        EXPECT_EQ(pageIndex, (picture + 1) % 5);
        const ConstReliefPlane finished = relief();
        for (std::uint8_t other = 0; other < 4; ++other) {
            const std::uint8_t centre = finished[at(Blocks[other].x + 1, Blocks[other].y + 1)];
            if (other == picture) {
                EXPECT_EQ(centre, LetteringHeight) << "picture " << int{other};
            } else {
                EXPECT_LE(centre, 15) << "picture " << int{other};
            }
        }
        if (picture == 4) {
            // No lettering: smoothed grain alone.
            for (const std::uint8_t height : finished) {
                ASSERT_LE(height, 15);
            }
        }
    }
}

TEST_F(BuildPage, DrawsExactly64000GrainValues) {
    NoiseGenerator expected = noise;
    for (std::uint32_t i = 0; i < 64000; ++i) {
        nextNoise(expected, 16);
    }
    testing::buildPageIn(memory.buffers(), pageIndex, noise, pictures);
    EXPECT_EQ(noise.low, expected.low);
    EXPECT_EQ(noise.high, expected.high);
}

// The build's own steps, done one by one in a plane of the test's own: grain in address order,
// lettering, two passes of smoothing over a zeroed plane, then the map. The working memory starts
// full of stale bytes, which the build must not read.
TEST_F(BuildPage, IsGrainThenLetteringThenTwoPassesThenTheMap) {
    setPixel(pictures, 0, 318, 100);  // lands in the border: column 319, row 101
    setPixel(pictures, 0, 50, 198);   // lands in the border: column 51, row 199
    setPixel(pictures, 0, 0, 0);

    NoiseGenerator grain = noise;
    Plane drawn;
    for (std::uint8_t& height : drawn) {
        height = static_cast<std::uint8_t>(nextNoise(grain, 16));
    }
    drawPagePicture(pictures, 0, drawn);
    Plane once{};
    blurRelief(once, drawn);
    Plane twice = drawn;
    blurRelief(twice, once);
    std::vector<std::uint16_t> map(RefractionMapEntries, BlackWindowByte);
    computeRefractionMap(twice, RefractionMap{map.data(), RefractionMapEntries});

    memory.fillWith(0xA5);
    testing::buildPageIn(memory.buffers(), pageIndex, noise, pictures);

    const ConstReliefPlane finished = relief();
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            ASSERT_EQ(finished[at(x, y)], twice[at(x, y)]) << x << ',' << y;
        }
    }
    // The border keeps its grain and lettering; row 1, column 1 saw zeros beyond it in the
    // second pass.
    EXPECT_EQ(finished[at(319, 101)], LetteringHeight);
    EXPECT_EQ(finished[at(51, 199)], LetteringHeight);
    EXPECT_EQ(finished[at(1, 1)], (once[at(1, 1)] + once[at(2, 1)] + once[at(1, 2)]) / 5);

    const RefractionMap built = memory.buffers().refractionMap();
    for (std::uint32_t i = 0; i < RefractionMapEntries; ++i) {
        ASSERT_EQ(built[i], map[i]) << "entry " << i;
    }
}

TEST_F(BuildPage, LeavesTheFrameBorderBlack) {
    for (std::uint8_t build = 0; build < 5; ++build) {
        testing::buildPageIn(memory.buffers(), pageIndex, noise, pictures);
        const RefractionMap map = memory.buffers().refractionMap();
        for (std::uint32_t y = 0; y < Height; ++y) {
            for (std::uint32_t x = 0; x < Width; ++x) {
                const bool border = x < 2 || x > 317 || y < 2 || y > 197;
                if (border) {
                    ASSERT_EQ(map[at(x, y)], BlackWindowByte) << x << ',' << y;
                } else {
                    ASSERT_LE(map[at(x, y)], BlackWindowByte) << x << ',' << y;
                }
            }
        }
    }
}

TEST_F(BuildPage, IsDeterminedByTheGeneratorStateAndPageIndex) {
    NoiseGenerator sameNoise = noise;
    std::uint8_t samePage = 2;
    pageIndex = 2;
    testing::WorkingMemoryBlock stale(0xC3);

    testing::buildPageIn(memory.buffers(), pageIndex, noise, pictures);
    testing::buildPageIn(stale.buffers(), samePage, sameNoise, pictures);

    EXPECT_EQ(pageIndex, samePage);
    EXPECT_EQ(noise.low, sameNoise.low);
    EXPECT_EQ(noise.high, sameNoise.high);
    const ConstReliefPlane first = relief();
    const ConstReliefPlane second = stale.buffers().firstReliefPlane();
    const RefractionMap firstMap = memory.buffers().refractionMap();
    const RefractionMap secondMap = stale.buffers().refractionMap();
    for (std::uint32_t i = 0; i < ReliefPlaneBytes; ++i) {
        ASSERT_EQ(first[i], second[i]) << "relief byte " << i;
    }
    for (std::uint32_t i = 0; i < RefractionMapEntries; ++i) {
        ASSERT_EQ(firstMap[i], secondMap[i]) << "entry " << i;
    }
}

// The relief planes borrow the ColorFrame's first 64000 bytes and the RefractionMap; the rest of
// the working memory belongs to others.
TEST_F(BuildPage, WritesOnlyTheBorrowedPlanesAndTheMap) {
    memory.fillWith(0x5A);
    testing::buildPageIn(memory.buffers(), pageIndex, noise, pictures);

    const std::uint32_t mapStart = MemoryPlan::byteOffset(MemoryPlan::RefractionMapAt);
    const std::uint32_t mapEnd = mapStart + RefractionMapEntries * 2;
    const std::uint32_t frameStart = MemoryPlan::byteOffset(MemoryPlan::ColorFrameAt);
    const std::uint32_t reliefEnd = frameStart + ReliefPlaneBytes;
    const std::uint8_t* bytes = memory.data();
    std::uint32_t changedInFrame = 0;
    for (std::uint32_t i = 0; i < WorkingMemoryBytes; ++i) {
        const bool mayChange = (i >= mapStart && i < mapEnd) || (i >= frameStart && i < reliefEnd);
        if (!mayChange) {
            ASSERT_EQ(bytes[i], 0x5A) << "byte " << i << " of the working memory";
        } else if (i >= frameStart && bytes[i] != 0x5A) {
            ++changedInFrame;
        }
    }
    // The relief really went into the ColorFrame (0x5A is no height).
    EXPECT_EQ(changedInFrame, ReliefPlaneBytes);
}

}  // namespace
}  // namespace glasspane
