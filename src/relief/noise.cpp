#include "relief/noise.h"

namespace glasspane {

void seedNoise(NoiseGenerator& noise, const TimeOfDay& reading) {
    noise.low = static_cast<std::uint16_t>((unsigned{reading.hour} << 8) | reading.minute);
    noise.high = static_cast<std::uint16_t>((unsigned{reading.second} << 8) | reading.hundredths);
}

namespace {

constexpr std::uint16_t rotateRightOne(std::uint16_t half) {
    return static_cast<std::uint16_t>((half >> 1) | ((half & 1u) << 15));
}

}  // namespace

std::uint16_t nextNoise(NoiseGenerator& noise, std::uint16_t n) {
    const std::uint32_t state = (std::uint32_t{noise.high} << 16) | noise.low;
    // The state shifted up a byte, then each half rotated by itself: no bit crosses the halves.
    const std::uint32_t shifted = state << 8;
    const std::uint32_t mixed = (std::uint32_t{rotateRightOne(static_cast<std::uint16_t>(shifted >> 16))} << 16) |
                                rotateRightOne(static_cast<std::uint16_t>(shifted));
    const std::uint32_t next = state + mixed + 0x54631627u;  // wraps modulo 2^32
    noise.low = static_cast<std::uint16_t>(next);
    noise.high = static_cast<std::uint16_t>(next >> 16);
    return static_cast<std::uint16_t>(noise.high % n);
}

}  // namespace glasspane
