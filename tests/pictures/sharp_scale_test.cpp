// Sharp scaling against its rule written plainly (nearest-neighbour up by the least whole factors
// that cover the target, then bilinear down): in floating point within a level, and in integers,
// weights in 1/256, byte for byte, on a table of sizes.
#include "pictures/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The rule done step by step, in integers, as the form the scaler is held to byte for byte: the
// picture made whole times larger on each axis (the least factors that cover the target), each
// source pixel a block; then each output pixel sampled at its centre in that picture, between
// the two nearest pixels on each axis (the last pixel where it lies past the middle of the last
// one), their weights in 1/256 rounded to the nearest, and the four products summed before the
// one rounding.
namespace plain {

constexpr std::uint32_t One = 256;

RgbImage upscaled(const RgbImage& source, std::uint32_t across, std::uint32_t down) {
    RgbImage big{static_cast<std::uint16_t>(source.width * across), static_cast<std::uint16_t>(source.height * down), {}};
    big.rgb.resize(std::size_t{big.width} * big.height * 3);
    for (std::size_t y = 0; y < big.height; ++y)
        for (std::size_t x = 0; x < big.width; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                big.rgb[(y * big.width + x) * 3 + c] = source.rgb[((y / down) * source.width + x / across) * 3 + c];
    return big;
}

// Where output pixel `x` of `target` samples an axis of `size` pixels: the pixel at or before
// its centre, the one after it, and the weight of the one after in 1/256 (0..256). The centre of
// output pixel x lies at (x + 1/2) × size / target pixels, that is between the pixels whose
// centres are at floor and ceiling of (x + 1/2) × size / target − 1/2, counted in halves here so
// that it stays whole: (2x + 1) × size − target over 2 × target.
struct Between {
    std::uint32_t before;
    std::uint32_t after;
    std::uint32_t weight;
};

Between sampleAt(std::uint32_t x, std::uint32_t size, std::uint32_t target) {
    const std::int64_t halves = std::int64_t{2 * x + 1} * size - target;
    const std::int64_t per = 2 * std::int64_t{target};
    if (halves <= 0) return {0, 0, 0};  // before the first pixel's centre: that pixel alone
    const auto before = static_cast<std::uint32_t>(halves / per);
    const auto weight = static_cast<std::uint32_t>((halves % per * One + per / 2) / per);
    return {before, std::min(before + 1, size - 1), weight};
}

RgbImage scaleSharp(const RgbImage& source, std::uint16_t width, std::uint16_t height) {
    const std::uint32_t across = (width + source.width - 1u) / source.width;
    const std::uint32_t down = (height + source.height - 1u) / source.height;
    const RgbImage big = upscaled(source, across, down);
    RgbImage out{width, height, {}};
    out.rgb.resize(std::size_t{width} * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        const Between row = sampleAt(y, big.height, height);
        for (std::uint32_t x = 0; x < width; ++x) {
            const Between column = sampleAt(x, big.width, width);
            for (std::uint32_t c = 0; c < 3; ++c) {
                const auto at = [&](std::uint32_t bx, std::uint32_t by) {
                    return std::uint32_t{big.rgb[(std::size_t{by} * big.width + bx) * 3 + c]};
                };
                const std::uint32_t value =
                    (at(column.before, row.before) * (One - column.weight) + at(column.after, row.before) * column.weight) *
                        (One - row.weight) +
                    (at(column.before, row.after) * (One - column.weight) + at(column.after, row.after) * column.weight) *
                        row.weight;
                out.rgb[(std::size_t{y} * width + x) * 3 + c] = static_cast<std::uint8_t>((value + One * One / 2) / (One * One));
            }
        }
    }
    return out;
}

}  // namespace plain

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
    {320, 200, 1440, 1080},  // 4.5 across, 5.4 down
    {320, 400, 1920, 1440},  // 6 across, 3.6 down
    {320, 400, 1280, 1024},  // 4 across, 2.56 down
    {320, 400, 1366, 1024},  // 4.27 across, 2.56 down
    {320, 400, 1000, 750},   // neither axis whole
    {320, 400, 640, 480},    // 2 across, 1.2 down
    {320, 400, 200, 150},    // down on both axes
    {320, 200, 17, 13},      // far down: most source lines skipped
    {7, 5, 23, 11},
    {5, 7, 4, 9},            // down across, up down
    {1, 1, 3, 2},
    {1, 3, 1, 1},
    {2, 1, 3, 1},            // a single row and a short run at the row's end
    {3, 2, 1, 2},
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

// Each of the scaling's forms that runs here, chosen in turn, and the one before after.
class EachScaleForm : public ::testing::Test {
protected:
    void TearDown() override { chooseScaleForm(before_); }

    template <class Check>
    void forEachForm(Check check) {
        for (const ScaleForm form : ScaleForms) {
            if (!chooseScaleForm(form)) continue;
            SCOPED_TRACE(scaleFormName(form));
            check();
        }
    }

private:
    ScaleForm before_ = scaleForm();
};

// The RGB form gives the plain form's bytes exactly, into storage of any size it had before, by
// its own runs and mixes and through the 32-bit form's pixels alike.
TEST_F(EachScaleForm, IsThePlainFormsBytes) {
    forEachForm([] {
        for (const SizeCase& c : Sizes) {
            const RgbImage source = pattern(c.sw, c.sh);
            const RgbImage expected = plain::scaleSharp(source, c.w, c.h);
            for (const std::size_t before : {std::size_t{0}, std::size_t{5}, expected.rgb.size() + 7}) {
                RgbImage got{1, 1, std::vector<std::uint8_t>(before, 0xA5)};
                scaleSharp(source, c.w, c.h, got);
                EXPECT_EQ(got.width, c.w);
                EXPECT_EQ(got.height, c.h);
                EXPECT_EQ(got.rgb, expected.rgb) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h << " over " << before;
            }
        }
    });
}

TEST_F(EachScaleForm, ToArgb32IsThePlainFormsPixels) {
    forEachForm([] {
        for (const SizeCase& c : Sizes) {
            const RgbImage source = pattern(c.sw, c.sh);
            std::vector<std::uint32_t> expected;
            toArgb32(plain::scaleSharp(source, c.w, c.h), expected);
            std::vector<std::uint32_t> got{1, 2, 3};  // storage of another size is reused
            scaleSharpToArgb32(source, c.w, c.h, got);
            EXPECT_EQ(got, expected) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h;
        }
    });
}

// From palette indices: the pixels of the RGB image the indices' colours make, at every size and
// pitch, what lies past the rows left as it was.
TEST_F(EachScaleForm, ToArgb32FromIndicesIsTheColoursImage) {
    forEachForm([] {
        for (const SizeCase& c : Sizes) {
            const RgbImage noise = pattern(c.sw, c.sh);
            std::vector<std::uint8_t> indices(std::size_t{c.sw} * c.sh);
            for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = noise.rgb[3 * i];
            pc::Dac::Pixels colours;
            RgbImage image{c.sw, c.sh, std::vector<std::uint8_t>(indices.size() * 3)};
            for (std::size_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x9E3779u & 0xFFFFFFu);
            for (std::size_t i = 0; i < indices.size(); ++i)
                for (int k = 0; k < 3; ++k) image.rgb[3 * i + k] = static_cast<std::uint8_t>(colours[indices[i]] >> (16 - 8 * k));
            const std::size_t pitch = std::size_t{c.w} + 2;
            std::vector<std::uint32_t> expected(pitch * c.h, 7), got(pitch * c.h, 7);
            scaleSharpToArgb32(image, c.w, c.h, expected.data(), pitch);
            // Through each form of the index lookup too.
            for (const pc::TranslationForm lookup : {pc::TranslationForm::Plain, pc::TranslationForm::Vbmi}) {
                const pc::TranslationForm before = pc::translationForm();
                if (!pc::chooseTranslationForm(lookup)) continue;
                const pc::PixelTable table(colours);
                pc::chooseTranslationForm(before);
                std::fill(got.begin(), got.end(), 7);
                scaleSharpToArgb32(IndexedImage{c.sw, c.sh, indices.data(), &table}, c.w, c.h, got.data(), pitch);
                EXPECT_EQ(got, expected) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h << " looked up "
                                         << pc::translationFormName(lookup);
            }
        }
    });
}

// Into rows of a longer pitch, such as a window's memory: each row's pixels where they belong,
// and what lies past the width and after the last row left as it was.
TEST_F(EachScaleForm, ToArgb32KeepsToItsRows) {
    forEachForm([] {
        constexpr std::uint32_t Untouched = 0x12345678;
        for (const SizeCase& c : Sizes) {
            const RgbImage source = pattern(c.sw, c.sh);
            std::vector<std::uint32_t> expected;
            toArgb32(plain::scaleSharp(source, c.w, c.h), expected);
            const std::size_t pitch = std::size_t{c.w} + 3;
            std::vector<std::uint32_t> memory(pitch * c.h + 5, Untouched);
            scaleSharpToArgb32(source, c.w, c.h, memory.data(), pitch);
            bool same = true;
            for (std::size_t i = 0; i < memory.size(); ++i) {
                const std::size_t y = i / pitch, x = i % pitch;
                const std::uint32_t want = y < c.h && x < c.w ? expected[y * c.w + x] : Untouched;
                if (memory[i] != want) {
                    same = false;
                    ADD_FAILURE() << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h << ": pixel " << x << ", " << y;
                    break;
                }
            }
            EXPECT_TRUE(same);
        }
    });
}

}  // namespace
}  // namespace glasspane::host
