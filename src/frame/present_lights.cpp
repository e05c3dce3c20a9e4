// The lights' part of a pass in portable C++. The DOS programs link a form of their own, written
// for the 386 (apps/dos), in its place.
#include "display/display.h"
#include "frame/system.h"
#include "lights/light_render.h"

namespace glasspane {

bool presentLights(Platform& platform, const Buffers& buffers, const Lights& lights) {
    // Each light's window is cut into its own buffer, the three become one line-pair window, and
    // the map takes every pixel's two line bytes from it straight into the planes' lines.
    const DiscTexture texture = buffers.discTexture();
    for (std::uint8_t light = 0; light < 3; ++light) {
        cutWindowOf(lights[light], texture, buffers.lightWindow(light));
    }
    const LinePairWindow linePairs = buffers.linePairWindow();
    buildLinePairWindow(buffers.lightWindow(0), buffers.lightWindow(1), buffers.lightWindow(2), linePairs);
    return presentThroughMap(platform, linePairs, buffers.refractionMap(), buffers.planePictures());
}

}  // namespace glasspane
