/*
 * Converts an indexed picture into true-colour pixels for display or for writing out. Both
 * converters look colours up in the picture's own palette and resize the caller's storage, so
 * passing the same object again avoids fresh allocations. They rely on indices holding width ×
 * height entries; an empty picture, as in text mode, gives an empty result.
 */
#include "platform/pc/look.h"

#include <algorithm>
#include <array>

namespace glasspane::pc {

// The match is exact and case-sensitive; any other name gives no value, leaving the choice of a
// default to the caller.
std::optional<Look> parseLook(std::string_view name) {
    if (name == "lines") return Look::Lines;
    if (name == "blend") return Look::Blend;
    return std::nullopt;
}

void renderLook(const Picture& picture, Look look, RgbImage& image) {
    const std::size_t width = picture.width;
    const std::uint8_t* indices = picture.indices.data();
    const auto& palette = picture.palette;
    if (look == Look::Lines) {
        image.width = picture.width;
        image.height = picture.height;
        image.rgb.resize(width * picture.height * 3);
        std::uint8_t* out = image.rgb.data();
        for (std::size_t i = 0; i < width * picture.height; ++i) {
            const Rgb8& c = palette[indices[i]];
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
        }
        return;
    }
    // Blend: an odd last line has no partner and is dropped.
    image.width = picture.width;
    // Integer division drops the odd line: 400 lines give 200, and so do 401.
    image.height = static_cast<std::uint16_t>(picture.height / 2);
    image.rgb.resize(width * image.height * 3);
    std::uint8_t* out = image.rgb.data();
    // The sum is formed in unsigned and clamped before narrowing; 200 + 100 would otherwise wrap
    // to 44 instead of stopping at 255.
    const auto sum = [](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::min(unsigned{a} + b, 255u));
    };
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t* upper = indices + 2 * y * width;
        const std::uint8_t* lower = upper + width;
        for (std::size_t x = 0; x < width; ++x) {
            const Rgb8& a = palette[upper[x]];
            const Rgb8& b = palette[lower[x]];
            *out++ = sum(a.r, b.r);
            *out++ = sum(a.g, b.g);
            *out++ = sum(a.b, b.b);
        }
    }
}

void toArgb32(const Picture& picture, std::vector<std::uint32_t>& pixels) {
    // Packing the 256 colours once leaves one table lookup for each pixel. The shifts act on
    // values, so 0xAARRGGBB holds whatever the host's byte order.
    std::array<std::uint32_t, 256> argb{};
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const Rgb8& c = picture.palette[i];
        argb[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    }
    const std::size_t count = std::size_t{picture.width} * picture.height;
    pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) pixels[i] = argb[picture.indices[i]];
}

}  // namespace glasspane::pc
