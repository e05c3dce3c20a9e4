#include "presenter.h"

#include <algorithm>

namespace glasspane::window {

namespace {

bool samePicture(const pc::Picture& a, const pc::Picture& b) {
    return a.width == b.width && a.height == b.height && a.textMode == b.textMode &&
           a.palette == b.palette && a.indices == b.indices;
}

Size lookSize(const pc::Picture& picture, const host::Look& look) {
    return {look.outputWidth(picture.width), look.outputHeight(picture.height)};
}

// Nearest-neighbour by whole factors: every pixel becomes an fx × fy block.
void scaleUp(const std::vector<std::uint32_t>& from, Size fromSize, Size toSize,
             std::vector<std::uint32_t>& to) {
    const int fx = toSize.w / fromSize.w;
    const int fy = toSize.h / fromSize.h;
    to.resize(static_cast<std::size_t>(toSize.w) * toSize.h);
    for (int y = 0; y < fromSize.h; ++y) {
        std::uint32_t* row = &to[static_cast<std::size_t>(y) * fy * toSize.w];
        const std::uint32_t* in = &from[static_cast<std::size_t>(y) * fromSize.w];
        for (int x = 0; x < fromSize.w; ++x) std::fill_n(row + x * fx, fx, in[x]);
        for (int k = 1; k < fy; ++k) std::copy_n(row, toSize.w, row + k * toSize.w);
    }
}

}  // namespace

Presenter::Presenter(SDL_Renderer* renderer) : renderer_(renderer) {}

Presenter::~Presenter() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

void Presenter::invalidate() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    textureSize_ = {};
    planOutput_ = {};
    uploaded_ = false;
}

Size Presenter::outputSize() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {w, h};
}

bool Presenter::update(const pc::Picture& picture, const host::Look& look) {
    if (uploaded_ && &look == shownLook_ && samePicture(picture, shown_)) return false;
    shown_.width = picture.width;
    shown_.height = picture.height;
    shown_.textMode = picture.textMode;
    shown_.palette = picture.palette;
    shown_.indices = picture.indices;  // reuses the storage once it has grown
    shownLook_ = &look;
    upload(outputSize());
    return true;
}

void Presenter::upload(Size output) {
    uploaded_ = false;
    const Size source = lookSize(shown_, *shownLook_);
    if (shown_.textMode || source.w <= 0 || source.h <= 0 || output.w <= 0 || output.h <= 0)
        return;
    plan_ = planScaling(source, output);
    planOutput_ = output;
    // Whole factors on both axes: the renderer's nearest-neighbour copy is exact on its own.
    const Size size = plan_.linearDown ? plan_.prescaled : source;
    if (texture_ == nullptr || !(textureSize_ == size)) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, size.w, size.h);
        textureSize_ = size;
        if (texture_ == nullptr) return;
        // Every pixel is opaque: copied, not blended, which spares a software renderer a
        // blending pass over the whole screen.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    SDL_SetTextureScaleMode(texture_, plan_.linearDown ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);

    shownLook_->render(shown_, rgb_);
    host::toArgb32(rgb_, argb_);
    const std::vector<std::uint32_t>* pixels = &argb_;
    if (!(size == source)) {
        scaleUp(argb_, source, plan_.prescaled, prescaled_);
        pixels = &prescaled_;
    }
    SDL_UpdateTexture(texture_, nullptr, pixels->data(), size.w * 4);
    uploaded_ = true;
}

void Presenter::present() {
    const Size output = outputSize();
    // A new window size may need other factors: scale the kept picture anew.
    if (!(output == planOutput_)) upload(output);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (uploaded_ && texture_ != nullptr) {
        const SDL_Rect target{plan_.target.x, plan_.target.y, plan_.target.w, plan_.target.h};
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace glasspane::window
