// The BIOS tick clock as every host reads it: the DOS reading at a tick, and the simulated clock
// of the recorder, the tests and the test builds. 32-bit arithmetic only, with no division wider
// than 32 bits, so that the DOS build compiles the same file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace glasspane {

inline constexpr std::uint32_t TicksPerDay = 1'573'040;

// The reading at tick n: floor(n × 8,640,000 / 1,573,040) hundredths, split up.
TimeOfDay timeOfDayAtTick(std::uint32_t tick);

// The simulated clock: start time T (hundredths since midnight) and fps passes a second.
// Start-up reads at startTick(T) = ceil(T × 1,573,040 / 8,640,000) mod 1,573,040; pass k reads at
// (startTick(T) + floor(k × 1,573,040 / (86,400 × fps))) mod 1,573,040.
std::uint32_t startTick(std::uint32_t startHundredths);

class SimulatedClock {
public:
    // fps 0 counts as 1; up to 49,710 a day of passes (86,400 × fps) fits 32 bits.
    SimulatedClock(std::uint32_t startHundredths, std::uint32_t fps);
    std::uint32_t startTick() const { return startTick_; }
    std::uint32_t fps() const { return fps_; }
    // Pass k of any count: the ticks repeat after 86,400 × fps passes (a whole day).
    std::uint32_t passTick(std::uint64_t pass) const;

private:
    std::uint32_t startTick_;
    std::uint32_t fps_;
};

}  // namespace glasspane
