// The VGA card as a whole: its units behind their I/O ports, and the miscellaneous output
// register (3C2h; bit 0 puts the CRT controller at 3D4h/3D5h, clear at 3B4h/3B5h). The attribute
// controller is not modelled: the modes here all send 8-bit pixels to the DAC unchanged, and
// nothing the system does touches it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/crt_controller.h"
#include "platform/pc/dac.h"
#include "platform/pc/graphics_controller.h"
#include "platform/pc/sequencer.h"
#include "platform/pc/video_memory.h"

namespace glasspane::pc {

struct Vga {
    std::uint8_t miscOutput = 0;
    Sequencer sequencer;
    CrtController crtController;
    GraphicsController graphicsController;
    Dac dac;
    VideoMemory memory;

    // Each write returns whether it changed what the scan-out shows: a register or DAC value that
    // it reads, or a byte of display memory.
    bool outByte(std::uint16_t port, std::uint8_t value);
    std::uint8_t inByte(std::uint16_t port);
    // CPU writes into the window at segment A000h.
    bool writeMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes);
    bool textMode() const { return !graphicsController.graphicsMode(); }

    static bool handles(std::uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

private:
    std::uint16_t crtBase() const { return (miscOutput & 0x01u) != 0 ? 0x3D4 : 0x3B4; }
};

}  // namespace glasspane::pc
