/*
 * Turns raw register bytes into the counts and addresses the scan-out works with. Writes go
 * through writeData, which applies the write protection and reports changes that matter to the
 * picture; the derived fields are computed afresh from the registers at each call, so there is
 * nothing to keep in step.
 */
#include "platform/pc/crt_controller.h"

namespace glasspane::pc {

namespace {

// The registers that the derived fields below and the scan-out's addressing read.
constexpr bool readByScanOut(std::uint8_t index) {
    // A register newly read by a derived field or by scanAddress must be added here, or its
    // changes go unreported.
    switch (index) {
    case 0x01: case 0x07: case 0x09: case 0x0C: case 0x0D: case 0x12: case 0x13: case 0x14: case 0x17:
        return true;
    default: return false;
    }
}

}  // namespace

bool CrtController::writeData(std::uint8_t value) {
    const std::uint8_t index = registers_.selectedIndex();
    const bool protect = (registers_[0x11] & 0x80u) != 0;
    if (protect && index < 0x07) return false;
    if (protect && index == 0x07) {
        // Only the line compare's bit 8 stays writable.
        value = static_cast<std::uint8_t>((registers_[0x07] & ~0x10u) | (value & 0x10u));
    }
    // Compared after the write, so a value already held, or an index past the last register (which
    // reads 0 both times), reports no change.
    const std::uint8_t before = registers_[index];
    registers_.write(index, value);
    return readByScanOut(index) && registers_[index] != before;
}

std::uint16_t CrtController::horizontalDisplayClocks() const {
    return static_cast<std::uint16_t>(registers_[0x01] + 1u);
}

std::uint16_t CrtController::verticalDisplayLines() const {
    const unsigned overflow = registers_[0x07];
    // Bits 1 and 6 of 07h are bits 8 and 9 of the last line's number: 8Fh with 07h = 1Fh gives
    // 18Fh = 399, so 400 lines.
    const unsigned end = registers_[0x12] | ((overflow & 0x02u) << 7) | ((overflow & 0x40u) << 3);
    return static_cast<std::uint16_t>(end + 1u);
}

std::uint16_t CrtController::scanLinesPerRow() const {
    const unsigned maximumScanLine = registers_[0x09];
    const unsigned lines = (maximumScanLine & 0x1Fu) + 1u;
    return static_cast<std::uint16_t>((maximumScanLine & 0x80u) != 0 ? lines * 2u : lines);
}

std::uint16_t CrtController::startAddress() const {
    return static_cast<std::uint16_t>((registers_[0x0C] << 8) | registers_[0x0D]);
}

std::uint16_t CrtController::rowAdvance() const {
    return static_cast<std::uint16_t>(registers_[0x13] * 2u);
}

std::uint8_t CrtController::clocksPerAddress() const {
    // Counting by four wins when both bits are set.
    if ((registers_[0x14] & 0x20u) != 0) return 4;
    if ((registers_[0x17] & 0x08u) != 0) return 2;
    return 1;
}

}  // namespace glasspane::pc
