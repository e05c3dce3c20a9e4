// What the desktop's window and the screensaver's share: the emulated PC's picture drawn into an
// SDL window in the look chosen, never at more than the desktop's size, and presented only when
// there is something new to show (a changed picture, an exposed or resized window, another look);
// and the pace of the display the window is on.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "frame_pacer.h"
#include "pictures/look.h"
#include "platform/pc/emulated_pc.h"
#include "presenter.h"
#include "screen_fit.h"

namespace glasspane::window {

enum class Rendering {
    Accelerated,  // a GL on a graphics card where there is one, else the processor's
    Software,     // the processor's, through the window's own visual (a window someone else made)
};

// A renderer for the window, or null with SDL's reason.
SDL_Renderer* createRenderer(SDL_Window* window, Rendering rendering);

// The display the window is on (the first when SDL cannot say).
int displayOf(SDL_Window* window);

// The largest size worth drawing at: the desktop's (a large fallback where it cannot be had).
Size desktopSizeOf(SDL_Window* window);

// The refresh rate of the display the window is on; 0 where it is not known.
int refreshRateOf(SDL_Window* window);

class Drawer {
public:
    // Takes over `renderer` (made by createRenderer for `window`); the window stays its owner's.
    // Sets `pacer` to the window's display and keeps it so.
    Drawer(SDL_Window* window, SDL_Renderer* renderer, Rendering rendering, const host::Look& look,
           FramePacer& pacer);
    ~Drawer();
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // Takes the window's and the renderer's events (exposure, size, display, resets); others
    // are let pass.
    void handle(const SDL_Event& event);
    // Draws the PC's picture when there is something new to show, and presents it.
    void show(const pc::EmulatedPc& pc);
    // Everything is drawn anew at the next show (a new size, a new place on the desktop).
    void redraw() { redraw_ = true; }
    void nextLook() { look_ = &host::nextLook(*look_); }
    // The pictures shown a second, in the window's lower left corner (the hack's -fps).
    void showRate() { rateShown_ = true; }
    const host::Look& look() const { return *look_; }
    // The renderer could not be made anew after the window was made huge: nothing more is drawn.
    bool failed() const { return renderer_ == nullptr; }
    SDL_Window* window() const { return window_; }

private:
    void windowEvent(const SDL_WindowEvent& event);
    bool keepWithinDesktop(bool askServer = true);
    bool bringWithinDesktop(bool askServer);
    bool fitsOnServer() const;
    void renew();
    void countPresent();

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Rendering rendering_;
    const host::Look* look_;
    FramePacer& pacer_;
    std::optional<Presenter> presenter_;
    pc::Picture picture_;
    std::optional<std::uint64_t> shownVersion_;  // the machine's picture version last taken
    const host::Look* shownLook_ = nullptr;       // and the look it was taken in
    Size limit_{};          // the maximum size last given to the window
    bool redraw_ = true;
    bool renewRenderer_ = false;  // the window was larger than the desktop while drawn into
    bool rateShown_ = false;
    int presented_ = 0;  // pictures presented since rateSince_
    std::chrono::steady_clock::time_point rateSince_ = std::chrono::steady_clock::now();
};

}  // namespace glasspane::window
