// The DOS pass's loops for the 386 (lights_386.h), run as 32-bit host code, against the portable
// forms they stand for: the line-pair window of the three lights' cut windows
// (buildLinePairWindowPlain) at every light position, on the disc and on a texture of every byte
// value, and the planes' lines through the map (drawPlanePicturesPlain) for maps that reach every
// window entry. Prints one line; exit code 0 when every case holds, 1 at the first that does not.
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "display/display.h"
#include "lights/disc_texture.h"
#include "lights/light_render.h"
#include "lights_386.h"

namespace {

using namespace glasspane;

// A little generator of its own, so that every run checks the same cases.
struct Sequence {
    std::uint32_t state = 12345;
    std::uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

LightState at(unsigned angle) {
    const auto t = static_cast<std::uint16_t>(angle & 0xFFu);
    return LightState{t, t, t};
}

// The entry where the 386 form's line-pair window first differs from the cut windows', or -1.
long firstDifferentLinePair(ConstDiscTexture texture, const std::uint8_t* lineBytes, const Lights& lights) {
    std::vector<std::uint8_t> windows(3 * LightWindowBytes);
    std::vector<std::uint16_t> plain(LinePairWindowEntries), fast(LinePairWindowEntries);
    const auto window = [&](int light) { return LightWindow{windows.data() + light * LightWindowBytes, LightWindowBytes}; };
    for (int light = 0; light < 3; ++light) cutWindowOf(lights[light], texture, window(light));
    buildLinePairWindowPlain(window(0), window(1), window(2), LinePairWindow{plain.data(), LinePairWindowEntries});
    buildLightLinePairs(lineBytes, lights, LinePairWindow{fast.data(), LinePairWindowEntries});
    for (std::uint32_t k = 0; k < LinePairWindowEntries; ++k) {
        if (plain[k] != fast[k]) return static_cast<long>(k);
    }
    return -1;
}

bool linePairsHold(const char* what, ConstDiscTexture texture) {
    std::vector<std::uint8_t> lineBytes(DiscTextureBytes);
    buildDiscLineBytes(texture, DiscLineBytes{lineBytes.data(), DiscTextureBytes});
    // Every angle for each light, together and apart, so that every window position is each
    // light's, and the three windows lie in every order.
    for (unsigned t = 0; t < 256; ++t) {
        const Lights cases[] = {{at(t), at(t), at(t)}, {at(t), at(t + 85), at(t + 170)},
                                {at(t + 170), at(t), at(t + 85)}, {at(255 - t), at(7 * t), at(t)}};
        for (const Lights& lights : cases) {
            const long k = firstDifferentLinePair(texture, lineBytes.data(), lights);
            if (k >= 0) {
                std::printf("FAIL: %s, lights at angles %u, %u, %u: line-pair entry %ld differs from the cut windows'\n",
                            what, lights[0].a, lights[1].a, lights[2].a, k);
                return false;
            }
        }
    }
    return true;
}

bool planesHold(const char* what, const std::vector<std::uint16_t>& pairs, const std::vector<std::uint16_t>& map) {
    std::vector<std::uint8_t> plain(PlanePicturesBytes), fast(PlanePicturesBytes, 0xA5);
    drawPlanePicturesPlain(ConstLinePairWindow{pairs.data(), LinePairWindowEntries},
                           ConstRefractionMap{map.data(), RefractionMapEntries}, PlanePictures{plain.data(), PlanePicturesBytes});
    for (std::uint8_t plane = 0; plane < 4; ++plane) {
        drawPlane(pairs.data(), map.data() + plane, fast.data() + plane * PlanePictureBytes);
    }
    for (std::uint32_t i = 0; i < PlanePicturesBytes; ++i) {
        if (plain[i] != fast[i]) {
            std::printf("FAIL: %s: plane %u, offset %u is %02X, the plain form's %02X\n", what,
                        i / PlanePictureBytes, i % PlanePictureBytes, fast[i], plain[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    std::vector<std::uint8_t> disc(DiscTextureBytes);
    buildDiscTexture(DiscTexture{disc.data(), DiscTextureBytes});
    // Every byte value in every place of a dword, red's clamped levels among them.
    std::vector<std::uint8_t> everyByte(DiscTextureBytes);
    for (std::uint32_t i = 0; i < DiscTextureBytes; ++i) everyByte[i] = static_cast<std::uint8_t>(i * 7u + i / 320u);
    if (!linePairsHold("the disc", ConstDiscTexture{disc.data(), DiscTextureBytes}) ||
        !linePairsHold("a texture of every byte", ConstDiscTexture{everyByte.data(), DiscTextureBytes})) {
        return 1;
    }

    // Pairs of every bit pattern; maps through every entry, in order and scattered, with the
    // border's last entry.
    Sequence sequence;
    std::vector<std::uint16_t> pairs(LinePairWindowEntries);
    for (auto& pair : pairs) pair = static_cast<std::uint16_t>(sequence.next());
    std::vector<std::uint16_t> ordered(RefractionMapEntries), scattered(RefractionMapEntries);
    for (std::uint32_t p = 0; p < RefractionMapEntries; ++p) {
        ordered[p] = static_cast<std::uint16_t>(p % LinePairWindowEntries);
        scattered[p] = static_cast<std::uint16_t>(p % 7 == 0 ? LinePairWindowEntries - 1 : sequence.next() % LinePairWindowEntries);
    }
    if (!planesHold("the map in window order", pairs, ordered) || !planesHold("a scattered map", pairs, scattered)) {
        return 1;
    }
    std::printf("the 386 loops match the portable forms: 2048 light positions' line pairs, 2 maps' planes\n");
    return 0;
}
