#include "screensaver.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#undef Status  // Xlib's name for int; the system's Status is meant below

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "drawer.h"
#include "live_window.h"
#include "lost_window.h"
#include "screen_fit.h"

namespace glasspane::window {

namespace {

std::string hexId(unsigned long id) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", id);
    return hex;
}

// The window to draw into, checked on a connection of its own before anything is made in it
// (the display is guarded: a bad id is an error counted, not the end of the process): the root
// window for 0. 0 when
// there is none or it cannot show a picture, with the reason in `error`.
unsigned long checkedWindow(unsigned long id, std::string& error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "cannot reach the X display";
        return 0;
    }
    if (id == 0) id = DefaultRootWindow(display);
    const unsigned long errors = xErrorsSeen();
    XWindowAttributes attributes;
    const bool found = XGetWindowAttributes(display, id, &attributes) != 0;
    XSync(display, False);
    // The visual lives in the connection's memory: its class is read before the connection ends.
    const int colours = found && attributes.visual != nullptr ? attributes.visual->c_class : StaticGray;
    XCloseDisplay(display);
    if (!found || xErrorsSeen() != errors) {
        error = "there is no window " + hexId(id) + " to draw into";
        return 0;
    }
    if (attributes.c_class == InputOnly) {
        error = "the window " + hexId(id) + " takes input only and shows nothing";
        return 0;
    }
    // The picture is drawn in the colours of its pixels; a visual that shows a colour map's
    // entries (an 8-bit screen's) would show it in whatever that map holds.
    if (colours != TrueColor && colours != DirectColor) {
        error = "the window " + hexId(id) + " shows " + std::to_string(attributes.depth) +
                "-bit colours through a colour map, which the picture cannot be drawn in";
        return 0;
    }
    return id;
}

// A window of our own inside the one we were given, which SDL draws into: at most the
// desktop's size and centred, so that a window made huge by another client costs no more than
// the desktop, and so that, once the pane is gone, the window shows again what it showed
// before (the root window its background). It lives on a connection of its own, which also
// hears of the given window's new sizes and its destruction; keys and the pointer pass through
// it to the window's owner.
class Pane {
public:
    // Opens the pane in `parent`, sized for `limit`; `error` says why when there is none.
    Pane(unsigned long parent, Size limit, std::string& error) : parent_(parent), limit_(limit) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            error = "cannot reach the X display";
            return;
        }
        const unsigned long errors = xErrorsSeen();
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, parent_, &attributes) != 0) {
            XSelectInput(display_, parent_, StructureNotifyMask);
            placed_ = placeIn({attributes.width, attributes.height});
            XSetWindowAttributes set{};
            set.background_pixmap = None;  // nothing painted under the picture before it is drawn
            // In the root window the pane is a window no window manager takes for one of its
            // own (to frame, to list, to place): the screensaver's picture is nobody's window.
            set.override_redirect = parent_ == attributes.root ? True : False;
            pane_ = XCreateWindow(display_, parent_, placed_.x, placed_.y,
                                  static_cast<unsigned>(placed_.w), static_cast<unsigned>(placed_.h),
                                  0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixmap | CWOverrideRedirect, &set);
            XSelectInput(display_, pane_, StructureNotifyMask);
            XMapWindow(display_, pane_);
        }
        XSync(display_, False);
        if (pane_ == 0 || xErrorsSeen() != errors) {
            error = "there is no window " + hexId(parent_) + " to draw into";
            pane_ = 0;
        }
    }
    ~Pane() {
        if (display_ == nullptr) return;
        if (pane_ != 0) XDestroyWindow(display_, pane_);
        XCloseDisplay(display_);
    }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    unsigned long id() const { return pane_; }

    // Takes what the connection heard: a new size of the given window (or of the pane, by
    // someone else) places the pane anew. False once the given window is gone.
    bool follow() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == DestroyNotify &&
                (event.xdestroywindow.window == parent_ || event.xdestroywindow.window == pane_))
                gone_ = true;
            if (event.type != ConfigureNotify || gone_) continue;
            const XConfigureEvent& c = event.xconfigure;
            if (c.window == parent_) place(placeIn({c.width, c.height}));
            else if (c.window == pane_ && !(Rect{c.x, c.y, c.width, c.height} == placed_)) place(placed_, true);
        }
        return !gone_;
    }

private:
    // The pane's place in a window of that size: the window itself, or the desktop's size in
    // its middle.
    Rect placeIn(Size window) const {
        const int w = std::clamp(window.w, 1, limit_.w);
        const int h = std::clamp(window.h, 1, limit_.h);
        return {(window.w - w) / 2, (window.h - h) / 2, w, h};
    }

    void place(const Rect& at, bool again = false) {
        if (at == placed_ && !again) return;
        XMoveResizeWindow(display_, pane_, at.x, at.y, static_cast<unsigned>(at.w),
                          static_cast<unsigned>(at.h));
        XFlush(display_);
        placed_ = at;
    }

    Display* display_ = nullptr;
    unsigned long parent_;
    Size limit_;
    Window pane_ = 0;
    Rect placed_{};
    bool gone_ = false;
};

// The pane wrapped for SDL with a software renderer, which draws through the window's own
// visual whatever the screensaver chose for it and needs no GL context. Structure and exposure
// events are asked for: they tell of a new size, a redraw, and the pane's destruction.
SDL_Window* wrapForSdl(unsigned long id, std::string& error) {
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    if (window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        SDL_DestroyWindow(window);
        return nullptr;
    }
    watchForLoss(window);
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    return window;
}

// The screensaver's window: the drawer's, in a pane of our own, with no keys: they and the
// pointer belong to the screensaver, which ends the run, and all are let pass.
class ForeignWindow final : public LiveWindow {
public:
    ForeignWindow(SDL_Window* window, SDL_Renderer* renderer, Pane& pane, const ForeignRun& how)
        : LiveWindow(how.pages, how.rateShown), window_(window), pane_(pane) {
        draw(window_, renderer, Rendering::Software, *how.look);
    }
    ~ForeignWindow() override {
        drawer_.reset();
        SDL_DestroyWindow(window_);  // SDL leaves a window it did not make in place
    }

private:
    void take(const SDL_Event& event) override {
        if (event.type == SDL_SYSWMEVENT && isWindowLoss(event)) lost_ = true;
    }
    bool closing() override {
        if (!pane_.follow() || takeLossError()) lost_ = true;
        return lost_;
    }

    SDL_Window* window_;
    Pane& pane_;
    bool lost_ = false;  // the screensaver destroyed the window: the run ends as by Esc
};

}  // namespace

std::optional<int> runInForeignWindow(const ForeignRun& how,
                                      const volatile std::sig_atomic_t& closeSignalled,
                                      std::string& error) {
    guardDisplay();
    const unsigned long id = checkedWindow(how.window, error);
    if (id == 0) return std::nullopt;
    Pane pane(id, desktopSizeOf(nullptr), error);
    if (pane.id() == 0) return std::nullopt;
    SDL_Window* window = wrapForSdl(pane.id(), error);
    if (window == nullptr) return std::nullopt;
    SDL_Renderer* renderer = createRenderer(window, Rendering::Software);
    if (renderer == nullptr) {
        error = SDL_GetError();
        SDL_DestroyWindow(window);
        return std::nullopt;
    }
    return ForeignWindow(window, renderer, pane, how).run(closeSignalled);
}

}  // namespace glasspane::window
