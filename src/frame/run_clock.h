// The run clock: hundredths of a second since start-up, from the DOS time of day.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace glasspane {

inline constexpr std::uint32_t HundredthsPerDay = 8'640'000;

struct RunClock {
    std::uint32_t startReading = 0;  // hundredths since midnight at start-up
    std::uint32_t now = 0;           // hundredths since startReading, below HundredthsPerDay
    std::uint32_t mark = 0;          // now at the last page switch
    std::uint32_t sinceSwitch = 0;   // now − mark, modulo 2^32
};

constexpr std::uint32_t hundredthsSinceMidnight(const TimeOfDay& reading) {
    return std::uint32_t{reading.hour} * 360000u + std::uint32_t{reading.minute} * 6000u +
           std::uint32_t{reading.second} * 100u + reading.hundredths;
}

void startRunClock(RunClock& clock, const TimeOfDay& reading);
void readRunClock(RunClock& clock, const TimeOfDay& reading);
void markPageSwitch(RunClock& clock);

}  // namespace glasspane
