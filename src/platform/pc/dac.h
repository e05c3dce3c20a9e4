// The colour DAC: 3C8h sets the write index, 3C9h takes red, green and blue in turn and moves the
// write index on after the third; 3C6h is the pixel mask, ANDed with every index the scan-out
// sends. Components are 6 bits; higher bits of a written byte are lost.
//
// Like the DAC's own lookup, the model keeps what each of the 256 indices shows as an RGBA pixel
// (the mask applied, each component widened to 8 bits) and brings it up to date on every data
// and pixel-mask write, so the scan-out only looks pixels up. It keeps as well what each pair of
// neighbouring indices shows, the two pixels one after the other, for a scan-out that looks up
// two pixels a step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc/picture.h"

namespace glasspane::pc {

// A 6-bit DAC component as 8 bits, the top bits repeated below so that 63 gives 255.
constexpr std::uint8_t expandDacComponent(std::uint8_t value) {
    const unsigned v = value & 0x3Fu;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// An RGBA pixel: the bytes red, green, blue, FFh in memory order, whatever the host's byte order.
std::uint32_t rgbaPixel(const Rgb8& colour);

class Dac {
public:
    using Entry = std::array<std::uint8_t, 3>;      // red, green, blue, 0..63
    using Pixels = std::array<std::uint32_t, 256>;  // by the index the scan-out sends
    static constexpr std::size_t PairCount = 256 * 256;

    Dac();

    void writeWriteIndex(std::uint8_t index) {
        writeIndex_ = index;
        component_ = 0;
    }
    // Each returns whether what the DAC shows changed: an entry's component, or the mask.
    bool writeData(std::uint8_t value);
    bool writePixelMask(std::uint8_t mask);

    const Entry& entry(std::uint8_t index) const { return entries_[index]; }
    Rgb8 colour(std::uint8_t index) const;  // the entry widened to 8-bit components
    std::uint8_t writeIndex() const { return writeIndex_; }
    std::uint8_t pixelMask() const { return pixelMask_; }
    // The pixel each index shows: the colour of entry (index AND pixel mask).
    const Pixels& pixels() const { return pixels_; }
    // The pixels of the indices `first` and `second` side by side, the first's bytes first, at
    // first + 256 × second.
    const std::uint64_t* pixelPairs() const { return pairs_.data(); }

private:
    void showEntry(std::uint8_t entry);
    void showPairsOf(unsigned index);
    void showAllPairs();

    std::array<Entry, 256> entries_{};
    std::uint8_t writeIndex_ = 0;
    std::uint8_t component_ = 0;
    std::uint8_t pixelMask_ = 0xFF;
    Pixels pixels_{};
    std::vector<std::uint64_t> pairs_ = std::vector<std::uint64_t>(PairCount);  // 512 KiB, off the stack
};

}  // namespace glasspane::pc
