// The built-in page pictures: the embedded block is the committed file, and every picture is
// lettering the relief can use (blank last row and column, large, thick, centred, with margins).

#include "data/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace glasspane {
namespace {

constexpr int Width = 320;
constexpr int Height = 200;

TEST(BuiltInPages, AreTheCommittedFileEmbedded) {
    std::ifstream in(GLASSPANE_SOURCE_DIR "/src/data/pages.bin", std::ios::binary);
    ASSERT_TRUE(in) << "src/data/pages.bin is missing";
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const PagePictures pages = builtInPages();
    ASSERT_EQ(file.size(), 40000u);
    ASSERT_EQ(pages.size(), 40000u);
    EXPECT_TRUE(std::equal(pages.begin(), pages.end(), file.begin()))
        << "the embedded pictures are stale: rebuild";
}

TEST(BuiltInPages, AreFiveDifferentPictures) {
    const PagePictures pages = builtInPages();
    for (int a = 0; a < PageCount; ++a)
        for (int b = a + 1; b < PageCount; ++b)
            EXPECT_FALSE(std::equal(pages.begin() + a * PagePictureBytes,
                                    pages.begin() + (a + 1) * PagePictureBytes,
                                    pages.begin() + b * PagePictureBytes))
                << "pages " << a << " and " << b;
}

// One picture, read pixel by pixel the way the relief reads it: bit 7 is the leftmost pixel.
class PagePicture : public testing::TestWithParam<int> {
protected:
    bool set(int x, int y) const {
        const std::uint8_t byte =
            builtInPages()[static_cast<std::size_t>(GetParam()) * PagePictureBytes +
                           static_cast<std::size_t>(40 * y + x / 8)];
        return (byte >> (7 - x % 8)) & 1;
    }
    int setPixels() const {
        int n = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) n += set(x, y);
        return n;
    }
};

TEST_P(PagePicture, LastRowAndLastColumnAreBlank) {
    // The relief draws a pixel one row lower and one column further right: these would fall
    // outside the plane or wrap onto the next row.
    for (int x = 0; x < Width; ++x) EXPECT_FALSE(set(x, Height - 1)) << "row 199, column " << x;
    for (int y = 0; y < Height; ++y) EXPECT_FALSE(set(Width - 1, y)) << "column 319, row " << y;
}

TEST_P(PagePicture, HoldsLargeCentredLettering) {
    const int n = setPixels();
    EXPECT_GE(n, Width * Height * 2 / 100) << "too little lettering";
    EXPECT_LE(n, Width * Height / 2) << "more lettering than ground";

    int left = Width, right = -1, top = Height, bottom = -1;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (set(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    EXPECT_GE(bottom - top + 1, 40) << "lettering too small";
    EXPECT_GE(right - left + 1, 120) << "lettering too narrow";
    // Centred within a few pixels both ways (the ink box, not the font's boxes).
    EXPECT_NEAR(left + right, Width - 1, 6);
    EXPECT_NEAR(top + bottom, Height - 1, 6);
    // Clear of the glass's dark edges, where outer letters would look cut off.
    EXPECT_GE(left, 20);
    EXPECT_LE(right, Width - 1 - 20);
    EXPECT_GE(top, 12);
    EXPECT_LE(bottom, Height - 1 - 12);
}

TEST_P(PagePicture, StrokesAreTenPixelsOrMore) {
    // A pixel's stroke is as thick as the shorter of its horizontal and vertical runs of
    // lettering: a stroke at any slant is at least as long across both axes as it is thick, so
    // only a thinner stroke, or a letter's tip or corner, gives a short one.
    std::vector<int> across(Width * Height, 0), down(Width * Height, 0);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width;) {
            int end = x;
            while (end < Width && set(end, y)) ++end;
            for (int i = x; i < end; ++i) across[static_cast<std::size_t>(y * Width + i)] = end - x;
            x = end == x ? x + 1 : end;
        }
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height;) {
            int end = y;
            while (end < Height && set(x, end)) ++end;
            for (int i = y; i < end; ++i) down[static_cast<std::size_t>(i * Width + x)] = end - y;
            y = end == y ? y + 1 : end;
        }
    int lettering = 0, thin = 0;
    for (std::size_t i = 0; i < across.size(); ++i) {
        if (across[i] == 0) continue;
        ++lettering;
        thin += std::min(across[i], down[i]) < 10;
    }
    EXPECT_LE(thin * 100, lettering * 3) << thin << " of " << lettering << " lettering pixels";
}

TEST_P(PagePicture, StaysLegibleAfterTwoSmoothingPasses) {
    // The lettering at height 24 on flat ground, smoothed twice with the five-point average.
    std::vector<int> a(Width * Height), b(Width * Height, 0), c(Width * Height, 0);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            a[static_cast<std::size_t>(y * Width + x)] = set(x, y) ? 24 : 0;
    const auto smooth = [](std::vector<int>& d, const std::vector<int>& s) {
        for (int y = 1; y < Height - 1; ++y)
            for (int x = 1; x < Width - 1; ++x) {
                const auto i = static_cast<std::size_t>(y * Width + x);
                d[i] = (s[i] + s[i - 1] + s[i + 1] + s[i - Width] + s[i + Width]) / 5;
            }
    };
    smooth(b, a);
    smooth(c, b);

    int lettering = 0, fullHeight = 0, sunk = 0, raisedGround = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const int h = c[static_cast<std::size_t>(y * Width + x)];
            if (set(x, y)) {
                ++lettering;
                fullHeight += h == 24;
                sunk += h < 12;
            } else {
                raisedGround += h >= 12;
            }
        }
    // A pixel keeps the full height only with lettering two steps away on every side, so thin
    // strokes (under about 6 pixels) leave few of them.
    EXPECT_GE(fullHeight * 10, lettering * 3) << fullHeight << " of " << lettering;
    // Hairlines and lone pixels sink into the ground; narrow gaps fill up and letters merge.
    EXPECT_LE(sunk * 100, lettering) << sunk << " lettering pixels sink";
    EXPECT_LE(raisedGround * 100, lettering) << raisedGround << " ground pixels rise";
}

INSTANTIATE_TEST_SUITE_P(EveryPage, PagePicture, testing::Range(0, int{PageCount}));

}  // namespace
}  // namespace glasspane
