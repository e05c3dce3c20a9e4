/*
 * Converts between timer ticks and hundredths of a second in whole numbers, and reads numbers and
 * times from text. A starting time becomes a tick, PassTicks steps on from it at a given rate, and
 * timeOfDayAtTick turns a tick back into a time. The parsers answer false for text they refuse.
 */
#include "platform/dos/simulated_clock.h"

namespace glasspane::dos {

namespace {
constexpr std::uint32_t TickPart = 19'663;        // 1,573,040 / 80
constexpr std::uint32_t HundredthPart = 108'000;  // 8,640,000 / 80
}  // namespace

TimeOfDay timeOfDayAtTick(std::uint32_t tick) {
    // n = a × 19,663 + b: a whole 108,000 hundredths for each a, and b × 108,000 fits 32 bits.
    const std::uint32_t hundredths =
        (tick / TickPart) * HundredthPart + (tick % TickPart) * HundredthPart / TickPart;
    return TimeOfDay{static_cast<std::uint8_t>(hundredths / 360'000u),
                     static_cast<std::uint8_t>(hundredths / 6'000u % 60u),
                     static_cast<std::uint8_t>(hundredths / 100u % 60u),
                     static_cast<std::uint8_t>(hundredths % 100u)};
}

std::uint32_t startTick(std::uint32_t startHundredths) {
    const std::uint32_t whole = startHundredths / HundredthPart;
    const std::uint32_t part = startHundredths % HundredthPart;
    // Rounds up, so that before the wrap the tick reads back no earlier than the start: 6
    // hundredths give tick 2, which reads 10, where tick 1 would read 5.
    const std::uint32_t tick = whole * TickPart + (part * TickPart + HundredthPart - 1u) / HundredthPart;
    return tick % TicksPerDay;
}

PassTicks::PassTicks(std::uint32_t startHundredths, std::uint32_t fps)
    : startTick_(startTick(startHundredths)), divisor_(1'080u * fps), tick_(startTick_) {}

void PassTicks::next() {
    // The remainder carries over between passes, so rounding never accumulates: at 60 fps the
    // divisor is 64,800, and the fourth pass brings the first tick and leaves 13,852.
    remainder_ += TickPart;
    while (remainder_ >= divisor_) {
        remainder_ -= divisor_;
        ++quotient_;
    }
    tick_ = (startTick_ + quotient_ % TicksPerDay) % TicksPerDay;
}

bool parseNumber(const char* text, std::uint32_t length, std::uint32_t& value) {
    // Nine digits always fit 32 bits.
    if (length == 0 || length > 9) {
        return false;
    }
    value = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    }
    return true;
}

bool parseTimeOfDay(const char* text, std::uint32_t length, std::uint32_t& hundredths) {
    // The length is tested first, so the separators are read only within the text.
    if (length != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
        return false;
    }
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
    std::uint32_t hundredth = 0;
    if (!parseNumber(text, 2, hour) || !parseNumber(text + 3, 2, minute) ||
        !parseNumber(text + 6, 2, second) || !parseNumber(text + 9, 2, hundredth) || hour > 23 ||
        minute > 59 || second > 59) {
        return false;
    }
    hundredths = hour * 360'000u + minute * 6'000u + second * 100u + hundredth;
    return true;
}

}  // namespace glasspane::dos
