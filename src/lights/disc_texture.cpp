/*
 * Fills a texture with nested rings: a ring walks one octant, and each step is mirrored into eight
 * unclipped pixel writes.
 */
#include "lights/disc_texture.h"

namespace glasspane {

void drawCircle(std::uint8_t* target, std::uint16_t rowStride, std::int16_t centreColumn,
                std::int16_t centreRow, std::int16_t radius, std::uint8_t value) {
    const auto plot = [&](int column, int row) {
        target[static_cast<std::int32_t>(rowStride) * row + column] = value;
    };
    walkCircle(radius, [&](CircleStep step) {
        const int cx = centreColumn;
        const int cy = centreRow;
        const int x = step.x;
        const int y = step.y;
        plot(cx + x, cy - y);
        plot(cx + y, cy - x);
        plot(cx + y, cy + x);
        plot(cx + x, cy + y);
        plot(cx - x, cy + y);
        plot(cx - y, cy + x);
        plot(cx - y, cy - x);
        plot(cx - x, cy - y);
    });
}

void buildDiscTexture(DiscTexture texture) {
    // Smaller rings first: a larger ring overwrites a smaller one where both plot a pixel.
    for (std::int16_t r = 1; r <= 99; ++r) {
        // The rings reach columns 61..259 and rows 1..199, with values from 254 down to 58. Radius
        // 1 steps through (0, 1) and then (0, 0), so it fills the centre pixel too.
        drawCircle(texture.data(), 320, 160, 100, r, static_cast<std::uint8_t>(256 - 2 * r));
    }
}

}  // namespace glasspane
