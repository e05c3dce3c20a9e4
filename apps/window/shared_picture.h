// The picture of a window on X in memory shared with the server, exactly the picture's size and
// in the screen's own pixels (32-bit 0xRRGGBB), so that the server takes it straight into the
// window: one copy of whole rows, no conversion, nothing of the bars. The bars and the corner's
// words are plain fills of the window. Where the window is not on X, its visual has other
// pixels or the server shares no memory with this client, there is none, and the window's
// surface is drawn into instead.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "screen_fit.h"

namespace glasspane::window {

class SharedPicture {
public:
    // A picture of `size` for the window, or null where there can be none.
    static std::unique_ptr<SharedPicture> make(SDL_Window* window, Size size);
    ~SharedPicture();
    SharedPicture(const SharedPicture&) = delete;
    SharedPicture& operator=(const SharedPicture&) = delete;

    Size size() const { return size_; }
    std::uint32_t* pixels() const { return pixels_; }
    std::size_t pitch() const { return pitch_; }  // in pixels

    // Fills those places of the window with 0xRRGGBB.
    void fill(const std::vector<SDL_Rect>& places, std::uint32_t colour);
    // Puts the picture into the window with its top left corner at `at`; `after` is filled over
    // it in black (the first) and white (the rest). Returns once the server has taken it (the
    // memory may be written again), false on an error.
    bool put(int x, int y, const std::vector<SDL_Rect>& after);

    struct Parts;  // the connection's, the segment's and the image's handles

private:
    SharedPicture() = default;

    std::unique_ptr<Parts> parts_;
    Size size_{};
    std::uint32_t* pixels_ = nullptr;
    std::size_t pitch_ = 0;
};

}  // namespace glasspane::window
