// The grain generator: a 32-bit state in two 16-bit halves, seeded once from the time of day and
// stepped once for every byte of every page relief.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace glasspane {

struct NoiseGenerator {
    std::uint16_t low = 0;
    std::uint16_t high = 0;
};

// low = hour × 256 + minute, high = second × 256 + hundredths.
void seedNoise(NoiseGenerator& noise, const TimeOfDay& reading);

// One step; returns the new high half mod n (n ≥ 1).
std::uint16_t nextNoise(NoiseGenerator& noise, std::uint16_t n);

}  // namespace glasspane
