// The picture the test page must show, made natively: the system on the simulated clock run to
// pass K, its scan-out put through the DAC's colours pixel by pixel, written as raw RGBA
// (width × height × 4 bytes). It shares nothing with the page's drawing code.
//   expected_picture HH:MM:SS.cc FPS PASS OUT.rgba
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "frame/system.h"
#include "host/simulated_run.h"
#include "platform/arguments.h"

namespace {

}  // namespace

int main(int argc, char** argv) {
    using namespace glasspane;
    std::uint32_t start = 0;
    std::uint32_t fps = 0;
    std::uint32_t lastPass = 0;
    if (argc != 5 || !parseTimeOfDay(argv[1], start) || !parseNumber(argv[2], fps) || fps == 0 ||
        !parseNumber(argv[3], lastPass)) {
        std::fprintf(stderr, "usage: expected_picture HH:MM:SS.cc FPS PASS OUT.rgba\n");
        return 2;
    }
    host::SimulatedRun run(start, fps);
    if (run.startUp() == Status::Ended) {
        std::fprintf(stderr, "the system ended at start-up\n");
        return 1;
    }
    while (run.passesRun() <= lastPass) {  // passes 0 to K
        if (run.runPass() == Status::Ended) {
            std::fprintf(stderr, "the system ended at pass %llu\n",
                         static_cast<unsigned long long>(run.passesRun()));
            return 1;
        }
    }
    pc::Picture picture;
    run.pc().scanOut(picture);
    if (picture.textMode) {
        std::fprintf(stderr, "the screen is in text mode\n");
        return 1;
    }
    std::vector<std::uint8_t> rgba;
    rgba.reserve(picture.indices.size() * 4u);
    for (const std::uint8_t index : picture.indices) {
        const pc::Rgb8 colour = picture.palette[index];
        rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, 0xFF});
    }
    std::ofstream out(argv[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    std::printf("%u %u\n", picture.width, picture.height);
    return 0;
}
