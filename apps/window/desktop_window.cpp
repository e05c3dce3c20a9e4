#include "desktop_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <SDL_opengl.h>

#include "data/pages.h"
#include "frame_pacer.h"
#include "host/host_clock.h"
#include "host/look.h"
#include "host/system_run.h"
#include "key_input.h"
#include "leak_check.h"
#include "lost_window.h"
#include "presenter.h"
#include "run_ending.h"
#include "screen_fit.h"
#include "server_size.h"

namespace glasspane::window {

namespace {

int displayOf(SDL_Window* window) { return std::max(SDL_GetWindowDisplayIndex(window), 0); }

constexpr int FallbackLimit = 8192;  // when the desktop's size cannot be had

// A GL that rasterises on the processor (Mesa's llvmpipe, softpipe, swrast): its filtering of
// the whole screen on every present costs more than the rest of the program together.
bool rasterisesInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::string_view(info.name).substr(0, 6) != "opengl")
        return false;
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    const auto* name = reinterpret_cast<const char*>(getString(GL_RENDERER));
    if (name == nullptr) return false;
    const std::string_view gl(name);
    for (const std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (gl.find(soft) != std::string_view::npos) return true;
    return false;
}

SDL_Renderer* createRenderer(SDL_Window* window) {
    // No vsync: the loop paces itself, and presents only when the picture changed.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    // A software GL gives way to X's shared memory. Only X has such a path: on Wayland SDL shows
    // even the software renderer's surface through a GL renderer of its own, so the GL renderer
    // is kept (it scales the small picture itself, which costs less than drawing the whole
    // window on the processor and copying it through the same GL).
    if (renderer != nullptr && isX11(window) && rasterisesInSoftware(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (renderer == nullptr) {
        // Straight to the window through shared memory, not through a GL context made behind it;
        // elsewhere that hint would leave no renderer at all.
        if (isX11(window)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

// The largest size worth rendering: the desktop's. A window made larger by another program
// (a window manager obeys nobody's maximum) is brought back to it before anything is drawn.
Size desktopSizeOf(SDL_Window* window) {
    SDL_Rect desktop{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(displayOf(window), &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0)
        return {FallbackLimit, FallbackLimit};
    return {desktop.w, desktop.h};
}

int refreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(displayOf(window), &mode) == 0) return mode.refresh_rate;
    return 0;
}

class DesktopWindow {
public:
    DesktopWindow(Screen screen, const DesktopRun& how)
        : screen_(screen),
          pacer_(refreshRateOf(screen.window)),
          run_(host::hostLocalTick, how.pages ? *how.pages : builtInPages()),
          look_(how.look),
          windowed_(how.windowed) {
        presenter_.emplace(screen_.renderer);
    }
    ~DesktopWindow() {
        lookForLeaksBeforeSdlUnloads();
        presenter_.reset();
        closeScreen(screen_);
    }
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    int run(const volatile std::sig_atomic_t& signalled) {
        return runLive(
            run_, pacer_, signalled,
            [this] {
                pumpEvents();
                if (lost_ || takeLossError()) reopen();
                return closing_;
            },
            [this] { show(); });
    }

private:
    void pumpEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            switch (event.type) {
            case SDL_QUIT:
                endIfDisplayLost(screen_.window);
                closing_ = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                command(handleKey(run_.pc(), event.key));
                break;
            case SDL_WINDOWEVENT:
                windowEvent(event.window);
                break;
            case SDL_SYSWMEVENT:
                if (isWindowLoss(event)) lost_ = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
                redraw_ = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
                presenter_->invalidate();
                redraw_ = true;
                break;
            default:
                break;
            }
        }
    }

    void windowEvent(const SDL_WindowEvent& event) {
        switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closing_ = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            keepWithinDesktop();
            redraw_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            redraw_ = true;
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            pacer_.setRefreshRate(refreshRateOf(screen_.window));
            redraw_ = true;
            break;
        default:
            break;
        }
    }

    // The window was destroyed by someone else: the system runs on in a new one. Without one,
    // nobody could reach Esc, so the system is closed as a user would.
    void reopen() {
        lost_ = false;
        presenter_.reset();
        closeScreen(screen_);
        std::string error;
        if (auto screen = openScreen(error, windowed_)) {
            screen_ = *screen;
            presenter_.emplace(screen_.renderer);
            pacer_.setRefreshRate(refreshRateOf(screen_.window));
            redraw_ = true;
        } else {
            std::fprintf(stderr, "glasspane: the window was lost and cannot be opened again (%s)\n",
                         error.c_str());
            closing_ = true;
        }
        takeLossError();
    }

    void command(WindowCommand command) {
        switch (command) {
        case WindowCommand::NextLook:
            look_ = &host::nextLook(*look_);
            break;
        case WindowCommand::ToggleFullScreen:
            toggleFullScreen();
            break;
        case WindowCommand::None:
            break;
        }
    }

    void toggleFullScreen() {
        SDL_Window* w = screen_.window;
        if (w == nullptr) return;
        windowed_ = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
        if (windowed_) {
            SDL_SetWindowFullscreen(w, 0);
            SDL_Rect usable{0, 0, 960, 720};
            SDL_GetDisplayUsableBounds(displayOf(w), &usable);
            const Size size = windowedSize({usable.w, usable.h});
            SDL_SetWindowSize(w, size.w, size.h);
            SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED_DISPLAY(displayOf(w)),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(displayOf(w)));
            SDL_ShowCursor(SDL_ENABLE);
        } else {
            // Sized to the desktop first, for sessions without a window manager to obey the
            // full-screen request.
            SDL_Rect desktop{0, 0, 0, 0};
            if (SDL_GetDisplayBounds(displayOf(w), &desktop) == 0) {
                SDL_SetWindowPosition(w, desktop.x, desktop.y);
                SDL_SetWindowSize(w, desktop.w, desktop.h);
            }
            SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
            SDL_ShowCursor(SDL_DISABLE);
        }
        redraw_ = true;
    }

    // Brings a window larger than the desktop back to the desktop's size; true when it fits.
    // A renderer that drew while the window was larger may keep buffers of that size (a software
    // GL sizes them from the server as it draws): it is made anew once the window is back.
    bool keepWithinDesktop() {
        const bool fits = bringWithinDesktop();
        if (fits && renewRenderer_) {
            renewRenderer_ = false;
            presenter_.reset();
            SDL_DestroyRenderer(screen_.renderer);
            screen_.renderer = createRenderer(screen_.window);
            if (screen_.renderer == nullptr) {
                std::fprintf(stderr, "glasspane: no renderer for the window after its resize (%s)\n",
                             SDL_GetError());
                closing_ = true;
                return false;
            }
            presenter_.emplace(screen_.renderer);
            redraw_ = true;
        }
        return fits;
    }

    bool bringWithinDesktop() {
        SDL_Window* w = screen_.window;
        if (w == nullptr) return false;
        const Size limit = desktopSizeOf(w);
        SDL_SetWindowMaximumSize(w, limit.w, limit.h);
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(w, &width, &height);
        // The server may already hold a size that SDL has not heard of yet.
        if (const std::optional<Size> server = serverSizeOf(w)) {
            width = std::max(width, server->w);
            height = std::max(height, server->h);
        }
        if (width <= limit.w && height <= limit.h) return true;
        renewRenderer_ = true;
        const Uint32 fullScreen = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (fullScreen != 0) {
            // Full screen once more: the desktop's size, placed anew.
            SDL_SetWindowFullscreen(w, 0);
            SDL_SetWindowSize(w, limit.w, limit.h);
            SDL_SetWindowFullscreen(w, fullScreen);
        } else {
            SDL_SetWindowSize(w, std::min(width, limit.w), std::min(height, limit.h));
        }
        waitForServer(w);
        SDL_GetWindowSize(w, &width, &height);
        if (const std::optional<Size> server = serverSizeOf(w)) {
            width = std::max(width, server->w);
            height = std::max(height, server->h);
        }
        return width <= limit.w && height <= limit.h;
    }

    void show() {
        if (screen_.window == nullptr || !presenter_) return;
        // Nothing is drawn at a size no desktop has; the system runs on until it is back.
        if (!keepWithinDesktop()) return;
        // A minimised or hidden window shows nothing; the system runs on regardless.
        if ((SDL_GetWindowFlags(screen_.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0)
            return;
        run_.pc().scanOut(picture_);
        const bool changed = presenter_->update(picture_, *look_);
        // A software GL takes the window's size from the server as it draws, so the server's size
        // is read once more after the drawing: a window made huge meanwhile is not presented into
        // (its image would be larger than any request can carry); the next pass brings it back.
        if ((changed || redraw_) && presenter_->present([this] { return fitsOnServer(); })) {
            redraw_ = false;
        } else if (changed || redraw_) {
            renewRenderer_ = true;
            redraw_ = true;
        }
    }

    bool fitsOnServer() {
        const std::optional<Size> server = serverSizeOf(screen_.window);
        const Size limit = desktopSizeOf(screen_.window);
        return !server || (server->w <= limit.w && server->h <= limit.h);
    }

    Screen screen_;
    std::optional<Presenter> presenter_;
    FramePacer pacer_;
    host::SystemRun run_;
    pc::Picture picture_;
    const host::Look* look_;
    bool windowed_;  // kept when the window is opened again
    bool redraw_ = true;
    bool lost_ = false;
    bool closing_ = false;
    bool renewRenderer_ = false;  // the window was larger than the desktop while drawn into  // the window was closed: the system is closed as a user would
};


}  // namespace

std::optional<Screen> openScreen(std::string& error, bool windowed) {
    Screen screen;
    if (windowed) {
        SDL_Rect usable{0, 0, 960, 720};
        SDL_GetDisplayUsableBounds(0, &usable);
        const Size size = windowedSize({usable.w, usable.h});
        screen.window = SDL_CreateWindow("glasspane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         size.w, size.h,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    } else {
        // Opened over the whole desktop, so that it covers the screen even where no window
        // manager makes it full screen (a session started straight into it).
        SDL_Rect desktop{0, 0, 960, 720};
        SDL_GetDisplayBounds(0, &desktop);
        screen.window = SDL_CreateWindow(
            "glasspane", desktop.x, desktop.y, desktop.w, desktop.h,
            SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    }
    if (screen.window == nullptr) {
        error = SDL_GetError();
        return std::nullopt;
    }
    screen.renderer = createRenderer(screen.window);
    if (screen.renderer == nullptr) {
        error = SDL_GetError();
        SDL_DestroyWindow(screen.window);
        return std::nullopt;
    }
    SDL_ShowCursor(windowed ? SDL_ENABLE : SDL_DISABLE);
    watchForLoss(screen.window);
    return screen;
}

void closeScreen(Screen& screen) {
    if (screen.renderer != nullptr) SDL_DestroyRenderer(screen.renderer);
    if (screen.window != nullptr) SDL_DestroyWindow(screen.window);
    screen = {};
}

int runDesktop(Screen screen, const DesktopRun& how, const volatile std::sig_atomic_t& closeSignalled) {
    DesktopWindow desktop(screen, how);
    return desktop.run(closeSignalled);
}

}  // namespace glasspane::window
