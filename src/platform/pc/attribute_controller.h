// The attribute controller (port 3C0h, index and data through one flip-flop that a read of 3DAh
// resets): 00h..0Fh the 16-colour palette, 10h mode control (bit 6: 8-bit pixels, one per two
// dots, so four pixels a character clock), 11h overscan, 12h colour plane enable, 13h horizontal
// panning, 14h colour select. The 256-colour scan-out sends its bytes to the DAC unchanged; the
// 16-colour one goes through the palette.
#pragma once

#include <cstdint>

#include "platform/pc/register_file.h"

namespace glasspane::pc {

class AttributeController {
public:
    using Registers = RegisterFile<0x15, 0x1F>;

    void write(std::uint8_t value) {
        if (!dataNext_) {
            registers_.selectIndex(value);
        } else {
            registers_.write(registers_.selectedIndex(), value);
        }
        dataNext_ = !dataNext_;
    }
    void resetFlipFlop() { dataNext_ = false; }
    void load(std::span<const std::uint8_t, Registers::size> values) { registers_.load(values); }

    std::uint8_t reg(std::uint8_t index) const { return registers_[index]; }
    bool eightBitPixels() const { return (registers_[0x10] & 0x40u) != 0; }

    // A 4-bit colour of the 16-colour modes to a DAC index.
    std::uint8_t colorIndex(std::uint8_t color) const {
        const std::uint8_t enabled = static_cast<std::uint8_t>(color & registers_[0x12] & 0x0Fu);
        return static_cast<std::uint8_t>((registers_[enabled] & 0x3Fu) |
                                         ((registers_[0x14] & 0x0Cu) << 4));
    }

private:
    Registers registers_;
    bool dataNext_ = false;
};

}  // namespace glasspane::pc
