#include "run/host_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/tick_clock.h"

namespace glasspane::host {

namespace {

constexpr std::uint64_t SecondsPerDay = 86'400;

// The host's local time of day in nanoseconds since midnight.
std::uint64_t localNanosecondOfDay() {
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
    return secondOfDay * 1'000'000'000u + static_cast<std::uint64_t>(nanoseconds);
}

// 1,573,040 / 86,400 is 19,663 / 1,080; reduced so that the products fit in 64 bits.
constexpr std::uint64_t TicksPart = 19'663;
constexpr std::uint64_t NanosecondsPart = std::uint64_t{1'080} * 1'000'000'000u;

}  // namespace

std::uint32_t hostLocalTick() { return tickAtNanosecondOfDay(localNanosecondOfDay()); }

std::chrono::nanoseconds untilNextHostTick() {
    const std::uint64_t now = localNanosecondOfDay();
    const std::uint64_t tick = now * TicksPart / NanosecondsPart;
    // The first nanosecond of the next tick (midnight's at the day's end: the same wait).
    const std::uint64_t next = ((tick + 1) * NanosecondsPart + TicksPart - 1) / TicksPart;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(next - now));
}

std::uint32_t tickAtNanosecondOfDay(std::uint64_t nanosecondOfDay) {
    return static_cast<std::uint32_t>(nanosecondOfDay * TicksPart / NanosecondsPart % TicksPerDay);
}

}  // namespace glasspane::host
