// The two looks of the screen that front-ends show or write: `lines`, the 320 × 400 screen as the
// mode shows it, and `blend`, what the eye saw on a CRT, each line pair summed into one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/pc/emulated_pc.h"

namespace glasspane::pc {

enum class Look : std::uint8_t { Lines, Blend };

std::optional<Look> parseLook(std::string_view name);  // "lines" or "blend"

struct RgbImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> rgb;  // width × height × 3 bytes, row-major
};

// Lines: width × height, each index through the palette. Blend: width × height / 2, line pair
// (2y, 2y + 1) summed channel by channel, saturating at 255 (the red/blue line brings red and
// blue, the green line green). Reuses image's storage.
void renderLook(const Picture& picture, Look look, RgbImage& image);

// The picture as 32-bit pixels 0xAARRGGBB (alpha FF), width × height.
void toArgb32(const Picture& picture, std::vector<std::uint32_t>& pixels);

}  // namespace glasspane::pc
