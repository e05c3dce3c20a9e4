// Shows the emulated PC's picture in the window: uploads it only when it changed, scales it
// into the centred 4:3 target (nearest-neighbour by whole factors, then linear down where the
// factors do not fit) and presents. Redrawing without a new picture costs no upload.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/pc/emulated_pc.h"
#include "platform/pc/look.h"
#include "screen_fit.h"

namespace glasspane::window {

class Presenter {
public:
    explicit Presenter(SDL_Renderer* renderer);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Takes a new picture; false when it equals the one shown (nothing to upload or present).
    bool update(const pc::Picture& picture, pc::Look look);
    // Draws what was last uploaded into the current output size and presents it.
    void present();
    // The renderer lost its textures or targets: upload again at the next update.
    void invalidate();
    bool hasPicture() const { return uploaded_; }

private:
    void upload();
    void ensureTextures(Size source, Size output);

    SDL_Renderer* renderer_;
    SDL_Texture* source_ = nullptr;     // the picture, one texel a pixel
    SDL_Texture* prescaled_ = nullptr;  // render target for sharp bilinear
    Size sourceSize_{};
    ScalePlan plan_{};
    Size planOutput_{};
    pc::Picture shown_{};
    pc::Look shownLook_ = pc::Look::Lines;
    bool uploaded_ = false;
    pc::RgbImage rgb_{};
    std::vector<std::uint32_t> argb_;
};

}  // namespace glasspane::window
