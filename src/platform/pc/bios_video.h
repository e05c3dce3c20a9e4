// The BIOS's set-video-mode service (int 10h function 00h) for the two modes the system uses:
// 13h (320 × 200, 256 colours, chained) and 03h (80 × 25 colour text). Each loads the mode's
// standard register state and clears display memory, unless bit 7 of the mode asks to keep it.
// The DAC's colours are left as they are; other modes are ignored, and the call says whether the
// mode was one it sets.
#pragma once

#include <cstdint>

#include "platform/pc/vga.h"

namespace glasspane::pc {

bool setBiosVideoMode(Vga& vga, std::uint8_t mode);

}  // namespace glasspane::pc
