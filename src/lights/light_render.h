// Light windows and channels: each pass cuts each light's 160 × 100 window from the disc, and
// the display draws the three through the refraction map straight into the planes' lines.
// renderChannel and renderLight draw one window through the map into one channel of a colour
// frame instead: the form that holds the channels, which the stage view shows and the pass's
// picture is held to.
#pragma once

#include <cstdint>

#include "shapes/buffers.h"
#include "lights/light_path.h"

namespace glasspane {

// Copies the 160 × 100 texture rows around (centreRow, centreColumn) into the window, then clears
// the window's last byte. No clipping.
void cutLightWindow(ConstDiscTexture texture, LightWindow window, std::int16_t centreRow,
                    std::int16_t centreColumn);

// Byte 4p + channel of every ColorFrame pixel p from the window byte that map entry p names.
void renderChannel(ConstLightWindow window, ConstRefractionMap map, ColorFrame frame,
                   std::uint8_t channel);

// Projects the light and cuts its window from the texture: the first half of renderLight.
void cutWindowOf(const LightState& light, ConstDiscTexture texture, LightWindow window);

// Where the light's window starts: the texture offset of its cut's first byte (its top left).
std::uint32_t windowOrigin(const LightState& light);

// Projects the light, cuts its window from the texture and renders it into `channel` of the frame.
void renderLight(const LightState& light, std::uint8_t channel, ConstDiscTexture texture,
                 LightWindow window, ConstRefractionMap map, ColorFrame frame);

}  // namespace glasspane
