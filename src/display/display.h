// The display: the 320 × 400 planar mode with its fixed palette, and the picture shown as pairs
// of screen lines, a red/blue line over a green line: a colour frame, or (each pass) the lights'
// windows drawn through the refraction map straight into the planes' lines.
#pragma once

#include <cstdint>

#include "shapes/buffers.h"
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

// The 16-bit write to the sequencer port after which video memory writes reach plane 0..3 alone:
// the map mask (index 02h) with the plane's bit.
constexpr std::uint16_t mapMaskWrite(std::uint8_t plane) {
    return static_cast<std::uint16_t>(0x02 | ((1u << plane) << 8));
}

// Mode 13h, the four register writes that make it 320 × 400 planar, the palette, a black screen.
void setDisplayMode(Platform& platform);

// Writes the whole frame plane by plane, then reads port 60h once. True when it read Esc's press
// code: the caller then ends the system.
bool presentFrame(Platform& platform, ConstColorFrame frame);

// The line-pair window of the three lights' windows: entry k holds the red/blue entry of
// (red[k], blue[k]) in its low byte and the green entry of green[k] in its high byte.
void buildLinePairWindow(ConstLightWindow red, ConstLightWindow green, ConstLightWindow blue,
                         LinePairWindow linePairs);
// The same through two 256-entry tables, the form for a processor without a vector unit.
void buildLinePairWindowPlain(ConstLightWindow red, ConstLightWindow green, ConstLightWindow blue,
                              LinePairWindow linePairs);

// The four planes' lines of the frame that the three lights would render through the map: plane
// x mod 4 of pixel (x, row) gets line-pair entry map[320 × row + x], its low byte at 160 × row +
// x div 4 and its high byte 80 bytes further on.
// Where the build has a vector unit it may do so sixteen bytes of a line at a time; the plain form
// is the same without one.
void drawPlanePictures(ConstLinePairWindow linePairs, ConstRefractionMap map, PlanePictures planes);
void drawPlanePicturesPlain(ConstLinePairWindow linePairs, ConstRefractionMap map, PlanePictures planes);

// presentFrame of the frame that the three lights would render through the map, without the frame:
// the planes' lines are drawn straight from the line-pair window into `planes` (scratch), each plane
// is written whole behind its map mask, then port 60h is read once. True on Esc.
bool presentThroughMap(Platform& platform, ConstLinePairWindow linePairs, ConstRefractionMap map,
                       PlanePictures planes);

}  // namespace glasspane
