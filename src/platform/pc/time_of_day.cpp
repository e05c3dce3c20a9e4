/*
 * Converts between three forms of the time of day: BIOS ticks, clock readings and hundredths since
 * midnight. The host path reads the system clock and passes nanoseconds since midnight to the tick
 * conversion; the simulated path starts from hundredths, such as the parser returns, and counts
 * passes. Either way the tick stays below TicksPerDay, and timeOfDayAtTick turns it into a
 * reading.
 */
#include "platform/pc/time_of_day.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace glasspane::pc {

namespace {
constexpr std::uint64_t HundredthsPerDay = 8'640'000;
constexpr std::uint64_t SecondsPerDay = 86'400;
}  // namespace

TimeOfDay timeOfDayAtTick(std::uint32_t tick) {
    const std::uint64_t n = tick % TicksPerDay;
    // The product reaches about 1.36e13, so it needs 64 bits. Tick 1 gives 5 hundredths, and the
    // last tick of the day reads 23:59:59.94.
    const auto hundredths = static_cast<std::uint32_t>(n * HundredthsPerDay / TicksPerDay);
    TimeOfDay reading;
    reading.hour = static_cast<std::uint8_t>(hundredths / 360'000u);
    reading.minute = static_cast<std::uint8_t>(hundredths / 6'000u % 60u);
    reading.second = static_cast<std::uint8_t>(hundredths / 100u % 60u);
    reading.hundredths = static_cast<std::uint8_t>(hundredths % 100u);
    return reading;
}

std::uint32_t hostLocalTick() {
    // One clock reading supplies both the second and its fraction, so the two cannot come from
    // different moments.
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    std::int64_t nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - wholeSeconds).count();
    // to_time_t may round; keep the fraction within the second that localtime_r described.
    nanoseconds = std::clamp<std::int64_t>(nanoseconds, 0, 999'999'999);
    // A leap second (60) counts as the day's last second.
    const std::uint64_t secondOfDay =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(local.tm_hour) * 3600u +
                                    static_cast<std::uint64_t>(local.tm_min) * 60u +
                                    static_cast<std::uint64_t>(local.tm_sec),
                                SecondsPerDay - 1);
    return tickAtNanosecondOfDay(secondOfDay * 1'000'000'000u + static_cast<std::uint64_t>(nanoseconds));
}

std::uint32_t tickAtNanosecondOfDay(std::uint64_t nanosecondOfDay) {
    // 1,573,040 / 86,400 is 19,663 / 1,080; reduced so that the product fits in 64 bits.
    return static_cast<std::uint32_t>(nanosecondOfDay * 19'663u / (std::uint64_t{1'080} * 1'000'000'000u) %
                                      TicksPerDay);
}

// Rounding up keeps the first reading from falling before the start time: 1 hundredth gives tick
// 1, where rounding down would give tick 0. The final modulo matters for 8,639,999, which rounds
// up to a whole day and becomes tick 0. A rate of 0 becomes 1, since passTick divides by it.
SimulatedClock::SimulatedClock(std::uint32_t startHundredths, std::uint32_t fps)
    : startTick_(static_cast<std::uint32_t>(
          ((std::uint64_t{startHundredths} % HundredthsPerDay) * TicksPerDay + HundredthsPerDay - 1) /
          HundredthsPerDay % TicksPerDay)),
      fps_(fps == 0 ? 1 : fps) {}

std::uint32_t SimulatedClock::passTick(std::uint64_t pass) const {
    // Counted from the start rather than added up pass by pass, so rounding never accumulates. At
    // 60 fps passes 0 to 3 advance 0 ticks and pass 4 advances 1.
    const std::uint64_t advance = pass * TicksPerDay / (SecondsPerDay * fps_);
    return static_cast<std::uint32_t>((startTick_ + advance) % TicksPerDay);
}

std::optional<std::uint32_t> parseTimeOfDay(std::string_view text) {
    // The length is tested first, so every index used below is within the text.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
    const auto field = [&](std::size_t at) -> std::optional<std::uint32_t> {
        const char high = text[at];
        const char low = text[at + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9') return std::nullopt;
        return static_cast<std::uint32_t>((high - '0') * 10 + (low - '0'));
    };
    const auto hour = field(0);
    const auto minute = field(3);
    const auto second = field(6);
    const auto hundredths = field(9);
    if (!hour || !minute || !second || !hundredths) return std::nullopt;
    // Hundredths need no check, as two digits cannot exceed 99.
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return *hour * 360'000u + *minute * 6'000u + *second * 100u + *hundredths;
}

}  // namespace glasspane::pc
