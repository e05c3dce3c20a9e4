#include "server_size.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace glasspane::window {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

bool x11Of(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
           info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool isX11(SDL_Window* window) {
    SDL_SysWMinfo info;
    return x11Of(window, info);
}

std::optional<Size> serverSizeOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11Of(window, info)) return std::nullopt;
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border,
                     &depth) == 0)
        return std::nullopt;
    return Size{static_cast<int>(width), static_cast<int>(height)};
}

void waitForServer(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (x11Of(window, info)) XSync(info.info.x11.display, False);
}
#else
bool isX11(SDL_Window*) { return false; }
std::optional<Size> serverSizeOf(SDL_Window*) { return std::nullopt; }
void waitForServer(SDL_Window*) {}
#endif

}  // namespace glasspane::window
