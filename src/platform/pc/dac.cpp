#include "platform/pc/dac.h"

#include <cstring>

namespace glasspane::pc {

std::uint32_t rgbaPixel(const Rgb8& colour) {
    const std::uint8_t bytes[4] = {colour.r, colour.g, colour.b, 0xFF};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

namespace {

std::uint64_t pixelPair(std::uint32_t first, std::uint32_t second) {
    std::uint32_t both[2] = {first, second};
    std::uint64_t pair;
    std::memcpy(&pair, both, sizeof pair);
    return pair;
}

}  // namespace

Dac::Dac() {
    pixels_.fill(rgbaPixel(Rgb8{}));
    showAllPairs();
}

Rgb8 Dac::colour(std::uint8_t index) const {
    const Entry& e = entries_[index];
    return {expandDacComponent(e[0]), expandDacComponent(e[1]), expandDacComponent(e[2])};
}

bool Dac::writeData(std::uint8_t value) {
    const std::uint8_t entry = writeIndex_;
    std::uint8_t& component = entries_[entry][component_];
    const auto kept = static_cast<std::uint8_t>(value & 0x3Fu);
    const bool changed = component != kept;
    component = kept;
    if (++component_ == 3) {
        component_ = 0;
        writeIndex_ = static_cast<std::uint8_t>(writeIndex_ + 1u);  // 255 wraps to 0
    }
    if (changed) showEntry(entry);
    return changed;
}

bool Dac::writePixelMask(std::uint8_t mask) {
    if (mask == pixelMask_) return false;
    pixelMask_ = mask;
    for (unsigned i = 0; i < 256; ++i) pixels_[i] = rgbaPixel(colour(static_cast<std::uint8_t>(i & mask)));
    showAllPairs();
    return true;
}

// The indices that show `entry` are those whose masked bits are the entry's: none when the entry
// has a bit the mask clears, else the entry with every combination of the cleared bits.
void Dac::showEntry(std::uint8_t entry) {
    const unsigned cleared = ~unsigned{pixelMask_} & 0xFFu;
    if ((entry & cleared) != 0) return;
    const std::uint32_t pixel = rgbaPixel(colour(entry));
    unsigned bits = 0;
    do {
        pixels_[entry | bits] = pixel;
        showPairsOf(entry | bits);
        bits = (bits - cleared) & cleared;  // the next combination of the cleared bits
    } while (bits != 0);
}

// The pairs with `index` first and those with it second.
void Dac::showPairsOf(unsigned index) {
    const std::uint32_t pixel = pixels_[index];
    std::uint64_t* const second = pairs_.data() + 256 * index;
    for (unsigned other = 0; other < 256; ++other) {
        pairs_[index + 256 * other] = pixelPair(pixel, pixels_[other]);
        second[other] = pixelPair(pixels_[other], pixel);
    }
}

void Dac::showAllPairs() {
    for (unsigned second = 0; second < 256; ++second) {
        for (unsigned first = 0; first < 256; ++first) {
            pairs_[first + 256 * second] = pixelPair(pixels_[first], pixels_[second]);
        }
    }
}

}  // namespace glasspane::pc
