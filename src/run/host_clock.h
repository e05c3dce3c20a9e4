// The host's clock as BIOS ticks: what a live run on a desktop or in a browser reads for the
// time of day.
#pragma once

#include <chrono>
#include <cstdint>

namespace glasspane::host {

// The tick of the host's local time of day: floor(local seconds since midnight × 1,573,040 / 86,400).
std::uint32_t hostLocalTick();
// How long until hostLocalTick gives its next tick.
std::chrono::nanoseconds untilNextHostTick();

// The same for a local time of day given in nanoseconds since midnight, whatever clock read it
// (the browser's clock gives milliseconds).
std::uint32_t tickAtNanosecondOfDay(std::uint64_t nanosecondOfDay);

}  // namespace glasspane::host
