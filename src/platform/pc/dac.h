// The colour DAC: 3C8h sets the write index, 3C9h takes red, green and blue in turn and moves the
// write index on after the third; 3C6h is the pixel mask, ANDed with
// every index the scan-out sends. Components are 6 bits; higher bits of a written byte are lost.
#pragma once

#include <array>
#include <cstdint>

namespace glasspane::pc {

class Dac {
public:
    using Entry = std::array<std::uint8_t, 3>;  // red, green, blue, 0..63

    void writeWriteIndex(std::uint8_t index) {
        writeIndex_ = index;
        component_ = 0;
    }
    void writeData(std::uint8_t value);
    void writePixelMask(std::uint8_t mask) { pixelMask_ = mask; }

    const Entry& entry(std::uint8_t index) const { return entries_[index]; }
    std::uint8_t writeIndex() const { return writeIndex_; }
    std::uint8_t pixelMask() const { return pixelMask_; }

private:
    std::array<Entry, 256> entries_{};
    std::uint8_t writeIndex_ = 0;
    std::uint8_t component_ = 0;
    std::uint8_t pixelMask_ = 0xFF;
};

}  // namespace glasspane::pc
