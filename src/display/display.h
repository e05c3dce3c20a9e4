// The display: the 320 × 400 planar mode with its fixed palette, and the colour frame shown as
// pairs of screen lines, a red/blue line over a green line.
#pragma once

#include <cstdint>

#include "frame/memory_plan.h"
#include "platform/platform.h"

namespace glasspane {

// Palette entry of the red/blue line and of the green line for one pixel's channel bytes.
constexpr std::uint8_t redBlueEntry(std::uint8_t red, std::uint8_t blue) {
    const auto redLevel = static_cast<std::uint8_t>(red >= 0xF0 ? 14 : red >> 4);
    return static_cast<std::uint8_t>((redLevel << 4) | (blue >> 4));
}
constexpr std::uint8_t greenEntry(std::uint8_t green) {
    return static_cast<std::uint8_t>(0xF0 | (green >> 4));
}

// Mode 13h, the four register writes that make it 320 × 400 planar, the palette, a black screen.
void setDisplayMode(Platform& platform);

// Writes the whole frame plane by plane, then reads port 60h once. True when it read Esc's press
// code: the caller then ends the system.
bool presentFrame(Platform& platform, ConstColorFrame frame);

}  // namespace glasspane
