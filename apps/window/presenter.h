// Shows the emulated PC's picture in the window: uploads it only when it changed (or the window
// changed size), scales it into the centred 4:3 target and presents. Where whole factors fit, the
// renderer's nearest-neighbour copy does it all; where they do not, the whole-factor step is done
// while uploading and the renderer filters linearly down to the target. Redrawing without a new
// picture costs no upload. With the software renderer the picture is scaled on the processor
// once per change, to the same rule, straight into the window's surface, where the black bars
// around it are drawn once; a new picture sends only its own place to the display. On X that
// place is a picture of its own in memory shared with the server, which takes it as it is.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pictures/look.h"
#include "platform/pc/picture.h"
#include "platform/pc/scan_out.h"
#include "screen_fit.h"
#include "shared_picture.h"

namespace glasspane::window {

class Presenter {
public:
    explicit Presenter(SDL_Renderer* renderer);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Whether that picture in that look is the one last taken.
    bool shows(const pc::Picture& picture, const host::Look& look) const;
    // Pictures go to the server through a shared-memory image of their own size.
    bool sharesPicture() const { return shared_ != nullptr; }
    // Takes a new picture; false when it equals the one shown (nothing to upload or present).
    bool update(const pc::Picture& picture, const host::Look& look);
    // Draws what was last uploaded into the current output size and presents it, when
    // `mayPresent` (asked after the drawing) allows (the shared picture, never larger than the
    // picture, needs no asking); true when it was presented. Unless `whole`, only the picture is
    // sent where the bars around it are already shown.
    bool present(const std::function<bool()>& mayPresent = {}, bool whole = true);
    // The renderer lost its textures or targets: upload again at the next update.
    void invalidate();
    // A few words (digits, '.', 'f', 'p', 's', spaces) in the window's lower left corner, white
    // on a black box, at every present from now on; empty: none.
    void setCorner(std::string text) { corner_ = std::move(text); }
    // The window's surface may be new: its bars are drawn again at the next present.
    void forgetBars() {
        barred_ = nullptr;
        scaledInto_ = nullptr;
        sharedBars_ = {};
    }

private:
    Size outputSize() const;
    void upload(Size output);
    bool presentToSurface(const std::function<bool()>& mayPresent, bool whole);
    // Through the shared picture; none where there can be none (the surface is drawn then).
    std::optional<bool> presentShared(bool whole);
    void drawPicture(SDL_Surface* surface);
    // The shown picture scaled sharp to width × height into rows of `pitch` pixels: from its
    // indices where the look's pixels are the picture's own, else from the look's image.
    void scaleShown(std::uint16_t width, std::uint16_t height, std::uint32_t* pixels, std::size_t pitch);
    // The corner's box and its lit dots, for an output of that size (none without words).
    std::vector<SDL_Rect> cornerRects(Size output) const;

    SDL_Renderer* renderer_;
    SDL_Window* direct_ = nullptr;  // the software renderer's window, drawn into straight
    SDL_Surface* barred_ = nullptr;  // its surface, once the bars are drawn in it
    Size barredSize_{};
    Size barredPicture_{};  // the picture's size when the bars were drawn
    SDL_Surface* scaledInto_ = nullptr;  // the surface that holds the picture last taken
    std::unique_ptr<SharedPicture> shared_;  // the picture's place, shared with the X server
    bool sharedScaled_ = false;              // it holds the picture last taken
    bool sharedRefused_ = false;             // there can be none: the surface is drawn into
    Size sharedBars_{};                      // the output size whose bars are shown around it
    SDL_Texture* texture_ = nullptr;  // the picture scaled up by whole factors
    Size textureSize_{};
    ScalePlan plan_{};
    Size planOutput_{};
    pc::Picture shown_{};
    const host::Look* shownLook_ = &host::defaultLook();
    bool uploaded_ = false;
    host::RgbImage rgb_{};
    bool fromIndices_ = false;  // drawing straight: the look's pixels are the picture's own,
    std::optional<pc::PixelTable> colours_;  // each index's colour as a pixel
    std::vector<std::uint32_t> argb_;
    std::vector<std::uint32_t> prescaled_;  // or, drawing straight, the picture at the target size
    std::string corner_;
};

}  // namespace glasspane::window
