#include "platform/pc/vga.h"

namespace glasspane::pc {

void Vga::outByte(std::uint16_t port, std::uint8_t value) {
    if (port == crtBase()) {
        crtController.writeIndex(value);
    } else if (port == crtBase() + 1) {
        crtController.writeData(value);
    } else {
        switch (port) {
        case 0x3C2: miscOutput = value; break;
        case 0x3C4: sequencer.writeIndex(value); break;
        case 0x3C5: sequencer.writeData(value); break;
        case 0x3C6: dac.writePixelMask(value); break;
        case 0x3C8: dac.writeWriteIndex(value); break;
        case 0x3C9: dac.writeData(value); break;
        case 0x3CE: graphicsController.writeIndex(value); break;
        case 0x3CF: graphicsController.writeData(value); break;
        default: break;  // not decoded
        }
    }
}

std::uint8_t Vga::inByte(std::uint16_t) {
    return 0xFF;  // nothing is read back
}

void Vga::writeMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) {
    if (!graphicsController.decodesSegmentA000()) return;
    memory.write(offset, bytes,
                 {.mapMask = sequencer.mapMask(), .chain4 = sequencer.chain4()});
}

}  // namespace glasspane::pc
