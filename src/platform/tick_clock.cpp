#include "platform/tick_clock.h"

namespace glasspane {

TimeOfDay timeOfDayAtTick(std::uint32_t tick) {
    // n = a × 19,663 + b: a whole 108,000 hundredths for each a, and b × 108,000 fits 32 bits.
    const std::uint32_t n = tick % TicksPerDay;
    const std::uint32_t hundredths =
        (n / TicksPerPart) * HundredthsPerPart + (n % TicksPerPart) * HundredthsPerPart / TicksPerPart;
    return TimeOfDay{static_cast<std::uint8_t>(hundredths / 360'000u),
                     static_cast<std::uint8_t>(hundredths / 6'000u % 60u),
                     static_cast<std::uint8_t>(hundredths / 100u % 60u),
                     static_cast<std::uint8_t>(hundredths % 100u)};
}

}  // namespace glasspane
