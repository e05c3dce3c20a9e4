// The whole system on an emulated PC with the host's clock: what a desktop window and a browser
// page run. Start-up reads the clock's tick, and so does every pass; key events reach the
// keyboard controller. A front-end calls runPass once for each of its frames and shows the picture.
#pragma once

#include <cstdint>
#include <functional>

#include "frame/system.h"
#include "host/scan_codes.h"
#include "platform/pc/emulated_pc.h"

namespace glasspane::host {

class LiveRun {
public:
    // The host's local time of day as a BIOS tick: hostLocalTick on a desktop, the page's own
    // clock in a browser.
    using TickSource = std::function<std::uint32_t()>;

    LiveRun(TickSource clock, PagePictures pictures);
    explicit LiveRun(TickSource clock);  // the built-in pages

    Status startUp();  // at the clock's tick
    Status runPass();  // at the clock's tick now; a close request is seen by this pass
    // A key of the host's keyboard goes down or up.
    void key(const KeyScanCode& key, bool pressed) { feedKey(pc_, key, pressed); }
    // Every way of closing a front-end leaves as a user would: Esc's press code reaches the
    // keyboard controller, and a pass's poll sees it once the bytes before it have been seen.
    void requestClose() { pc_.receiveScanCode(EscPressCode); }

    pc::EmulatedPc& pc() { return pc_; }
    const pc::EmulatedPc& pc() const { return pc_; }
    const System& system() const { return system_; }

private:
    TickSource clock_;
    pc::EmulatedPc pc_;
    System system_;
};

}  // namespace glasspane::host
