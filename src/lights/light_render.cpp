#include "lights/light_render.h"

#include <cstddef>
#include <cstring>

namespace glasspane {

namespace {

// The light path keeps the centre within columns 136..205 and rows 64..135, so the window
// always lies inside the texture and nothing is clipped.
std::uint32_t originAround(std::int16_t centreRow, std::int16_t centreColumn) {
    const auto top = static_cast<std::uint32_t>(centreRow - 50);
    const auto left = static_cast<std::uint32_t>(centreColumn - 80);
    return FrameWidth * top + left;
}

ScreenOffset projectLight(const LightState& light) {
    ScreenOffset offset;
    projectPoints(static_cast<std::uint8_t>(light.a), static_cast<std::uint8_t>(light.b),
                  static_cast<std::uint8_t>(light.c), std::span<const Point3>{&LightPoint, 1},
                  std::span<ScreenOffset>{&offset, 1});
    return offset;
}

}  // namespace

void cutLightWindow(ConstDiscTexture texture, LightWindow window, std::int16_t centreRow,
                    std::int16_t centreColumn) {
    const std::uint8_t* from = texture.data() + originAround(centreRow, centreColumn);
    std::uint8_t* to = window.data();
    for (std::size_t j = 0; j < WindowHeight; ++j) {
        // A row is 40 units of four bytes: one string move of 32-bit units where there is one.
        std::memcpy(to, from, WindowWidth);
        from += FrameWidth;
        to += WindowWidth;
    }
    // The map's border entries name the last byte; keeping it 0 keeps the frame's border black.
    window[LightWindowBytes - 1] = 0;
}

void renderChannel(ConstLightWindow window, ConstRefractionMap map, ColorFrame frame,
                   std::uint8_t channel) {
    // Four pixels a step: four map entries, 16 bytes of frame; no test and no branch per pixel.
    const std::uint8_t* light = window.data();
    const std::uint16_t* entry = map.data();
    for (std::size_t p = 0; p < RefractionMapEntries; p += 4) {
        std::uint8_t* pixel = frame.data() + 4 * p + channel;
        pixel[0] = light[entry[p]];
        pixel[4] = light[entry[p + 1]];
        pixel[8] = light[entry[p + 2]];
        pixel[12] = light[entry[p + 3]];
    }
}

void cutWindowOf(const LightState& light, ConstDiscTexture texture, LightWindow window) {
    const ScreenOffset offset = projectLight(light);
    const auto centreColumn = static_cast<std::int16_t>(offset.sx + 160);
    const auto centreRow = static_cast<std::int16_t>(offset.sy + 100);
    cutLightWindow(texture, window, centreRow, centreColumn);
}

std::uint32_t windowOrigin(const LightState& light) {
    const ScreenOffset offset = projectLight(light);
    return originAround(static_cast<std::int16_t>(offset.sy + 100), static_cast<std::int16_t>(offset.sx + 160));
}

void renderLight(const LightState& light, std::uint8_t channel, ConstDiscTexture texture,
                 LightWindow window, ConstRefractionMap map, ColorFrame frame) {
    cutWindowOf(light, texture, window);
    renderChannel(window, map, frame, channel);
}

}  // namespace glasspane
