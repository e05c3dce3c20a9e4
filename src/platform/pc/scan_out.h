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

// The index picture and the palette. Where the CRT controller shows the system's 320 × 400 mode
// from address 0 with every index as it is, the indices come straight from the four planes (the
// vector form where the build has SSE2); every other state goes through the general walk.
void scanOutPicture(const Vga& vga, Picture& picture);
// The walks alone, for the tests: the general one for every state, and the system mode's (the
// vector form where there is one, and the plain one).
void scanOutIndicesGeneral(const Vga& vga, Picture& picture);
void scanOutSystemIndices(const Vga& vga, Picture& picture);
void scanOutSystemIndicesPlain(const Vga& vga, Picture& picture);
// Whether the registers show the system's mode as above.
bool showsSystemMode(const Vga& vga);

// Whether the registers show the system's own picture: the 320 × 400 planar mode from address 0,
// a line per row of 80 addresses, every index as it is, and the DAC holding the red/blue grid in
// entries 0..239 (red 4 × (i div 16), blue 4 × (i mod 16)) and the green ramp in 240..255.
bool showsSystemPicture(const Vga& vga);

// The picture as RGBA pixels, reusing the storage of `picture`. When showsSystemPicture, straight
// from the planes (the vector form where the build has SSE2); otherwise through scanOutPicture
// and the palette, for every state of the card.
void scanOutRgba(const Vga& vga, RgbaPicture& picture);
// The two paths alone, for the tests to hold against each other.
void scanOutRgbaGeneral(const Vga& vga, RgbaPicture& picture);
void scanOutSystemPicturePlain(const Vga& vga, RgbaPicture& picture);

}  // namespace glasspane::pc
