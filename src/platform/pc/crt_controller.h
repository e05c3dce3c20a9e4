// The CRT controller (index 3D4h, data 3D5h), registers 00h..18h. The scan-out reads the
// horizontal display end (01h), overflow (07h), maximum scan line (09h), start address (0Ch high,
// 0Dh low), vertical display end (12h), offset (13h), underline location (14h: bit 5 count by 4,
// bit 6 double-word addressing) and mode control (17h: bits 0 and 1 row-scan substitution, bit 3
// count by 2, bit 5 address wrap, bit 6 byte mode). The line compare (18h) of every mode here lies
// past the last line, so the split screen is not modelled. While bit 7 of 11h is set, writes to
// 00h..07h are ignored except for bit 4 of 07h, as on the card. A data write says whether it
// changed one of the registers the scan-out reads.
#pragma once

#include <cstdint>

#include "platform/pc/register_file.h"

namespace glasspane::pc {

class CrtController {
public:
    using Registers = RegisterFile<0x19, 0x1F>;

    void writeIndex(std::uint8_t index) { registers_.selectIndex(index); }
    bool writeData(std::uint8_t value);
    void load(std::span<const std::uint8_t, Registers::size> values) { registers_.load(values); }

    std::uint8_t reg(std::uint8_t index) const { return registers_[index]; }

    // Derived fields, in the units the card counts in.
    std::uint16_t horizontalDisplayClocks() const;  // character clocks a line
    std::uint16_t verticalDisplayLines() const;     // scan lines shown
    std::uint16_t scanLinesPerRow() const;          // each row of memory is shown this many times
    std::uint16_t startAddress() const;
    std::uint16_t rowAdvance() const;               // memory-address units from one row to the next
    bool doubleWordMode() const { return (registers_[0x14] & 0x40u) != 0; }
    bool byteMode() const { return (registers_[0x17] & 0x40u) != 0; }
    std::uint8_t clocksPerAddress() const;          // 1, or 2 and 4 when counting by two or four

private:
    Registers registers_;
};

}  // namespace glasspane::pc
