// The light disc: 99 concentric rings, 254 at the centre falling by 2 per unit of radius.
#pragma once

#include <cstdint>

#include "frame/memory_plan.h"

namespace glasspane {

// Midpoint-style circle of `radius` (≥ 1) around (centreColumn, centreRow), eight mirrored arcs,
// in 16-bit arithmetic. No clipping: every point within `radius` of the centre must lie inside.
void drawCircle(std::uint8_t* target, std::uint16_t rowStride, std::int16_t centreColumn,
                std::int16_t centreRow, std::int16_t radius, std::uint8_t value);

// Draws the rings r = 1..99 with value 256 − 2r around column 160, row 100 into a zeroed texture.
void buildDiscTexture(DiscTexture texture);

}  // namespace glasspane
