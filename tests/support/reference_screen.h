// The screen of a pass written the plain way, straight from the rules, for the system's fast forms
// to be held against: each light's window cut from the texture around its projected point (its
// last byte 0), each pixel's channel the window byte that its map entry names, and each pixel's
// levels on its red/blue line and its green line.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lights/light_path.h"
#include "shapes/buffers.h"

namespace glasspane::testing {

using Screen = std::array<std::array<std::uint8_t, PlanePictureBytes>, 4>;
using Windows = std::array<std::vector<std::uint8_t>, 3>;  // of lights 0, 1, 2

// Window (i, j) of a light is texture (column sx + 80 + i, row sy + 50 + j); byte 15999 is 0.
inline Windows referenceWindows(ConstDiscTexture texture, const Lights& lights) {
    Windows windows;
    for (int l = 0; l < 3; ++l) {
        ScreenOffset o;
        projectPoints(static_cast<std::uint8_t>(lights[l].a), static_cast<std::uint8_t>(lights[l].b),
                      static_cast<std::uint8_t>(lights[l].c), std::span<const Point3>{&LightPoint, 1},
                      std::span<ScreenOffset>{&o, 1});
        windows[l].resize(LightWindowBytes);
        for (int k = 0; k < 16000; ++k) {
            windows[l][k] = k == 15999 ? 0 : texture[320 * (o.sy + 50 + k / 160) + o.sx + 80 + k % 160];
        }
    }
    return windows;
}

// Light 0 lights red, light 1 green, light 2 blue; pixel (x, row) is map entry 320 × row + x.
inline Screen referenceScreen(const Windows& windows, ConstRefractionMap map) {
    Screen screen{};
    for (int p = 0; p < 64000; ++p) {
        const int red = windows[0][map[p]], green = windows[1][map[p]], blue = windows[2][map[p]];
        const int redLevel = red / 16 == 15 ? 14 : red / 16;
        const int x = p % 320, row = p / 320;
        screen[x % 4][160 * row + x / 4] = static_cast<std::uint8_t>(16 * redLevel + blue / 16);
        screen[x % 4][160 * row + 80 + x / 4] = static_cast<std::uint8_t>(0xF0 + green / 16);
    }
    return screen;
}

inline Screen referenceScreen(ConstDiscTexture texture, ConstRefractionMap map, const Lights& lights) {
    return referenceScreen(referenceWindows(texture, lights), map);
}

// The first 32000 bytes of each of four 64 KiB planes.
template <typename Planes>
Screen shownScreen(const Planes& planes) {
    Screen screen;
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 32000; ++i) screen[p][i] = planes[p][i];
    }
    return screen;
}

}  // namespace glasspane::testing
