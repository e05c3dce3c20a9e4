// The simulated clock of the test builds in 32-bit arithmetic (no 64-bit division on DOS): start
// time T and fps give the start tick ceil(T × 1,573,040 / 8,640,000) mod 1,573,040 and the tick of
// pass k, start + floor(k × 1,573,040 / (86,400 × fps)) mod 1,573,040, as on every host.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace glasspane::dos {

inline constexpr std::uint32_t TicksPerDay = 1'573'040;

// The DOS reading at tick n: floor(n × 8,640,000 / 1,573,040) hundredths, split up.
TimeOfDay timeOfDayAtTick(std::uint32_t tick);

// Ticks stand to hundredths as 19,663 to 108,000 (1,573,040 and 8,640,000 over 80).
std::uint32_t startTick(std::uint32_t startHundredths);

// Pass by pass, without multiplying k out: k × 19,663 is kept as quotient and remainder of
// 1,080 × fps (86,400 × fps over 80).
class PassTicks {
public:
    PassTicks(std::uint32_t startHundredths, std::uint32_t fps);
    std::uint32_t tick() const { return tick_; }  // the tick of the current pass
    void next();                                   // on to the next pass

private:
    std::uint32_t startTick_;
    std::uint32_t divisor_;
    std::uint32_t quotient_ = 0;
    std::uint32_t remainder_ = 0;
    std::uint32_t tick_;
};

// "HH:MM:SS.cc" to hundredths since midnight; false when the text is not such a time.
bool parseTimeOfDay(const char* text, std::uint32_t length, std::uint32_t& hundredths);
// A decimal number of 1 to 9 digits.
bool parseNumber(const char* text, std::uint32_t length, std::uint32_t& value);

}  // namespace glasspane::dos
