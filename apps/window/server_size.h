// The window's size as the X server has it now. Another program may resize the window at any
// moment, and the server applies it at once; SDL learns of it only when it reads the event, while
// a software GL drawing into the window takes the server's size at every swap.
#pragma once

#include <SDL.h>

#include <optional>

#include "screen_fit.h"

namespace glasspane::window {

// Whether the window is an X window: the X server's parts (its size, the lost-window and lost-
// display paths, drawing through shared memory) belong to that video driver alone.
bool isX11(SDL_Window* window);
// The server's size of the window, or nothing where the video driver is not X11.
std::optional<Size> serverSizeOf(SDL_Window* window);
// Waits until the server has carried out every request made so far (a resize among them).
void waitForServer(SDL_Window* window);

}  // namespace glasspane::window
