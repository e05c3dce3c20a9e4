// The DOS time of day from the BIOS tick count, and the two clock sources that feed it: the
// host's local time and a simulated clock that makes every frame reproducible.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace glasspane::pc {

inline constexpr std::uint32_t TicksPerDay = 1'573'040;

// The reading at tick n: floor(n × 8,640,000 / 1,573,040) hundredths, split up.
TimeOfDay timeOfDayAtTick(std::uint32_t tick);

// The tick of the host's local time of day: floor(local seconds since midnight × 1,573,040 / 86,400).
std::uint32_t hostLocalTick();

// The same for a local time of day given in nanoseconds since midnight, whatever clock read it.
std::uint32_t tickAtNanosecondOfDay(std::uint64_t nanosecondOfDay);

// A clock for tests and the recorder: start time T (hundredths since midnight) and fps passes a
// second. Start-up reads at startTick() = ceil(T × 1,573,040 / 8,640,000) mod 1,573,040; pass k
// reads at (startTick() + floor(k × 1,573,040 / (86,400 × fps))) mod 1,573,040.
class SimulatedClock {
public:
    SimulatedClock(std::uint32_t startHundredths, std::uint32_t fps);
    std::uint32_t startTick() const { return startTick_; }
    std::uint32_t passTick(std::uint64_t pass) const;
    std::uint32_t fps() const { return fps_; }

private:
    std::uint32_t startTick_;
    std::uint32_t fps_;
};

// "HH:MM:SS.cc" (two digits each, 00:00:00.00 .. 23:59:59.99) to hundredths since midnight.
std::optional<std::uint32_t> parseTimeOfDay(std::string_view text);

}  // namespace glasspane::pc
