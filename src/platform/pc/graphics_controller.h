// The graphics controller (index 3CEh, data 3CFh), registers 00h..08h, kept as far as the mode
// sets need them: 05h graphics mode (bit 6 the 256-colour shift), 06h miscellaneous (bit 0 set
// for graphics, clear for text; bits 2..3 the memory window: 0 A0000h..BFFFFh, 1 A0000h..AFFFFh,
// 2 B0000h, 3 B8000h). CPU writes pass in write mode 0 unchanged: the set/reset, rotate, logic
// and bit mask registers are stored but not applied, since nothing here programs them.
#pragma once

#include <cstdint>

#include "platform/pc/register_file.h"

namespace glasspane::pc {

class GraphicsController {
public:
    using Registers = RegisterFile<9, 0x0F>;

    void writeIndex(std::uint8_t index) { registers_.selectIndex(index); }
    // Returns whether the write switched between graphics and text, all the scan-out reads here.
    bool writeData(std::uint8_t value) {
        const bool graphics = graphicsMode();
        registers_.write(registers_.selectedIndex(), value);
        return graphicsMode() != graphics;
    }
    void load(std::span<const std::uint8_t, Registers::size> values) { registers_.load(values); }

    std::uint8_t reg(std::uint8_t index) const { return registers_[index]; }
    bool graphicsMode() const { return (registers_[Miscellaneous] & 0x01u) != 0; }
    // Whether the CPU's window at segment A000h reaches display memory at all.
    bool decodesSegmentA000() const { return ((registers_[Miscellaneous] >> 2) & 0x03u) < 2; }

    static constexpr std::uint8_t Miscellaneous = 0x06;

private:
    Registers registers_;
};

}  // namespace glasspane::pc
