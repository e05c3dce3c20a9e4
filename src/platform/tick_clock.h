// The BIOS tick clock as the machine keeps it: 1,573,040 ticks a day, and the DOS time of day
// that a tick reads. 32-bit arithmetic only, with no division wider than 32 bits, so that the DOS
// build compiles the same file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace glasspane {

inline constexpr std::uint32_t TicksPerDay = 1'573'040;

// Ticks stand to hundredths as 19,663 to 108,000 (1,573,040 and 8,640,000 over 80): a day is
// 80 such parts, and a part's ticks times its hundredths fit 32 bits.
inline constexpr std::uint32_t TicksPerPart = 19'663;
inline constexpr std::uint32_t HundredthsPerPart = 108'000;
inline constexpr std::uint32_t PartsPerDay = 80;

// The reading at tick n: floor(n × 8,640,000 / 1,573,040) hundredths, split up.
TimeOfDay timeOfDayAtTick(std::uint32_t tick);

}  // namespace glasspane
