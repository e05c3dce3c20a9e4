// The pictures mp4 and webm are handed: BT.709 in the limited range, laid out plane by plane as
// the encoder takes them, each pixel's chroma its own unless the layout averages a 2 x 2 block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "yuv_picture.h"

namespace glasspane::record {
namespace {

struct Yuv {
    int y, u, v;
};

// The rule as written: Y' = Kr R + Kg G + Kb B, luma 16 + 219 Y', chroma 128 + 224 of the
// colour differences over their largest value, each rounded once.
Yuv formula(int r, int g, int b) {
    const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    const double luma = (kr * r + kg * g + kb * b) / 255;
    return {static_cast<int>(std::lround(16 + 219 * luma)),
            static_cast<int>(std::lround(128 + 224 * (b / 255.0 - luma) / (2 * (1 - kb)))),
            static_cast<int>(std::lround(128 + 224 * (r / 255.0 - luma) / (2 * (1 - kr))))};
}

host::RgbImage image(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& rgb) {
    host::RgbImage picture;
    picture.width = width;
    picture.height = height;
    picture.rgb = rgb;
    return picture;
}

Yuv onePixel(int r, int g, int b) {
    std::vector<std::uint8_t> out;
    toYuv(image(1, 1, {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)}), YuvLayout::FourFourFour, out);
    return {out[0], out[1], out[2]};
}

TEST(YuvPicture, NamedColoursTakeTheirValues) {
    const struct {
        int r, g, b;
        Yuv yuv;
    } cases[] = {
        {0, 0, 0, {16, 128, 128}},     {255, 255, 255, {235, 128, 128}}, {128, 128, 128, {126, 128, 128}},
        {255, 0, 0, {63, 102, 240}},   {0, 255, 0, {173, 42, 26}},       {0, 0, 255, {32, 240, 118}},
        {255, 255, 0, {219, 16, 138}}, {0, 255, 255, {188, 154, 16}},    {255, 0, 255, {78, 214, 230}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
        const Yuv got = onePixel(c.r, c.g, c.b);
        EXPECT_EQ(got.y, c.yuv.y);
        EXPECT_EQ(got.u, c.yuv.u);
        EXPECT_EQ(got.v, c.yuv.v);
    }
}

// Over a grid of the colour cube, the fixed-point form is the rule rounded, or its neighbour
// where the rule falls next to a half.
TEST(YuvPicture, EveryColourIsTheRuleRounded) {
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                const Yuv got = onePixel(r, g, b), want = formula(r, g, b);
                ASSERT_LE(std::abs(got.y - want.y), 1) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(got.u - want.u), 1) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(got.v - want.v), 1) << r << "," << g << "," << b;
            }
}

// A 2 x 2 picture of four colours in each layout: the sizes, and where each value goes.
TEST(YuvPicture, LayoutsPlaceEachPlane) {
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const host::RgbImage picture = image(2, 2, rgb);
    const Yuv red = onePixel(255, 0, 0), green = onePixel(0, 255, 0), blue = onePixel(0, 0, 255),
              white = onePixel(255, 255, 255);
    const Yuv each[] = {red, green, blue, white};
    std::vector<std::uint8_t> out;

    // Doubled: luma 4 x 4, each pixel a 2 x 2 block; chroma 2 x 2, each pixel's own.
    toYuv(picture, YuvLayout::DoubledFourTwoZero, out);
    EXPECT_EQ(yuvWidth(YuvLayout::DoubledFourTwoZero, 2), 4u);
    EXPECT_EQ(yuvHeight(YuvLayout::DoubledFourTwoZero, 2), 4u);
    ASSERT_EQ(out.size(), yuvBytes(YuvLayout::DoubledFourTwoZero, 2, 2));
    ASSERT_EQ(out.size(), 16u + 4u + 4u);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(out[row * 4 + column], each[(row / 2) * 2 + column / 2].y) << row << "," << column;
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[16 + p], each[p].u) << p;
        EXPECT_EQ(out[20 + p], each[p].v) << p;
    }

    // 4:4:4: every plane at the picture's size.
    toYuv(picture, YuvLayout::FourFourFour, out);
    ASSERT_EQ(out.size(), 12u);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[p], each[p].y) << p;
        EXPECT_EQ(out[4 + p], each[p].u) << p;
        EXPECT_EQ(out[8 + p], each[p].v) << p;
    }

    // 4:2:0 at the size: each pixel's luma, one chroma sample of the four colours' mean.
    toYuv(picture, YuvLayout::FourTwoZero, out);
    ASSERT_EQ(out.size(), 6u);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(out[p], each[p].y) << p;
    // The mean of red, green, blue and white is (127.5, 127.5, 127.5): grey, no chroma.
    EXPECT_EQ(out[4], 128);
    EXPECT_EQ(out[5], 128);

    // Of a block of two reds and two blacks, the chroma of half red (127.5, 0, 0).
    toYuv(image(2, 2, {255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0}), YuvLayout::FourTwoZero, out);
    const double halfRed = 127.5;
    const double luma = 0.2126 * halfRed / 255;
    EXPECT_EQ(out[4], std::lround(128 + 224 * (0 - luma) / (2 * (1 - 0.0722))));
    EXPECT_EQ(out[5], std::lround(128 + 224 * (halfRed / 255 - luma) / (2 * (1 - 0.2126))));
}

// A wide picture goes through the processor's vector form of each layout, a picture of one
// pixel or one 2 x 2 block through its plain steps: the two agree everywhere, at widths that
// leave a remainder after the vectors too.
TEST(YuvPicture, WidePicturesAgreeWithTheirPixelsOneByOne) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    for (const auto& [width, height] : {std::pair{130, 6}, {97, 5}, {1280, 4}}) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height);
        std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
        for (auto& value : rgb) value = next();
        const host::RgbImage picture = image(std::uint16_t(width), std::uint16_t(height), rgb);
        auto pixel = [&](int x, int y) { return onePixel(rgb[3 * (y * width + x)], rgb[3 * (y * width + x) + 1], rgb[3 * (y * width + x) + 2]); };
        const std::size_t pixels = std::size_t(width) * height;

        std::vector<std::uint8_t> out;
        toYuv(picture, YuvLayout::FourFourFour, out);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Yuv want = pixel(x, y);
                const std::size_t at = std::size_t(y) * width + x;
                ASSERT_EQ(out[at], want.y) << x << "," << y;
                ASSERT_EQ(out[pixels + at], want.u) << x << "," << y;
                ASSERT_EQ(out[2 * pixels + at], want.v) << x << "," << y;
            }

        toYuv(picture, YuvLayout::DoubledFourTwoZero, out);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Yuv want = pixel(x, y);
                for (int part = 0; part < 4; ++part)
                    ASSERT_EQ(out[std::size_t(2 * y + part / 2) * 2 * width + 2 * x + part % 2], want.y) << x << "," << y;
                ASSERT_EQ(out[4 * pixels + std::size_t(y) * width + x], want.u) << x << "," << y;
                ASSERT_EQ(out[5 * pixels + std::size_t(y) * width + x], want.v) << x << "," << y;
            }

        if (width % 2 != 0) continue;
        toYuv(picture, YuvLayout::FourTwoZero, out);
        std::vector<std::uint8_t> block;
        for (int y = 0; y + 1 < height; y += 2)
            for (int x = 0; x + 1 < width; x += 2) {
                std::vector<std::uint8_t> four;
                for (int row = y; row < y + 2; ++row)
                    four.insert(four.end(), rgb.begin() + 3 * (row * width + x), rgb.begin() + 3 * (row * width + x + 2));
                toYuv(image(2, 2, four), YuvLayout::FourTwoZero, block);
                for (int part = 0; part < 4; ++part)
                    ASSERT_EQ(out[std::size_t(y + part / 2) * width + x + part % 2], block[part]) << x << "," << y;
                const std::size_t chroma = std::size_t(y / 2) * (width / 2) + x / 2;
                ASSERT_EQ(out[pixels + chroma], block[4]) << x << "," << y;
                ASSERT_EQ(out[pixels + pixels / 4 + chroma], block[5]) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace glasspane::record
