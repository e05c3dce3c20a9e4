// glasspane on a desktop: the whole system on the emulated PC, its picture in a full-screen
// window at 4:3, the host's keyboard feeding the keyboard controller, the host's local time
// feeding the time of day. Ends the way the system ends: text mode, the credits, its exit code.
#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "data/pages.h"
#include "frame/system.h"
#include "frame_pacer.h"
#include "key_input.h"
#include "lost_window.h"
#include "platform/pc/emulated_pc.h"
#include "platform/pc/look.h"
#include "platform/pc/time_of_day.h"
#include "presenter.h"
#include "screen_fit.h"

namespace {

using namespace glasspane;

constexpr int NoDisplayExitCode = 2;
constexpr int NoRendererExitCode = 3;
constexpr std::uint8_t EscPressCode = 0x01;

volatile std::sig_atomic_t closeRequested = 0;

extern "C" void requestClose(int) { closeRequested = 1; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = requestClose;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int noDisplay(const std::string& detail) {
    std::fprintf(stderr, "glasspane: no display to show the window on (%s)\n", detail.c_str());
    return NoDisplayExitCode;
}

bool isHeadlessDriver(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

int displayOf(SDL_Window* window) { return std::max(SDL_GetWindowDisplayIndex(window), 0); }

int refreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(displayOf(window), &mode) == 0) return mode.refresh_rate;
    return 0;
}

struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// A full-screen window with a renderer, or the reason there is none.
std::optional<Screen> openScreen(std::string& error) {
    // Opened over the whole desktop, so that it covers the screen even where no window manager
    // makes it full screen (a session started straight into it).
    SDL_Rect desktop{0, 0, 960, 720};
    SDL_GetDisplayBounds(0, &desktop);
    Screen screen;
    screen.window = SDL_CreateWindow(
        "glasspane", desktop.x, desktop.y, desktop.w, desktop.h,
        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (screen.window == nullptr) {
        error = SDL_GetError();
        return std::nullopt;
    }
    // No vsync: the loop paces itself, and presents only when the picture changed.
    screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_ACCELERATED);
    if (screen.renderer == nullptr)
        screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_SOFTWARE);
    if (screen.renderer == nullptr) {
        error = SDL_GetError();
        SDL_DestroyWindow(screen.window);
        return std::nullopt;
    }
    SDL_ShowCursor(SDL_DISABLE);
    window::watchForLoss(screen.window);
    return screen;
}

void closeScreen(Screen& screen) {
    if (screen.renderer != nullptr) SDL_DestroyRenderer(screen.renderer);
    if (screen.window != nullptr) SDL_DestroyWindow(screen.window);
    screen = {};
}

class DesktopWindow {
public:
    explicit DesktopWindow(Screen screen)
        : screen_(screen), pacer_(refreshRateOf(screen.window)) {
        presenter_.emplace(screen_.renderer);
    }
    ~DesktopWindow() {
        presenter_.reset();
        closeScreen(screen_);
    }
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    int run() {
        System system(pc_, builtInPages());
        pc_.setTick(pc::hostLocalTick());
        Status status = system.startUp();
        while (status == Status::Running) {
            pumpEvents();
            if (lost_ || window::takeLossError()) reopen();
            // Every way of closing leaves as a user would: Esc's press code is the last thing
            // the keyboard controller delivered when the pass polls it.
            if (closeRequested != 0) pc_.receiveScanCode(EscPressCode);
            pc_.setTick(pc::hostLocalTick());
            status = system.runPass();
            if (status == Status::Ended) break;
            show();
            pacer_.waitForNextPass();
        }
        const std::string_view console = pc_.console();
        std::fwrite(console.data(), 1, console.size(), stdout);
        std::fflush(stdout);
        return pc_.exitCode().value_or(0);
    }

private:
    void pumpEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            switch (event.type) {
            case SDL_QUIT:
                closeRequested = 1;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                command(window::handleKey(pc_, event.key));
                break;
            case SDL_WINDOWEVENT:
                windowEvent(event.window);
                break;
            case SDL_SYSWMEVENT:
                if (window::isWindowLoss(event)) lost_ = true;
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
            closeRequested = 1;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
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
        if (auto screen = openScreen(error)) {
            screen_ = *screen;
            presenter_.emplace(screen_.renderer);
            pacer_.setRefreshRate(refreshRateOf(screen_.window));
            redraw_ = true;
        } else {
            std::fprintf(stderr, "glasspane: the window was lost and cannot be opened again (%s)\n",
                         error.c_str());
            closeRequested = 1;
        }
        window::takeLossError();
    }

    void command(window::WindowCommand command) {
        switch (command) {
        case window::WindowCommand::ToggleLook:
            look_ = look_ == pc::Look::Lines ? pc::Look::Blend : pc::Look::Lines;
            break;
        case window::WindowCommand::ToggleFullScreen:
            toggleFullScreen();
            break;
        case window::WindowCommand::None:
            break;
        }
    }

    void toggleFullScreen() {
        SDL_Window* w = screen_.window;
        if (w == nullptr) return;
        if ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0) {
            SDL_SetWindowFullscreen(w, 0);
            SDL_Rect usable{0, 0, 960, 720};
            SDL_GetDisplayUsableBounds(displayOf(w), &usable);
            const window::Size size = window::windowedSize({usable.w, usable.h});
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

    void show() {
        if (screen_.window == nullptr || !presenter_) return;
        // A minimised or hidden window shows nothing; the system runs on regardless.
        if ((SDL_GetWindowFlags(screen_.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0)
            return;
        pc_.scanOut(picture_);
        const bool changed = presenter_->update(picture_, look_);
        if (changed || redraw_) {
            presenter_->present();
            redraw_ = false;
        }
    }

    Screen screen_;
    std::optional<window::Presenter> presenter_;
    window::FramePacer pacer_;
    pc::EmulatedPc pc_;
    pc::Picture picture_;
    pc::Look look_ = pc::Look::Lines;
    bool redraw_ = true;
    bool lost_ = false;
};

}  // namespace

int main(int, char**) {
    // The window takes SIGINT and SIGTERM itself, to leave through the system's own exit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    installSignalHandlers();
    // Without a runtime directory there is no Wayland session to reach; probing for one only
    // prints a warning of its own. (SDL_VIDEODRIVER, when set, still wins.)
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((runtimeDir == nullptr || *runtimeDir == '\0') && (wayland == nullptr || *wayland != '/'))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return noDisplay(SDL_GetError());
    // With no display named, SDL may fall back to a driver that shows nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || isHeadlessDriver(driver)) {
        SDL_Quit();
        return noDisplay(std::string("video driver: ") + (driver != nullptr ? driver : "none"));
    }
    std::string error;
    std::optional<Screen> screen = openScreen(error);
    if (!screen) {
        SDL_Quit();
        std::fprintf(stderr, "glasspane: cannot open a window (%s)\n", error.c_str());
        return NoRendererExitCode;
    }
    int code = 0;
    {
        DesktopWindow desktop(*screen);
        code = desktop.run();
    }
    SDL_Quit();
    return code;
}
