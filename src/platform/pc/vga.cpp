/*
 * Routes port writes to the card's units and CPU memory runs to the planes, passing back whether
 * the picture may have changed. State set through the ports governs later calls: the miscellaneous
 * output moves the CRT controller's ports, and the sequencer's registers steer memory writes.
 */
#include "platform/pc/vga.h"

namespace glasspane::pc {

bool Vga::outByte(std::uint16_t port, std::uint8_t value) {
    // Tested ahead of the switch because the base depends on miscOutput; a write to the base not
    // selected falls through to the default.
    if (port == crtBase()) {
        crtController.writeIndex(value);
        return false;
    }
    if (port == crtBase() + 1) return crtController.writeData(value);
    switch (port) {
    case 0x3C2: miscOutput = value; return false;  // where the CRT controller answers, not what it shows
    case 0x3C4: sequencer.writeIndex(value); return false;
    case 0x3C5: sequencer.writeData(value); return false;  // CPU write routing alone
    case 0x3C6: return dac.writePixelMask(value);
    case 0x3C8: dac.writeWriteIndex(value); return false;
    case 0x3C9: return dac.writeData(value);
    case 0x3CE: graphicsController.writeIndex(value); return false;
    case 0x3CF: return graphicsController.writeData(value);
    default: return false;  // not decoded
    }
}

std::uint8_t Vga::inByte(std::uint16_t) {
    return 0xFF;  // nothing is read back
}

bool Vga::writeMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) {
    if (!graphicsController.decodesSegmentA000()) return false;
    return memory.write(offset, bytes, {.mapMask = sequencer.mapMask(), .chain4 = sequencer.chain4()});
}

}  // namespace glasspane::pc
