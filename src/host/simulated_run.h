// The whole system on an emulated PC with a simulated clock: start-up reads the start tick, pass k
// reads the tick of pass k. What the recorder, the tests and the test builds of every front-end
// drive, so that all of them show the same picture for the same pass.
#pragma once

#include <cstdint>

#include "frame/system.h"
#include "host/simulated_clock.h"
#include "platform/pc/emulated_pc.h"

namespace glasspane::host {

class SimulatedRun {
public:
    SimulatedRun(std::uint32_t startHundredths, std::uint32_t fps, PagePictures pictures);
    SimulatedRun(std::uint32_t startHundredths, std::uint32_t fps);  // the built-in pages

    Status startUp();              // at the start tick
    Status runPass();              // the next pass, at its tick
    std::uint64_t passesRun() const { return passes_; }

    pc::EmulatedPc& pc() { return pc_; }
    const pc::EmulatedPc& pc() const { return pc_; }
    System& system() { return system_; }
    const System& system() const { return system_; }
    const SimulatedClock& clock() const { return clock_; }

private:
    SimulatedClock clock_;
    pc::EmulatedPc pc_;
    System system_;
    std::uint64_t passes_ = 0;
};

}  // namespace glasspane::host
