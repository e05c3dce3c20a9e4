// The light disc: the ring walker's steps and the finished texture.
#include "lights/disc_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace glasspane {
namespace {

// Checks the disc from its smallest step to the finished picture. walkCircle reports an eighth of
// a ring, from straight below the centre to the diagonal, and drawCircle plots such a ring into a
// raster with mirrored copies. buildDiscTexture yields a 320 by 200 byte texture centred on column
// 160, row 100, where ring r has the value 256 − 2r for r from 1 to 99. The walker tests collect
// steps through a callback; the texture tests share one built texture and read it.
struct Visit {
    int x;
    int y;
};

std::vector<Visit> visitsOf(std::int16_t radius) {
    std::vector<Visit> visits;
    walkCircle(radius, [&](CircleStep step) { visits.push_back({step.x, step.y}); });
    return visits;
}

std::vector<CircleStep> stepsOf(std::int16_t radius) {
    std::vector<CircleStep> steps;
    walkCircle(radius, [&](CircleStep step) { steps.push_back(step); });
    return steps;
}

// Ring 1 takes two steps, (0, 1) and then (0, 0), so it also covers the centre, which no ring of
// radius 0 has to fill.
TEST(DrawCircle, RingOnePlotsTheCentreAndItsFourNeighbours) {
    const auto steps = stepsOf(1);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].x, 0);
    EXPECT_EQ(steps[0].y, 1);
    EXPECT_EQ(steps[0].d, 1);
    EXPECT_EQ(steps[1].x, 0);
    EXPECT_EQ(steps[1].y, 0);

    // A small raster with its own stride: exactly the centre and its four neighbours are set.
    constexpr int Stride = 7;
    // The raster starts at zero and its stride of 7 differs from the texture's 320, so a stride
    // fixed inside drawCircle would put pixels in the wrong place.
    std::array<std::uint8_t, Stride * 5> raster{};
    drawCircle(raster.data(), Stride, 3, 2, 1, 254);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < Stride; ++column) {
            const int distance = std::abs(column - 3) + std::abs(row - 2);
            // A distance of at most 1, counted along rows and columns, picks out the plus shape:
            // the centre (3, 2) and the pixels beside, above and below it.
            EXPECT_EQ(raster[static_cast<std::size_t>(Stride * row + column)], distance <= 1 ? 254 : 0)
                << "column " << column << " row " << row;
        }
    }
}

TEST(DrawCircle, RingFiveStepsWithTheirDecisionValues) {
    const auto steps = stepsOf(5);
    // Each triple is x, y and the decision value d. In this list a negative d is followed by a
    // step in x and a positive one by a step in y: −3 at (1, 5) leads to (2, 5), and 5 there leads
    // to (2, 4).
    const std::vector<std::array<int, 3>> expected{{0, 5, -7}, {1, 5, -3}, {2, 5, 5},
                                                   {2, 4, -5}, {3, 4, 7},  {3, 3, 1}};
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ((std::array<int, 3>{steps[i].x, steps[i].y, steps[i].d}), expected[i]) << "step " << i;
    }
}

TEST(DrawCircle, RingTenAndRingNinetyNineVisits) {
    const std::vector<std::pair<int, int>> ringTen{{0, 10}, {1, 10}, {2, 10}, {3, 10}, {3, 9}, {4, 9},
                                                   {5, 9},  {5, 8},  {6, 8},  {6, 7},  {7, 7}};
    const auto ten = visitsOf(10);
    ASSERT_EQ(ten.size(), ringTen.size());
    for (std::size_t i = 0; i < ten.size(); ++i) {
        EXPECT_EQ(std::make_pair(ten[i].x, ten[i].y), ringTen[i]) << "step " << i;
    }

    const auto ninetyNine = visitsOf(99);
    ASSERT_EQ(ninetyNine.size(), 100u);
    // Ring 99 has 100 visits, so indices 97 to 99 are its end, where the walk closes on the
    // diagonal at (70, 70).
    const std::vector<std::pair<int, int>> lastThree{{69, 71}, {69, 70}, {70, 70}};
    for (std::size_t i = 0; i < 3; ++i) {
        const Visit v = ninetyNine[97 + i];
        EXPECT_EQ(std::make_pair(v.x, v.y), lastThree[i]);
    }
}

// A step changes either x or y by one, never both, which keeps diagonal gaps out of the ring. The
// difference y − x starts at r and shrinks by one per step, so reaching the diagonal takes r moves
// and r + 1 visits.
TEST(DrawCircle, EveryRingIsFourConnectedAndEndsOnTheDiagonal) {
    for (std::int16_t r = 1; r <= 99; ++r) {
        const auto steps = stepsOf(r);
        ASSERT_EQ(steps.size(), static_cast<std::size_t>(r + 1));
        for (std::size_t i = 1; i < steps.size(); ++i) {
            const int moved = std::abs(steps[i].x - steps[i - 1].x) + std::abs(steps[i].y - steps[i - 1].y);
            EXPECT_EQ(moved, 1) << "radius " << r << " step " << i;
        }
        EXPECT_EQ(steps.back().x, steps.back().y) << "radius " << r;
        for (const CircleStep& s : steps) {
            // These bounds over radii 1 to 99 show that d needs more than a signed byte, since
            // −361 is below −128.
            EXPECT_GE(s.d, -361);
            EXPECT_LE(s.d, 247);
        }
    }
}

// The texture is built once for the whole suite and shared through a static pointer. Tests must
// leave it unchanged, or the outcome of later ones would depend on their order.
class DiscTextureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The braces zero the array, so a pixel that no ring plots reads as 0.
        texture_ = new std::array<std::uint8_t, DiscTextureBytes>{};
        buildDiscTexture(DiscTexture{*texture_});
    }
    static void TearDownTestSuite() {
        delete texture_;
        texture_ = nullptr;
    }
    static int at(int column, int row) { return (*texture_)[static_cast<std::size_t>(320 * row + column)]; }

    static std::array<std::uint8_t, DiscTextureBytes>* texture_;
};

std::array<std::uint8_t, DiscTextureBytes>* DiscTextureTest::texture_ = nullptr;

TEST_F(DiscTextureTest, RowOneHundredFallsByTwoPerColumn) {
    EXPECT_EQ(at(160, 100), 254);
    // The centre and its neighbour at k = 1 both hold 254, because ring 1 plots both. From there
    // the row falls to 58 at k = 99, column 259.
    for (int k = 1; k <= 99; ++k) {
        EXPECT_EQ(at(160 + k, 100), 256 - 2 * k) << "column " << 160 + k;
    }
    for (int column = 260; column < 320; ++column) {
        EXPECT_EQ(at(column, 100), 0) << "column " << column;
    }
}

TEST_F(DiscTextureTest, RimAtColumnSixtyOneAndRowOne) {
    for (int row = 0; row < 200; ++row) {
        // Column 61 is 160 − 99, so only ring 99 reaches it, with 256 − 198 = 58. The ring runs
        // flat there for 21 pixels, ten to each side of row 100.
        EXPECT_EQ(at(61, row), row >= 90 && row <= 110 ? 58 : 0) << "row " << row;
    }
    for (int column = 0; column < 320; ++column) {
        EXPECT_EQ(at(column, 1), column >= 150 && column <= 170 ? 58 : 0) << "column " << column;
    }
}

TEST_F(DiscTextureTest, MiddleNineByNine) {
    // Where rings overlap, the larger one's value stands. The pixel one column and two rows from
    // the centre lies on ring 2 (252) and on ring 3 (250), and the table has 250.
    constexpr int Middle[9][9] = {
        {244, 244, 246, 248, 248, 248, 246, 244, 244}, {244, 246, 248, 250, 250, 250, 248, 246, 244},
        {246, 248, 248, 250, 252, 250, 248, 248, 246}, {248, 250, 250, 252, 254, 252, 250, 250, 248},
        {248, 250, 252, 254, 254, 254, 252, 250, 248}, {248, 250, 250, 252, 254, 252, 250, 250, 248},
        {246, 248, 248, 250, 252, 250, 248, 248, 246}, {244, 246, 248, 250, 250, 250, 248, 246, 244},
        {244, 244, 246, 248, 248, 248, 246, 244, 244},
    };
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 9; ++column) {
            EXPECT_EQ(at(156 + column, 96 + row), Middle[row][column])
                << "column " << 156 + column << " row " << 96 + row;
        }
    }
}

TEST_F(DiscTextureTest, ValueCounts) {
    int nonZero = 0;
    std::array<int, 256> count{};
    for (const std::uint8_t v : *texture_) {
        ++count[v];
        nonZero += v != 0 ? 1 : 0;
    }
    EXPECT_EQ(nonZero, 31117);
    EXPECT_EQ(count[0], 32883);
    // Ring 1 keeps its five pixels. Ring 2 keeps eight: four at distance 2 along the axes and four
    // on the diagonals.
    EXPECT_EQ(count[254], 5);
    EXPECT_EQ(count[252], 8);
    // Nothing overwrites ring 99. Its first and last visits give four pixels apiece and the 98
    // between give eight, so 4 + 4 + 784 = 792.
    EXPECT_EQ(count[58], 792);
    for (int v = 1; v < 256; ++v) {
        if (count[static_cast<std::size_t>(v)] != 0) {
            EXPECT_TRUE(v % 2 == 0 && v >= 58 && v <= 254) << "value " << v;
        }
    }
}

TEST_F(DiscTextureTest, SymmetricUnderTheEightSymmetriesOfTheSquare) {
    // Within rows 1..199 the disc's square of columns 61..259 fits; mirror about (160, 100).
    for (int dy = -99; dy <= 99; ++dy) {
        for (int dx = -99; dx <= 99; ++dx) {
            // The two axis mirrors and a diagonal one generate all eight symmetries; the last
            // check adds the other diagonal. Swapping dx and dy stays in bounds because both run
            // over −99 to 99.
            const int v = at(160 + dx, 100 + dy);
            ASSERT_EQ(at(160 - dx, 100 + dy), v) << dx << "," << dy;
            ASSERT_EQ(at(160 + dx, 100 - dy), v) << dx << "," << dy;
            ASSERT_EQ(at(160 + dy, 100 + dx), v) << dx << "," << dy;
            ASSERT_EQ(at(160 - dy, 100 - dx), v) << dx << "," << dy;
        }
    }
}

TEST_F(DiscTextureTest, RowsAndColumnsOutsideTheDiscStayZero) {
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 320; ++column) {
            // Row 0 is the one empty row, since the disc spans rows 1 to 199.
            if (row == 0 || column <= 60 || column >= 260) {
                ASSERT_EQ(at(column, row), 0) << "column " << column << " row " << row;
            }
        }
    }
}

TEST_F(DiscTextureTest, RingsFollowTheDistanceFromTheCentre) {
    // r = (256 − value) / 2 is the largest ring that plots a pixel; compare it with the distance.
    int rounded = 0;
    int oneMore = 0;
    int oneLess = 0;
    double farthest = 0;
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 320; ++column) {
            const double distance = std::hypot(column - 160, row - 100);
            const int v = at(column, row);
            // An untouched pixel is acceptable outside the rim; one nearer than 99.2 would be a
            // hole between rings.
            if (v == 0) {
                EXPECT_GE(distance, 99.2) << "hole at column " << column << " row " << row;
                continue;
            }
            farthest = std::max(farthest, distance);
            // This inverts 256 − 2r. The centre holds 254, so r is 1 at distance 0 and counts
            // under oneMore.
            const int r = (256 - v) / 2;
            const long nearest = std::lround(distance);
            rounded += r == nearest ? 1 : 0;
            oneMore += r == nearest + 1 ? 1 : 0;
            oneLess += r == nearest - 1 ? 1 : 0;
        }
    }
    // The three counts add up to 31117, the number of nonzero pixels, so no pixel's ring is more
    // than one away from its rounded distance.
    EXPECT_EQ(rounded, 21916);
    EXPECT_EQ(oneMore, 9185);
    EXPECT_EQ(oneLess, 16);
    EXPECT_NEAR(farthest, 99.54, 0.005);
}

}  // namespace
}  // namespace glasspane
