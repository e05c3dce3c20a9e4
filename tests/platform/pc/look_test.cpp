// The two looks of the picture and its 32-bit form, shared by every front-end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/look.h"

namespace glasspane::pc {
namespace {

// A 3 × 4 picture: lines 0 and 2 red/blue, lines 1 and 3 green, as the system's mode shows it.
Picture smallPicture() {
    Picture picture;
    picture.width = 3;
    picture.height = 4;
    // Index 0 appears here but gets no colour below. The tests expect it to be black, so they also
    // rely on the palette of a new Picture starting at zero.
    picture.indices = {1, 2, 3,  4, 4, 5,  0, 2, 2,  5, 0, 4};
    picture.palette[1] = {200, 0, 100};
    picture.palette[2] = {60, 0, 250};
    picture.palette[3] = {0, 0, 0};
    picture.palette[4] = {0, 130, 0};
    picture.palette[5] = {100, 255, 10};
    return picture;
}

TEST(Look, ParsesItsTwoNames) {
    EXPECT_EQ(parseLook("lines"), Look::Lines);
    EXPECT_EQ(parseLook("blend"), Look::Blend);
    // Case counts: a capital first letter is refused, as is the empty text.
    EXPECT_EQ(parseLook("Lines"), std::nullopt);
    EXPECT_EQ(parseLook(""), std::nullopt);
}

TEST(Look, LinesShowEveryIndexThroughThePalette) {
    RgbImage image;
    renderLook(smallPicture(), Look::Lines, image);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 4);
    const std::vector<std::uint8_t> expected{
        200, 0, 100,  60, 0, 250,  0, 0, 0,
        0, 130, 0,    0, 130, 0,   100, 255, 10,
        0, 0, 0,      60, 0, 250,  60, 0, 250,
        100, 255, 10, 0, 0, 0,     0, 130, 0};
    EXPECT_EQ(image.rgb, expected);
}

TEST(Look, BlendSumsLinePairsSaturating) {
    RgbImage image;
    image.rgb.assign(1000, 7);  // storage is reused, not appended to
    renderLook(smallPicture(), Look::Blend, image);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    const std::vector<std::uint8_t> expected{
        200, 130, 100,  60, 130, 250,  100, 255, 10,
        100, 255, 10,   60, 0, 250,    60, 130, 250};
    EXPECT_EQ(image.rgb, expected);

    Picture bright = smallPicture();
    // Index 2 over index 5: red is 60 + 100 = 160 and green 0 + 255 just fits, so blue alone goes
    // over the limit.
    bright.indices = {2, 2, 2, 5, 5, 5, 0, 0, 0, 0, 0, 0};
    renderLook(bright, Look::Blend, image);
    EXPECT_EQ(image.rgb[0], 160);
    EXPECT_EQ(image.rgb[1], 255);
    EXPECT_EQ(image.rgb[2], 255);  // 250 + 10 saturates
}

TEST(Look, Argb32IsOpaqueRgb) {
    std::vector<std::uint32_t> pixels;
    toArgb32(smallPicture(), pixels);
    // All four lines of three pixels are kept; nothing is paired as in the blend.
    ASSERT_EQ(pixels.size(), 12u);
    // The top byte is the opaque FFh, then red, green and blue: 200, 0, 100 are C8h, 00h, 64h.
    EXPECT_EQ(pixels[0], 0xFFC80064u);
    EXPECT_EQ(pixels[2], 0xFF000000u);
    EXPECT_EQ(pixels[5], 0xFF64FF0Au);
}

}  // namespace
}  // namespace glasspane::pc
