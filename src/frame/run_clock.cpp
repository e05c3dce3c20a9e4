#include "frame/run_clock.h"

namespace glasspane {

void startRunClock(RunClock& clock, const TimeOfDay& reading) {
    clock.startReading = hundredthsSinceMidnight(reading);
    clock.now = 0;
    clock.mark = 0;
}

void readRunClock(RunClock& clock, const TimeOfDay& reading) {
    const std::uint32_t r = hundredthsSinceMidnight(reading);
    // A reading below the start means the day has turned since start-up.
    clock.now = r >= clock.startReading ? r - clock.startReading
                                        : r + HundredthsPerDay - clock.startReading;
    clock.sinceSwitch = clock.now - clock.mark;  // wraps after 24 hours: a due page switch
}

// Takes no reading of its own: the mark is the now of the last readRunClock.
void markPageSwitch(RunClock& clock) { clock.mark = clock.now; }

}  // namespace glasspane
