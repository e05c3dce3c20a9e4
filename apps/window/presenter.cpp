#include "presenter.h"

#include <cstring>

namespace glasspane::window {

namespace {

bool samePicture(const pc::Picture& a, const pc::Picture& b) {
    return a.width == b.width && a.height == b.height && a.textMode == b.textMode &&
           a.palette == b.palette && a.indices == b.indices;
}

Size lookSize(const pc::Picture& picture, pc::Look look) {
    const int h = look == pc::Look::Blend ? picture.height / 2 : picture.height;
    return {picture.width, h};
}

}  // namespace

Presenter::Presenter(SDL_Renderer* renderer) : renderer_(renderer) {}

Presenter::~Presenter() {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (source_ != nullptr) SDL_DestroyTexture(source_);
}

void Presenter::invalidate() {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (source_ != nullptr) SDL_DestroyTexture(source_);
    prescaled_ = nullptr;
    source_ = nullptr;
    sourceSize_ = {};
    planOutput_ = {};
    uploaded_ = false;
}

bool Presenter::update(const pc::Picture& picture, pc::Look look) {
    if (uploaded_ && look == shownLook_ && samePicture(picture, shown_)) return false;
    shown_.width = picture.width;
    shown_.height = picture.height;
    shown_.textMode = picture.textMode;
    shown_.palette = picture.palette;
    shown_.indices = picture.indices;  // reuses the storage once it has grown
    shownLook_ = look;
    upload();
    return true;
}

void Presenter::ensureTextures(Size source, Size output) {
    if (source_ == nullptr || !(source == sourceSize_)) {
        if (source_ != nullptr) SDL_DestroyTexture(source_);
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, source.w, source.h);
        if (source_ != nullptr) SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        sourceSize_ = source;
        planOutput_ = {};
    }
    if (output == planOutput_) return;
    planOutput_ = output;
    plan_ = planScaling(source, output);
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    prescaled_ = nullptr;
    if (plan_.linearDown && SDL_RenderTargetSupported(renderer_)) {
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, plan_.prescaled.w,
                                       plan_.prescaled.h);
        if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
}

void Presenter::upload() {
    const Size source = lookSize(shown_, shownLook_);
    if (shown_.textMode || source.w <= 0 || source.h <= 0) {
        uploaded_ = false;
        return;
    }
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    ensureTextures(source, {ow, oh});
    if (source_ == nullptr) return;

    const std::uint32_t* pixels = nullptr;
    if (shownLook_ == pc::Look::Lines) {
        pc::toArgb32(shown_, argb_);
        pixels = argb_.data();
    } else {
        pc::renderLook(shown_, shownLook_, rgb_);
        argb_.resize(static_cast<std::size_t>(rgb_.width) * rgb_.height);
        const std::uint8_t* p = rgb_.rgb.data();
        for (auto& pixel : argb_) {
            pixel = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            p += 3;
        }
        pixels = argb_.data();
    }
    SDL_UpdateTexture(source_, nullptr, pixels, source.w * 4);
    uploaded_ = true;
}

void Presenter::present() {
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (uploaded_ && source_ != nullptr && ow > 0 && oh > 0) {
        ensureTextures(sourceSize_, {ow, oh});
        const SDL_Rect target{plan_.target.x, plan_.target.y, plan_.target.w, plan_.target.h};
        if (prescaled_ != nullptr) {
            SDL_SetRenderTarget(renderer_, prescaled_);
            SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
        } else {
            // Whole factors on both axes (or no render targets): one nearest-neighbour copy.
            if (plan_.linearDown) SDL_SetTextureScaleMode(source_, SDL_ScaleModeLinear);
            SDL_RenderCopy(renderer_, source_, nullptr, &target);
            SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        }
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace glasspane::window
