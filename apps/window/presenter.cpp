#include "presenter.h"

#include <algorithm>
#include <cstring>

#include "pictures/sharp_scale.h"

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

// The software renderer would scale through its own blits on every present; its window's
// surface is drawn into straight instead.
SDL_Window* softwareWindowOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strcmp(info.name, "software") != 0)
        return nullptr;
    return SDL_RenderGetWindow(renderer);
}

// The corner's letters, 3 × 5 dots each, a row a byte (its three low bits, left first).
struct Glyph {
    char letter;
    std::uint8_t rows[5];
};
constexpr Glyph Glyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'f', {3, 2, 7, 2, 2}},
    {'p', {7, 5, 7, 4, 4}}, {'s', {3, 4, 2, 1, 6}},
};
constexpr int CornerLetters = 10;  // the box's width in letters, whatever the words

}  // namespace

std::vector<SDL_Rect> Presenter::cornerRects(Size output) const {
    std::vector<SDL_Rect> rects;
    if (corner_.empty() || output.w <= 0 || output.h <= 0) return rects;
    const int dot = std::max(2, output.h / 400);
    const int boxHeight = 7 * dot;
    rects.push_back({0, output.h - boxHeight, (4 * CornerLetters + 1) * dot, boxHeight});
    int x = dot;
    const int top = output.h - 6 * dot;
    for (const char letter : corner_.substr(0, CornerLetters)) {
        for (const Glyph& glyph : Glyphs) {
            if (glyph.letter != letter) continue;
            for (int row = 0; row < 5; ++row)
                for (int column = 0; column < 3; ++column)
                    if ((glyph.rows[row] >> (2 - column) & 1) != 0)
                        rects.push_back({x + column * dot, top + row * dot, dot, dot});
        }
        x += 4 * dot;
    }
    return rects;
}

Presenter::Presenter(SDL_Renderer* renderer)
    : renderer_(renderer), direct_(softwareWindowOf(renderer)) {}

Presenter::~Presenter() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

void Presenter::invalidate() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    textureSize_ = {};
    planOutput_ = {};
    uploaded_ = false;
    barred_ = nullptr;
    scaledInto_ = nullptr;
    shared_.reset();
    sharedScaled_ = false;
    sharedBars_ = {};
}

Size Presenter::outputSize() const {
    int w = 0;
    int h = 0;
    if (direct_ != nullptr) SDL_GetWindowSizeInPixels(direct_, &w, &h);
    else SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {w, h};
}

bool Presenter::shows(const pc::Picture& picture, const host::Look& look) const {
    return uploaded_ && &look == shownLook_ && samePicture(picture, shown_);
}

bool Presenter::update(const pc::Picture& picture, const host::Look& look) {
    if (shows(picture, look)) return false;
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
    if (direct_ != nullptr) {
        // Scaled when it is drawn, straight into the window's surface; a look of the picture's
        // own pixels from the indices, through the palette as pixels.
        fromIndices_ = shownLook_->indexed && shownLook_->screenLinesPerLine == 1;
        if (fromIndices_) {
            pc::Dac::Pixels colours;
            for (std::size_t i = 0; i < colours.size(); ++i)
                colours[i] = 0xFF000000u | std::uint32_t{shown_.palette[i].r} << 16 |
                             std::uint32_t{shown_.palette[i].g} << 8 | shown_.palette[i].b;
            colours_.emplace(colours);
        } else {
            shownLook_->render(shown_, rgb_);
        }
        scaledInto_ = nullptr;
        sharedScaled_ = false;
        uploaded_ = true;
        return;
    }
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

bool Presenter::present(const std::function<bool()>& mayPresent, bool whole) {
    if (direct_ != nullptr) return presentToSurface(mayPresent, whole);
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
    if (const std::vector<SDL_Rect> corner = cornerRects(output); !corner.empty()) {
        SDL_RenderFillRect(renderer_, &corner.front());
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        SDL_RenderFillRects(renderer_, corner.data() + 1, static_cast<int>(corner.size() - 1));
    }
    // The drawing is carried out now (the renderer may hold it back until it presents), so that
    // what is asked afterwards holds for what it drew.
    if (mayPresent) {
        SDL_RenderFlush(renderer_);
        if (!mayPresent()) return false;
    }
    SDL_RenderPresent(renderer_);
    return true;
}

void Presenter::drawPicture(SDL_Surface* surface) {
    const auto width = static_cast<std::uint16_t>(plan_.target.w);
    const auto height = static_cast<std::uint16_t>(plan_.target.h);
    // The window's usual format has the pixels' own bytes (the alpha byte unused): the picture
    // is scaled straight into it. Any other is scaled apart and converted.
    if (surface->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(surface) &&
        surface->pitch % 4 == 0) {
        const auto pitch = static_cast<std::size_t>(surface->pitch / 4);
        auto* pixels = static_cast<std::uint32_t*>(surface->pixels) +
                       static_cast<std::size_t>(plan_.target.y) * pitch + static_cast<std::size_t>(plan_.target.x);
        scaleShown(width, height, pixels, pitch);
        return;
    }
    prescaled_.resize(std::size_t{width} * height);
    scaleShown(width, height, prescaled_.data(), width);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        prescaled_.data(), plan_.target.w, plan_.target.h, 32, plan_.target.w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (picture == nullptr) return;
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_Rect target{plan_.target.x, plan_.target.y, plan_.target.w, plan_.target.h};
    SDL_BlitSurface(picture, nullptr, surface, &target);
    SDL_FreeSurface(picture);
}

void Presenter::scaleShown(std::uint16_t width, std::uint16_t height, std::uint32_t* pixels, std::size_t pitch) {
    if (fromIndices_)
        host::scaleSharpToArgb32(host::IndexedImage{shown_.width, shown_.height, shown_.indices.data(), &*colours_},
                                 width, height, pixels, pitch);
    else
        host::scaleSharpToArgb32(rgb_, width, height, pixels, pitch);
}

std::optional<bool> Presenter::presentShared(bool whole) {
    const Size output = outputSize();
    if (!(output == planOutput_)) upload(output);
    // Nothing to show (text mode): the surface, all black, is shown, and the bars are drawn
    // anew with the next picture.
    if (!uploaded_) {
        sharedBars_ = {};
        return std::nullopt;
    }
    const Rect& target = plan_.target;
    const Size pictureSize{target.w, target.h};
    if (!shared_ || !(shared_->size() == pictureSize)) {
        shared_ = SharedPicture::make(direct_, pictureSize);
        sharedScaled_ = false;
        sharedBars_ = {};
        if (!shared_) {
            sharedRefused_ = true;
            return std::nullopt;
        }
    }
    if (!sharedScaled_) {
        scaleShown(static_cast<std::uint16_t>(target.w), static_cast<std::uint16_t>(target.h), shared_->pixels(),
                   shared_->pitch());
        sharedScaled_ = true;
    }
    // What is put is the picture's size alone, whatever the window's: no request is too large
    // for it, and the server's size need not be asked first.
    // The bars are the window's less the picture's place, filled once for each size.
    if (whole || !(sharedBars_ == output)) {
        shared_->fill({{0, 0, output.w, target.y},
                       {0, target.y + target.h, output.w, output.h - target.y - target.h},
                       {0, target.y, target.x, target.h},
                       {target.x + target.w, target.y, output.w - target.x - target.w, target.h}},
                      0x000000);
        sharedBars_ = output;
    }
    if (shared_->put(target.x, target.y, cornerRects(output))) return true;
    sharedBars_ = {};
    return false;
}

bool Presenter::presentToSurface(const std::function<bool()>& mayPresent, bool whole) {
    if (!sharedRefused_) {
        if (const std::optional<bool> shown = presentShared(whole)) return *shown;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(direct_);
    if (surface == nullptr) return false;
    const Size output{surface->w, surface->h};
    if (!(output == planOutput_)) upload(output);
    // The surface keeps what was drawn into it: the bars are drawn once for each surface and
    // size, and later pictures only cover the picture's place.
    const Size pictureSize = uploaded_ ? Size{plan_.target.w, plan_.target.h} : Size{};
    const bool barsShown = surface == barred_ && output == barredSize_ && pictureSize == barredPicture_;
    if (!barsShown) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        barred_ = surface;
        barredSize_ = output;
        barredPicture_ = pictureSize;
        whole = true;
    }
    if (uploaded_ && (scaledInto_ != surface || !barsShown)) {
        drawPicture(surface);
        scaledInto_ = surface;
    }
    const std::vector<SDL_Rect> corner = cornerRects(output);
    if (!corner.empty()) {
        // Over the bars or the picture: the picture is drawn there anew with the next one.
        SDL_FillRect(surface, &corner.front(), SDL_MapRGB(surface->format, 0, 0, 0));
        const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
        for (std::size_t i = 1; i < corner.size(); ++i) SDL_FillRect(surface, &corner[i], white);
        scaledInto_ = nullptr;
    }
    if (mayPresent && !mayPresent()) {
        barred_ = nullptr;  // drawn, but not shown
        scaledInto_ = nullptr;
        return false;
    }
    if (whole || !uploaded_) return SDL_UpdateWindowSurface(direct_) == 0;
    const SDL_Rect target[] = {{plan_.target.x, plan_.target.y, plan_.target.w, plan_.target.h},
                               corner.empty() ? SDL_Rect{0, 0, 0, 0} : corner.front()};
    return SDL_UpdateWindowSurfaceRects(direct_, target, corner.empty() ? 1 : 2) == 0;
}

}  // namespace glasspane::window
