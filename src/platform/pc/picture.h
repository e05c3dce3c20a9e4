// What the screen shows: the picture a scan-out produces and a front-end shows, as palette indices
// with the DAC's colours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace glasspane::pc {

struct Rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

struct Picture {
    std::uint16_t width = 0;             // pixels a scan line (320 in the system's mode)
    std::uint16_t height = 0;            // scan lines (400 in mode 13h and in the system's mode)
    std::vector<std::uint8_t> indices;   // width × height palette indices, row-major, top line first
    std::array<Rgb8, 256> palette{};     // the DAC's colours, 6-bit v stored as (v << 2) | (v >> 4)
    bool textMode = false;               // mode 03h: no picture; the console holds what it shows
};

// The picture as 32-bit pixels, each four bytes in memory order red, green, blue and FFh: the
// format that a canvas's ImageData and an RGBA32 streaming texture take as they are.
struct RgbaPicture {
    std::uint16_t width = 0;              // as in Picture
    std::uint16_t height = 0;
    std::vector<std::uint32_t> pixels;    // width × height, row-major, top line first
    bool textMode = false;
};

}  // namespace glasspane::pc
