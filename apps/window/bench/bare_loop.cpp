// The yardstick for the window's processor use: a bare SDL loop that uploads and presents a
// 320 × 400 streaming texture every display refresh, full screen and 4:3 like the window, for
// the given number of seconds (default 20), paced by the same clock.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame_pacer.h"
#include "screen_fit.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare loop: %s\n", SDL_GetError());
        return 1;
    }
    // Over the whole desktop, as the window opens, so both draw the same number of pixels.
    SDL_Rect desktop{0, 0, 960, 720};
    SDL_GetDisplayBounds(0, &desktop);
    SDL_Window* window = SDL_CreateWindow("glasspane bare loop", desktop.x, desktop.y, desktop.w,
                                          desktop.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Renderer* renderer = window != nullptr
                                 ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)
                                 : nullptr;
    if (renderer == nullptr && window != nullptr)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        std::fprintf(stderr, "bare loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, 320, 400);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);

    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(0, &mode);
    glasspane::window::FramePacer pacer(mode.refresh_rate);
    std::vector<std::uint32_t> pixels(320 * 400);
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds) * 1000;
    std::uint32_t frame = 0;
    while (SDL_GetTicks64() < end) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | ((static_cast<std::uint32_t>(i) + frame) & 0xFFu) * 0x010101u;
        ++frame;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
        int ow = 0;
        int oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        const glasspane::window::Rect r = glasspane::window::fitFourByThree({ow, oh});
        const SDL_Rect target{r.x, r.y, r.w, r.h};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderPresent(renderer);
        pacer.waitForNextPass();
    }
    std::printf("bare loop: %u frames in %d s at %d Hz\n", frame, seconds, pacer.refreshRate());
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
