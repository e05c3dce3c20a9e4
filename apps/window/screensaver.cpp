#include "screensaver.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#undef Status  // Xlib's name for int; the system's Status is meant below

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "data/pages.h"
#include "frame_pacer.h"
#include "host/host_clock.h"
#include "host/system_run.h"
#include "lost_window.h"
#include "presenter.h"
#include "run_ending.h"

namespace glasspane::window {

std::optional<unsigned long> parseWindowId(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t id = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        id = id * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    // X resource ids are 29 bits; anything past 32 is no window at all.
    if (id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<unsigned long>(id);
}

std::optional<unsigned long> screensaverWindow(const char* environmentValue, std::string& error) {
    if (environmentValue == nullptr || *environmentValue == '\0') return 0UL;
    const auto id = parseWindowId(environmentValue);
    if (!id) error = std::string("XSCREENSAVER_WINDOW is no window id: ") + environmentValue;
    return id;
}

namespace {

struct ForeignScreen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

bool badWindowSeen = false;

int noteBadWindow(Display*, XErrorEvent*) {
    badWindowSeen = true;
    return 0;
}

// The window to draw into, checked on a connection of its own before SDL is handed it (Xlib's
// default answer to a bad id would end the process): the root window for 0. 0 when there is
// none, with the reason in `error`.
unsigned long checkedWindow(unsigned long id, std::string& error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "cannot reach the X display";
        return 0;
    }
    if (id == 0) id = DefaultRootWindow(display);
    badWindowSeen = false;
    XErrorHandler previous = XSetErrorHandler(noteBadWindow);
    XWindowAttributes attributes;
    const bool found = XGetWindowAttributes(display, id, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (!found || badWindowSeen) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", id);
        error = std::string("there is no window ") + hex + " to draw into";
        return 0;
    }
    return id;
}

// The X window wrapped for SDL with a software renderer, which draws through the window's own
// visual whatever the screensaver chose for it and needs no GL context on a window we do not
// own. Structure and exposure events are asked for (any number of clients may): they tell of a
// new size, a redraw, and the window's destruction.
std::optional<ForeignScreen> openForeignScreen(unsigned long id, std::string& error) {
    ForeignScreen screen;
    screen.window = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    if (screen.window == nullptr) {
        error = SDL_GetError();
        return std::nullopt;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(screen.window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        SDL_DestroyWindow(screen.window);
        return std::nullopt;
    }
    watchForLoss(screen.window);
    // Straight to the window through shared memory, not through a GL context made behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_SOFTWARE);
    if (screen.renderer == nullptr) {
        error = SDL_GetError();
        SDL_DestroyWindow(screen.window);
        return std::nullopt;
    }
    return screen;
}

int refreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window), 0), &mode) == 0)
        return mode.refresh_rate;
    return 0;
}

class ForeignWindow {
public:
    ForeignWindow(ForeignScreen screen, const ForeignRun& how)
        : screen_(screen),
          pacer_(refreshRateOf(screen.window)),
          run_(host::hostLocalTick, how.pages ? *how.pages : builtInPages()),
          look_(how.look) {
        presenter_.emplace(screen_.renderer);
    }
    ~ForeignWindow() {
        presenter_.reset();
        SDL_DestroyRenderer(screen_.renderer);
        SDL_DestroyWindow(screen_.window);  // SDL leaves a window it did not make in place
    }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    int run(const volatile std::sig_atomic_t& signalled) {
        return runLive(
            run_, pacer_, signalled,
            [this] {
                pumpEvents();
                if (takeLossError()) lost_ = true;
                return lost_;
            },
            [this] { show(); });
    }

private:
    // Keys and the pointer belong to the screensaver, which ends the run: all are let pass.
    void pumpEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_SYSWMEVENT && isWindowLoss(event)) lost_ = true;
            if (event.type == SDL_WINDOWEVENT &&
                (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                redraw_ = true;
            if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
                presenter_->invalidate();
                redraw_ = true;
            }
        }
    }

    void show() {
        if (lost_) return;
        run_.pc().scanOut(picture_);
        if (presenter_->update(picture_, *look_) || redraw_) {
            presenter_->present();
            redraw_ = false;
        }
    }

    ForeignScreen screen_;
    std::optional<Presenter> presenter_;
    FramePacer pacer_;
    host::SystemRun run_;
    pc::Picture picture_;
    const host::Look* look_;
    bool redraw_ = true;
    bool lost_ = false;  // the screensaver destroyed the window: the run ends as by Esc
};

}  // namespace

std::optional<int> runInForeignWindow(const ForeignRun& how,
                                      const volatile std::sig_atomic_t& closeSignalled,
                                      std::string& error) {
    const unsigned long id = checkedWindow(how.window, error);
    if (id == 0) return std::nullopt;
    auto screen = openForeignScreen(id, error);
    if (!screen) return std::nullopt;
    ForeignWindow foreign(*screen, how);
    return foreign.run(closeSignalled);
}

}  // namespace glasspane::window
