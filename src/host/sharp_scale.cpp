#include "host/sharp_scale.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace glasspane::host {

namespace {

// Weights are in 1/256.
constexpr std::uint32_t One = 256;

// Where one output position samples the source along an axis: two source positions and the
// weight of the second. The upscaled axis has `source × factor` positions (factor the least
// whole number that covers `target`), sampled at the target's pixel centres and filtered
// linearly; upscaled position u is source position u / factor.
struct Tap {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t weight;  // of `second`, 0..256
};

std::vector<Tap> taps(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t factor = (target + source - 1) / source;
    const std::uint64_t upscaled = std::uint64_t{source} * factor;
    std::vector<Tap> result(target);
    for (std::uint32_t x = 0; x < target; ++x) {
        // The centre of output pixel x in upscaled pixels, less half a pixel: a sample between
        // upscaled pixels floor(u) and floor(u) + 1, as (2x + 1) × upscaled / (2 × target) − 1/2.
        const std::int64_t numerator = static_cast<std::int64_t>((2 * std::uint64_t{x} + 1) * upscaled) -
                                       static_cast<std::int64_t>(target);
        const std::int64_t denominator = 2 * static_cast<std::int64_t>(target);
        std::uint64_t whole = 0;
        std::uint32_t weight = 0;
        if (numerator > 0) {
            whole = static_cast<std::uint64_t>(numerator / denominator);
            weight = static_cast<std::uint32_t>(
                (static_cast<std::uint64_t>(numerator % denominator) * One + static_cast<std::uint64_t>(denominator) / 2) /
                static_cast<std::uint64_t>(denominator));
        }
        std::uint64_t next = whole + 1 < upscaled ? whole + 1 : whole;
        if (weight == One) {  // rounded up to the next pixel
            whole = next;
            next = whole + 1 < upscaled ? whole + 1 : whole;
            weight = 0;
        }
        result[x] = {static_cast<std::uint32_t>(whole / factor), static_cast<std::uint32_t>(next / factor), weight};
    }
    return result;
}

}  // namespace

void scaleSharp(const RgbImage& source, std::uint16_t width, std::uint16_t height, RgbImage& out) {
    const std::vector<Tap> across = taps(source.width, width);
    const std::vector<Tap> down = taps(source.height, height);
    out.width = width;
    out.height = height;
    out.rgb.resize(std::size_t{width} * height * 3);
    const std::size_t stride = std::size_t{source.width} * 3;
    std::uint8_t* to = out.rgb.data();
    for (const Tap& row : down) {
        const std::uint8_t* upper = source.rgb.data() + row.first * stride;
        const std::uint8_t* lower = source.rgb.data() + row.second * stride;
        for (const Tap& column : across) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                const auto at = [&](const std::uint8_t* line, std::uint32_t x) {
                    return std::uint32_t{line[x * 3 + c]};
                };
                const std::uint32_t top =
                    at(upper, column.first) * (One - column.weight) + at(upper, column.second) * column.weight;
                const std::uint32_t bottom =
                    at(lower, column.first) * (One - column.weight) + at(lower, column.second) * column.weight;
                const std::uint32_t value = top * (One - row.weight) + bottom * row.weight;
                *to++ = static_cast<std::uint8_t>((value + One * One / 2) / (One * One));
            }
        }
    }
}

void scaleSharpToArgb32(const RgbImage& source, std::uint16_t width, std::uint16_t height,
                        std::vector<std::uint32_t>& out) {
    out.resize(std::size_t{width} * height);
    scaleSharpToArgb32(source, width, height, out.data(), width);
}

void scaleSharpToArgb32(const RgbImage& source, std::uint16_t width, std::uint16_t height,
                        std::uint32_t* out, std::size_t pitch) {
    const std::vector<Tap> across = taps(source.width, width);
    const std::vector<Tap> down = taps(source.height, height);
    // The filter is linear before its one rounding, so an output row is its two source lines
    // blended down first (at the source's width, each value at most 255 × 256) and then across.
    const std::size_t sourceValues = std::size_t{source.width} * 3;
    std::vector<std::uint16_t> blended(sourceValues);
    std::vector<std::uint32_t> whole(source.width);  // a column that takes one source column
    const auto rounded = [](std::uint32_t value) { return (value + One / 2) / One; };
    const std::size_t wholeAcross = width % source.width == 0 ? width / source.width : 0;
    for (std::size_t y = 0; y < down.size(); ++y) {
        const Tap& row = down[y];
        std::uint32_t* to = out + y * pitch;
        if (y > 0 && row.first == down[y - 1].first && row.second == down[y - 1].second &&
            row.weight == down[y - 1].weight) {
            std::memcpy(to, to - pitch, std::size_t{width} * 4);
            continue;
        }
        const std::uint8_t* upper = source.rgb.data() + row.first * sourceValues;
        const std::uint8_t* lower = source.rgb.data() + row.second * sourceValues;
        for (std::size_t i = 0; i < sourceValues; ++i)
            blended[i] = static_cast<std::uint16_t>(upper[i] * (One - row.weight) + lower[i] * row.weight);
        for (std::size_t x = 0; x < source.width; ++x)
            whole[x] = 0xFF000000u | rounded(blended[3 * x]) << 16 | rounded(blended[3 * x + 1]) << 8 |
                       rounded(blended[3 * x + 2]);
        if (wholeAcross != 0) {  // every source column becomes that many whole ones
            for (std::size_t x = 0; x < source.width; ++x) to = std::fill_n(to, wholeAcross, whole[x]);
            continue;
        }
        for (const Tap& column : across) {
            if (column.weight == 0) {
                *to++ = whole[column.first];
                continue;
            }
            const std::uint16_t* a = &blended[3 * column.first];
            const std::uint16_t* b = &blended[3 * column.second];
            const auto channel = [&](int c) {
                return (a[c] * (One - column.weight) + b[c] * column.weight + One * One / 2) / (One * One);
            };
            *to++ = 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
        }
    }
}

}  // namespace glasspane::host
