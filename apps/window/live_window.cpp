#include "live_window.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "data/pages.h"
#include "run/host_clock.h"
#include "run_ending.h"

namespace glasspane::window {

LiveWindow::LiveWindow(const std::optional<PagePictures>& pages, bool rateShown)
    : run_(host::hostLocalTick, pages ? *pages : builtInPages()),
      pacer_(UnknownRefreshRate),
      rateShown_(rateShown) {}

void LiveWindow::draw(SDL_Window* window, SDL_Renderer* renderer, Rendering rendering,
                      const host::Look& look) {
    drawer_.emplace(window, renderer, rendering, look, pacer_);
    if (rateShown_) drawer_->showRate();
}

namespace {

// Passes run after the last event, one for each byte that may wait in the keyboard's queue.
constexpr int KeyQueuePasses = 20;

}  // namespace

int LiveWindow::run(const volatile std::sig_atomic_t& signalled) {
    endOnDisplayLoss(run_);
    Status status = run_.startUp();
    // A pass at the tick of the pass before finds no time passed: the lights take no step, no
    // page falls due and the frame is the one shown. Such passes are left out, unless keys may
    // wait for a pass's poll or the system is being closed; every new tick still has its pass.
    std::optional<std::uint32_t> lastTick;
    int keyPasses = 0;
    while (status == Status::Running) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (drawer_) drawer_->handle(event);
            take(event);
            keyPasses = KeyQueuePasses;
        }
        const bool closed = closing() || !drawer_ || drawer_->failed();
        const bool closing = closed || signalled != 0;
        if (closing) run_.requestClose();
        const std::uint32_t tick = run_.ticks().passTick(run_.passesRun());
        if (closing || keyPasses > 0 || lastTick != tick) {
            lastTick = tick;
            if (keyPasses > 0) --keyPasses;
            status = run_.runPass();
            if (status == Status::Ended) break;
        }
        if (!closed) drawer_->show(run_.pc());
        if (closing || keyPasses > 0) {
            pacer_.waitForNextPass();
        } else {
            // Nothing new is shown before the next tick: the loop sleeps until then, and takes
            // what events came meanwhile at the next pass. (SDL's own wait for events would
            // wake it sooner, but wakes it by sending its window an event, which fails once the
            // screensaver has destroyed that window.)
            std::this_thread::sleep_for(std::clamp<std::chrono::nanoseconds>(
                host::untilNextHostTick() + std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                std::chrono::milliseconds(100)));
        }
    }
    return endRun(run_);
}

}  // namespace glasspane::window
