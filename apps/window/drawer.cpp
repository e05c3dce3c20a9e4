#include "drawer.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <SDL_opengl.h>

#include "server_size.h"

namespace glasspane::window {

namespace {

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

}  // namespace

int displayOf(SDL_Window* window) { return std::max(SDL_GetWindowDisplayIndex(window), 0); }

SDL_Renderer* createRenderer(SDL_Window* window, Rendering rendering) {
    SDL_Renderer* renderer = nullptr;
    if (rendering == Rendering::Accelerated) {
        // No vsync: the loop paces itself, and presents only when there is something new.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        // A software GL gives way to X's shared memory. Only X has such a path: on Wayland SDL
        // shows even the software renderer's surface through a GL renderer of its own, so the GL
        // renderer is kept (it scales the small picture itself, which costs less than drawing
        // the whole window on the processor and copying it through the same GL).
        if (renderer != nullptr && isX11(window) && rasterisesInSoftware(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    if (renderer == nullptr) {
        // Straight to the window through shared memory, not through a GL context made behind it;
        // elsewhere that hint would leave no renderer at all.
        if (isX11(window)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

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

Drawer::Drawer(SDL_Window* window, SDL_Renderer* renderer, Rendering rendering,
               const host::Look& look, FramePacer& pacer)
    : window_(window), renderer_(renderer), rendering_(rendering), look_(&look), pacer_(pacer) {
    presenter_.emplace(renderer_);
    pacer_.setRefreshRate(refreshRateOf(window_));
}

Drawer::~Drawer() {
    presenter_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

void Drawer::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.windowID == SDL_GetWindowID(window_)) windowEvent(event.window);
        break;
    case SDL_RENDER_TARGETS_RESET:
        redraw_ = true;
        break;
    case SDL_RENDER_DEVICE_RESET:
        if (presenter_) presenter_->invalidate();
        redraw_ = true;
        break;
    default:
        break;
    }
}

void Drawer::windowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        keepWithinDesktop();
        if (presenter_) presenter_->forgetBars();
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        pacer_.setRefreshRate(refreshRateOf(window_));
        redraw_ = true;
        break;
    default:
        break;
    }
}

// Brings a window larger than the desktop back to the desktop's size; true when it fits.
// A renderer that drew while the window was larger may keep buffers of that size (a software
// GL sizes them from the server as it draws): it is made anew once the window is back.
bool Drawer::keepWithinDesktop(bool askServer) {
    if (renderer_ == nullptr) return false;
    const bool fits = bringWithinDesktop(askServer);
    if (fits && renewRenderer_) renew();
    return fits && renderer_ != nullptr;
}

void Drawer::renew() {
    // A window another client has destroyed is not given a renderer: SDL would make it on a
    // window the server no longer has. Its loss is heard of next, and the run goes on in a new one.
    if (isX11(window_) && !serverSizeOf(window_)) return;
    renewRenderer_ = false;
    presenter_.reset();
    SDL_DestroyRenderer(renderer_);
    renderer_ = createRenderer(window_, rendering_);
    if (renderer_ == nullptr) {
        std::fprintf(stderr, "glasspane: no renderer for the window after its resize (%s)\n",
                     SDL_GetError());
        return;
    }
    presenter_.emplace(renderer_);
    redraw_ = true;
}

bool Drawer::bringWithinDesktop(bool askServer) {
    const Size limit = desktopSizeOf(window_);
    // A window of someone else's keeps its owner's hints (SDL would also move it to where it
    // believes the window is, in the wrong coordinates for a window inside another).
    const bool own = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FOREIGN) == 0;
    if (own && !(limit == limit_)) {
        SDL_SetWindowMaximumSize(window_, limit.w, limit.h);
        limit_ = limit;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // The server may already hold a size that SDL has not heard of yet.
    if (askServer) {
        if (const std::optional<Size> server = serverSizeOf(window_)) {
            width = std::max(width, server->w);
            height = std::max(height, server->h);
        }
    }
    if (width <= limit.w && height <= limit.h) return true;
    renewRenderer_ = true;
    const Uint32 fullScreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (fullScreen != 0) {
        // Full screen once more: the desktop's size, placed anew.
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, limit.w, limit.h);
        SDL_SetWindowFullscreen(window_, fullScreen);
    } else {
        SDL_SetWindowSize(window_, std::min(width, limit.w), std::min(height, limit.h));
    }
    waitForServer(window_);
    SDL_GetWindowSize(window_, &width, &height);
    if (const std::optional<Size> server = serverSizeOf(window_)) {
        width = std::max(width, server->w);
        height = std::max(height, server->h);
    }
    return width <= limit.w && height <= limit.h;
}

bool Drawer::fitsOnServer() const {
    const std::optional<Size> server = serverSizeOf(window_);
    const Size limit = desktopSizeOf(window_);
    return !server || (server->w <= limit.w && server->h <= limit.h);
}

// Once a second the rate is worked out anew, in tenths, and shown from the next present on.
void Drawer::countPresent() {
    ++presented_;
    const auto now = std::chrono::steady_clock::now();
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(now - rateSince_).count() / 100;
    if (tenths < 10) return;
    const long long rate = presented_ * 100LL / tenths;  // pictures in ten seconds
    presenter_->setCorner(std::to_string(rate / 10) + "." + std::to_string(rate % 10) + " fps");
    presented_ = 0;
    rateSince_ = now;
}

void Drawer::show(const pc::EmulatedPc& pc) {
    if (renderer_ == nullptr || !presenter_) return;
    // Between the clock's ticks the picture stays as it is: nothing is asked of the display,
    // and the scan-out is not even read while the machine says its picture is the same.
    const std::uint64_t version = pc.pictureVersion();
    if (!redraw_ && shownVersion_ == version && shownLook_ == look_) return;
    pc.scanOut(picture_);
    if (!redraw_ && presenter_->shows(picture_, *look_)) {
        shownVersion_ = version;
        shownLook_ = look_;
        return;
    }
    // Nothing is drawn at a size no desktop has; the system runs on until it is back. A picture
    // put through shared memory is the picture's size in a window of any size, so then the
    // server is not asked for the window's size before each one (a round trip a picture): SDL
    // hears of a new size with the next events, and the window is brought back then.
    if (!keepWithinDesktop(!presenter_->sharesPicture())) return;
    // A minimised or hidden window shows nothing; the system runs on regardless.
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) return;
    presenter_->update(picture_, *look_);
    shownVersion_ = version;
    shownLook_ = look_;
    // A software GL takes the window's size from the server as it draws, so the server's size
    // is read once more after the drawing: a window made huge meanwhile is not presented into
    // (its image would be larger than any request can carry); the next pass brings it back.
    if (presenter_->present([this] { return fitsOnServer(); }, redraw_)) {
        redraw_ = false;
        if (rateShown_) countPresent();
    } else {
        renewRenderer_ = true;
        redraw_ = true;
    }
}

}  // namespace glasspane::window
