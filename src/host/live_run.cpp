#include "host/live_run.h"

#include <utility>

#include "data/pages.h"

namespace glasspane::host {

LiveRun::LiveRun(TickSource clock, PagePictures pictures)
    : clock_(std::move(clock)), system_(pc_, pictures) {}

LiveRun::LiveRun(TickSource clock) : LiveRun(std::move(clock), builtInPages()) {}

Status LiveRun::startUp() {
    pc_.setTick(clock_());
    return system_.startUp();
}

Status LiveRun::runPass() {
    pc_.setTick(clock_());
    return system_.runPass();
}

}  // namespace glasspane::host
