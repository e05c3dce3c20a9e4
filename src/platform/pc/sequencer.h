// The sequencer (index 3C4h, data 3C5h): 00h reset, 01h clocking mode, 02h map mask (bit p enables
// plane p for CPU writes), 03h character map select, 04h memory mode (bit 1 extended memory,
// bit 3 chain-4). Odd/even addressing (bit 2 clear) belongs to the text mode, whose memory window
// is not at A000h: no write here meets it, and it is not modelled.
#pragma once

#include <cstdint>

#include "platform/pc/register_file.h"

namespace glasspane::pc {

class Sequencer {
public:
    using Registers = RegisterFile<5, 0x07>;

    void writeIndex(std::uint8_t index) { registers_.selectIndex(index); }
    void writeData(std::uint8_t value) { registers_.write(registers_.selectedIndex(), value); }
    void load(std::span<const std::uint8_t, Registers::size> values) { registers_.load(values); }

    std::uint8_t reg(std::uint8_t index) const { return registers_[index]; }
    std::uint8_t mapMask() const { return registers_[MapMask] & 0x0Fu; }
    bool chain4() const { return (registers_[MemoryMode] & 0x08u) != 0; }

    static constexpr std::uint8_t MapMask = 0x02;
    static constexpr std::uint8_t MemoryMode = 0x04;

private:
    Registers registers_;
};

}  // namespace glasspane::pc
