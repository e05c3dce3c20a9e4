#include "host/simulated_run.h"

#include "data/pages.h"

namespace glasspane::host {

SimulatedRun::SimulatedRun(std::uint32_t startHundredths, std::uint32_t fps, PagePictures pictures)
    : clock_(startHundredths, fps), system_(pc_, pictures) {}

SimulatedRun::SimulatedRun(std::uint32_t startHundredths, std::uint32_t fps)
    : SimulatedRun(startHundredths, fps, builtInPages()) {}

Status SimulatedRun::startUp() {
    pc_.setTick(clock_.startTick());
    return system_.startUp();
}

Status SimulatedRun::runPass() {
    pc_.setTick(clock_.passTick(passes_));
    const Status status = system_.runPass();
    ++passes_;
    return status;
}

}  // namespace glasspane::host
