// The light disc: 99 concentric rings, 254 at the centre falling by 2 per unit of radius.
#pragma once

#include <cstdint>

#include "shapes/buffers.h"

namespace glasspane {

// One step of a ring: the running offsets and the decision value at the moment of plotting.
struct CircleStep {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t d = 0;
};

// Walks the radius + 1 steps of one octant of a ring, calling visit(CircleStep) before each move.
// Every step moves exactly one of x and y by one, so the mirrored arcs form a 4-connected ring.
template <typename Visit>
constexpr void walkCircle(std::int16_t radius, Visit&& visit) {
    // d wraps at 16 bits; its sign is read as "unsigned 40000 or more", which for the radii
    // drawn here (d within -361..247) is the same as d < 0.
    auto d = static_cast<std::uint16_t>(3u - 2u * static_cast<std::uint16_t>(radius));
    std::int16_t x = 0;
    std::int16_t y = radius;
    for (std::int16_t counter = radius; counter >= 0; counter = static_cast<std::int16_t>(counter - 1)) {
        visit(CircleStep{x, y, static_cast<std::int16_t>(d)});
        if (d >= 40000u) {
            d = static_cast<std::uint16_t>(d + 4u * static_cast<std::uint16_t>(x) + 4u);
            x = static_cast<std::int16_t>(x + 1);
        } else {
            d = static_cast<std::uint16_t>(d + 10u - 4u * static_cast<std::uint16_t>(y));
            y = static_cast<std::int16_t>(y - 1);
        }
    }
}

// Midpoint-style circle of `radius` (≥ 1) around (centreColumn, centreRow), eight mirrored arcs,
// in 16-bit arithmetic. No clipping: every point within `radius` of the centre must lie inside.
void drawCircle(std::uint8_t* target, std::uint16_t rowStride, std::int16_t centreColumn,
                std::int16_t centreRow, std::int16_t radius, std::uint8_t value);

// Draws the rings r = 1..99 with value 256 − 2r around column 160, row 100 into a zeroed texture.
void buildDiscTexture(DiscTexture texture);

}  // namespace glasspane
