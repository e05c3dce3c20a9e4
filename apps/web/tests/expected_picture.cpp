// The picture the test page must show, made natively: the system on the simulated clock run to
// pass K, its scan-out put through the DAC's colours pixel by pixel, written as raw RGBA
// (width × height × 4 bytes). It shares nothing with the page's drawing code. PAGES, when given,
// is a 40,000-byte page pictures file used in place of the built-in pages.
//   expected_picture HH:MM:SS.cc FPS PASS OUT.rgba [PAGES]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "frame/system.h"
#include "platform/pc/simulated_run.h"
#include "platform/pc/time_of_day.h"

namespace {

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace glasspane;
    std::uint32_t fps = 0;
    std::uint64_t lastPass = 0;
    const auto start = argc == 5 || argc == 6 ? pc::parseTimeOfDay(argv[1]) : std::nullopt;
    if (!start || !parseNumber(argv[2], fps) || fps == 0 || !parseNumber(argv[3], lastPass)) {
        std::fprintf(stderr, "usage: expected_picture HH:MM:SS.cc FPS PASS OUT.rgba [PAGES]\n");
        return 2;
    }
    std::vector<std::uint8_t> pages;
    if (argc == 6) {
        std::ifstream in(argv[5], std::ios::binary);
        pages.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (pages.size() != std::size_t{PagePictureBytes} * PageCount) {
            std::fprintf(stderr, "%s: not a 40,000-byte page pictures file\n", argv[5]);
            return 2;
        }
    }
    pc::SimulatedRun run = pages.empty()
                               ? pc::SimulatedRun(*start, fps)
                               : pc::SimulatedRun(*start, fps, PagePictures(pages.data(), pages.size()));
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
