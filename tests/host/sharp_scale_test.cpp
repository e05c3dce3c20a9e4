// Sharp scaling against its rule written plainly (nearest-neighbour up by the least whole factors
// that cover the target, then bilinear down, in floating point), on a table of sizes.
#include "host/sharp_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace glasspane::host {
namespace {

RgbImage pattern(std::uint16_t width, std::uint16_t height) {
    RgbImage image{width, height, {}};
    image.rgb.resize(std::size_t{width} * height * 3);
    std::uint32_t state = 12345;
    for (auto& v : image.rgb) {
        state = state * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

// The rule as stated, per axis: the output pixel's centre in upscaled pixels, its two
// neighbours there and their source pixels.
struct Sample {
    int first, second;
    double weight;
};

Sample reference(int x, int source, int target) {
    const int factor = (target + source - 1) / source;
    const int upscaled = source * factor;
    double u = (x + 0.5) * upscaled / target - 0.5;
    if (u < 0) u = 0;
    const int whole = static_cast<int>(std::floor(u));
    const int next = std::min(whole + 1, upscaled - 1);
    return {whole / factor, next / factor, u - whole};
}

struct SizeCase {
    std::uint16_t sw, sh, w, h;
};

const SizeCase Sizes[] = {
    {320, 400, 1600, 1200},  // whole factors, 5 × 3: nearest-neighbour alone
    {320, 200, 1600, 1200},  // 5 × 6
    {320, 400, 320, 400},    // unchanged
    {320, 400, 1280, 960},   // 4 across, 2.4 down
    {320, 200, 1280, 960},   // 4 across, 4.8 down
    {320, 400, 1440, 1080},  // 4.5 across, 2.7 down
    {320, 400, 1000, 750},   // neither axis whole
    {320, 400, 640, 480},    // 2 across, 1.2 down
    {320, 400, 200, 150},    // down on both axes
    {7, 5, 23, 11},
    {1, 1, 3, 2},
};

TEST(SharpScale, FollowsItsRuleOnEverySize) {
    for (const SizeCase& c : Sizes) {
        const RgbImage source = pattern(c.sw, c.sh);
        RgbImage out;
        scaleSharp(source, c.w, c.h, out);
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        ASSERT_EQ(out.rgb.size(), std::size_t{c.w} * c.h * 3);
        const bool whole = c.w % c.sw == 0 && c.h % c.sh == 0;
        int worst = 0;
        for (int y = 0; y < c.h; ++y) {
            const Sample row = reference(y, c.sh, c.h);
            for (int x = 0; x < c.w; ++x) {
                const Sample column = reference(x, c.sw, c.w);
                for (int k = 0; k < 3; ++k) {
                    const auto at = [&](int sx, int sy) {
                        return static_cast<double>(source.rgb[(static_cast<std::size_t>(sy) * c.sw + sx) * 3 + k]);
                    };
                    const double top = at(column.first, row.first) * (1 - column.weight) +
                                       at(column.second, row.first) * column.weight;
                    const double bottom = at(column.first, row.second) * (1 - column.weight) +
                                          at(column.second, row.second) * column.weight;
                    const double expected = top * (1 - row.weight) + bottom * row.weight;
                    const int got = out.rgb[(static_cast<std::size_t>(y) * c.w + x) * 3 + k];
                    worst = std::max(worst, static_cast<int>(std::abs(got - std::lround(expected))));
                    if (whole) {
                        ASSERT_EQ(got, at(x * c.sw / c.w, y * c.sh / c.h)) << x << ", " << y;
                    }
                }
            }
        }
        // Weights in 1/256: at most one level from the plain form.
        EXPECT_LE(worst, 1) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h;
    }
}

// The faster form into 32-bit pixels gives the plain form's bytes exactly.
TEST(SharpScale, ToArgb32IsThePlainFormsPixels) {
    for (const SizeCase& c : Sizes) {
        const RgbImage source = pattern(c.sw, c.sh);
        RgbImage plain;
        scaleSharp(source, c.w, c.h, plain);
        std::vector<std::uint32_t> expected;
        toArgb32(plain, expected);
        std::vector<std::uint32_t> got{1, 2, 3};  // storage of another size is reused
        scaleSharpToArgb32(source, c.w, c.h, got);
        EXPECT_EQ(got, expected) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace glasspane::host
