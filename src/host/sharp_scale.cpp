#include "host/sharp_scale.h"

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

}  // namespace glasspane::host
