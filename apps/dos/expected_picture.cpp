// glasspane-dos-expected START FPS PASS OUT.ppm: the picture that the emulated PC shows after pass
// PASS of the simulated clock, as a binary PPM of the scan-out (320 × 400), the DAC's 6-bit
// colours widened as (v << 2) | (v >> 4). GLASSTST.COM holds the same pass for a screenshot.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/pc/simulated_run.h"

namespace {
bool parseNumber(std::string_view text, std::uint32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}
}  // namespace

int main(int argc, char** argv) {
    std::uint32_t fps = 0;
    std::uint32_t pass = 0;
    const auto start = argc == 5 ? glasspane::pc::parseTimeOfDay(argv[1]) : std::nullopt;
    if (!start || !parseNumber(argv[2], fps) || fps == 0 || !parseNumber(argv[3], pass)) {
        std::fprintf(stderr, "usage: %s HH:MM:SS.cc FPS PASS OUT.ppm\n", argv[0]);
        return 2;
    }
    glasspane::pc::SimulatedRun run{*start, fps};
    if (run.startUp() != glasspane::Status::Running) {
        std::fprintf(stderr, "the system did not start\n");
        return 1;
    }
    for (std::uint32_t k = 0; k <= pass; ++k) {
        if (run.runPass() != glasspane::Status::Running) {
            std::fprintf(stderr, "the system ended at pass %u\n", k);
            return 1;
        }
    }
    glasspane::pc::Picture picture;
    run.pc().scanOut(picture);
    std::FILE* out = std::fopen(argv[4], "wb");
    if (out == nullptr) {
        std::perror(argv[4]);
        return 1;
    }
    std::fprintf(out, "P6\n%u %u\n255\n", unsigned{picture.width}, unsigned{picture.height});
    for (const std::uint8_t index : picture.indices) {
        const auto& colour = picture.palette[index];
        const unsigned char rgb[3] = {colour.r, colour.g, colour.b};
        std::fwrite(rgb, 1, 3, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
