/*
 * Puts a Vga into one of two fixed register states and, unless told otherwise, refills its display
 * planes. setBiosVideoMode strips bit 7 from the mode number, picks a table and hands it to load,
 * which replaces whole register files instead of going through the ports. An unknown mode returns
 * false before anything is touched.
 */
#include "platform/pc/bios_video.h"

#include <array>

namespace glasspane::pc {

namespace {

struct ModeState {
    std::uint8_t miscOutput;
    std::array<std::uint8_t, Sequencer::Registers::size> sequencer;
    std::array<std::uint8_t, CrtController::Registers::size> crtController;
    std::array<std::uint8_t, GraphicsController::Registers::size> graphicsController;
};

// 400 scan lines: 12h = 8Fh plus bit 8 from 07h gives 399, the last line. 09h = 41h shows each row
// twice, hence 200 rows.
constexpr ModeState Mode13h{
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
};

constexpr ModeState Mode03h{
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
};

void load(Vga& vga, const ModeState& state) {
    vga.miscOutput = state.miscOutput;
    vga.sequencer.load(state.sequencer);
    // This bypasses writeData, so a protect bit left set in 11h cannot block 00h..07h; both tables
    // set it again (8Eh).
    vga.crtController.load(state.crtController);
    vga.graphicsController.load(state.graphicsController);
    // A mask left by the previous mode would fold the new mode's indices together.
    vga.dac.writePixelMask(0xFF);
}

}  // namespace

bool setBiosVideoMode(Vga& vga, std::uint8_t mode) {
    const bool keepMemory = (mode & 0x80u) != 0;
    switch (mode & 0x7Fu) {
    case 0x13:
        load(vga, Mode13h);
        if (!keepMemory) {
            for (std::uint8_t p = 0; p < PlaneCount; ++p) vga.memory.fillPlane(p, 0);
        }
        break;
    case 0x03:
        load(vga, Mode03h);
        if (!keepMemory) {
            // Blank cells: a space (plane 0) in light grey on black (plane 1); the font in
            // plane 2 is not modelled.
            vga.memory.fillPlane(0, 0x20);
            vga.memory.fillPlane(1, 0x07);
        }
        break;
    default: return false;
    }
    return true;
}

}  // namespace glasspane::pc
