#include "pictures/look.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace glasspane::host {

namespace {

// Each index through the palette: width × height.
void renderLines(const pc::Picture& picture, RgbImage& image) {
    const std::size_t count = std::size_t{picture.width} * picture.height;
    image.width = picture.width;
    image.height = picture.height;
    image.rgb.resize(count * 3);
    if (count == 0) return;
    std::uint8_t* out = image.rgb.data();
    const std::uint8_t* index = picture.indices.data();
    // Each colour as four bytes, red first, so that a pixel is one load and one store of four
    // bytes, the fourth written over by the next pixel; the last pixel takes its three alone.
    std::array<std::uint8_t[4], 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        colours[i][0] = picture.palette[i].r;
        colours[i][1] = picture.palette[i].g;
        colours[i][2] = picture.palette[i].b;
    }
    for (std::size_t i = 0; i + 1 < count; ++i, out += 3) std::memcpy(out, colours[index[i]], 4);
    std::memcpy(out, colours[index[count - 1]], 3);
}

// Width × height / 2: line pair (2y, 2y + 1) summed channel by channel, saturating at 255 (the
// red/blue line brings red and blue, the green line green). An odd last line has no partner and
// is dropped.
void renderBlend(const pc::Picture& picture, RgbImage& image) {
    const std::size_t width = picture.width;
    image.width = picture.width;
    image.height = static_cast<std::uint16_t>(picture.height / 2);
    image.rgb.resize(width * image.height * 3);
    std::uint8_t* out = image.rgb.data();
    const auto sum = [](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::min(unsigned{a} + b, 255u));
    };
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t* upper = picture.indices.data() + 2 * y * width;
        const std::uint8_t* lower = upper + width;
        for (std::size_t x = 0; x < width; ++x) {
            const pc::Rgb8& a = picture.palette[upper[x]];
            const pc::Rgb8& b = picture.palette[lower[x]];
            *out++ = sum(a.r, b.r);
            *out++ = sum(a.g, b.g);
            *out++ = sum(a.b, b.b);
        }
    }
}

// A pixel of the 4:3 screen is 4 / 320 wide and 3 / (400 / lines per line) tall.
constexpr std::array<Look, 2> Looks{{
    {"lines",
     "the screen as the mode shows it: 320 x 400, a red/blue line over a green line for every "
     "row of the picture",
     "The screen: 320 x 400, a red/blue line over a green line for every row", 1, 5, 3, true,
     renderLines},
    {"blend", "what the eye saw on a CRT: each line pair summed into one, 320 x 200",
     "The screen in the blend look: each line pair summed, as the eye saw it", 2, 5, 6, false,
     renderBlend},
}};

}  // namespace

std::span<const Look> looks() { return Looks; }

const Look& defaultLook() { return Looks.front(); }

const Look* findLook(std::string_view name) {
    for (const Look& look : Looks) {
        if (look.name == name) return &look;
    }
    return nullptr;
}

const Look& nextLook(const Look& look) {
    const auto at = static_cast<std::size_t>(&look - Looks.data());
    return Looks[(at + 1) % Looks.size()];
}

void toArgb32(const RgbImage& image, std::vector<std::uint32_t>& pixels) {
    pixels.resize(std::size_t{image.width} * image.height);
    const std::uint8_t* p = image.rgb.data();
    for (std::uint32_t& pixel : pixels) {
        pixel = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        p += 3;
    }
}

}  // namespace glasspane::host
