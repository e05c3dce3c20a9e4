// The scan-out: the picture that the card sends to the screen, derived from the registers and
// display memory as the CRT controller walks them. Each scan line shows one row of memory; a row
// is repeated for the maximum scan line's count and then advances by the offset. Each character
// clock fetches one address from all four planes: four 8-bit pixels, plane order 0..3, as in every
// graphics mode here (13h and the system's 320 × 400 mode).
#pragma once

#include <cstdint>

#include "platform/pc/picture.h"
#include "platform/pc/vga.h"

namespace glasspane::pc {

// A 6-bit DAC component as 8 bits, the top bits repeated below so that 63 gives 255.
constexpr std::uint8_t expandDacComponent(std::uint8_t value) {
    const unsigned v = value & 0x3Fu;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The plane offset of CRT controller address `counter` on row-scan line `rowScan`.
std::uint16_t scanAddress(const CrtController& crtController, std::uint16_t counter,
                          std::uint16_t rowScan);

void scanOutPicture(const Vga& vga, Picture& picture);

}  // namespace glasspane::pc
