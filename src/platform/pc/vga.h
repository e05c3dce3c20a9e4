// The VGA card as a whole: its units behind their I/O ports, and the miscellaneous output
// register (3C2h; bit 0 puts the CRT controller at 3D4h/3D5h, clear at 3B4h/3B5h). A read of the
// input status register (3DAh or 3BAh) resets the attribute controller's flip-flop.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/attribute_controller.h"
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
    AttributeController attributeController;
    Dac dac;
    VideoMemory memory;

    void outByte(std::uint16_t port, std::uint8_t value);
    std::uint8_t inByte(std::uint16_t port);
    // CPU writes into the window at segment A000h.
    void writeMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes);
    bool textMode() const { return !graphicsController.graphicsMode(); }

    static bool handles(std::uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

private:
    std::uint16_t crtBase() const { return (miscOutput & 0x01u) != 0 ? 0x3D4 : 0x3B4; }
};

}  // namespace glasspane::pc
