// Sharp scaling of a lit frame's look image at the sizes the front-ends use: 1280 × 960 from the
// lines look (the window at 1280 × 1024) and from the blend look (the recorder's --for-sharing),
// 1440 × 1080, 1920 × 1440 and 1600 × 1200 (whole factors) from the lines look. BM_ScaleSharp
// gives RGB bytes (the recorder), BM_ScaleSharpToArgb32 32-bit pixels (the window's surface),
// BM_ScaleSharpToArgb32FromIndices the same from the picture's indices (the window's lines look).
// The 32-bit scaling runs in the fastest form this processor has; the environment variable
// GLASSPANE_SCALE_FORM (plain, sse2, ssse3 or avx2) makes it use that form instead. Each 32-bit
// benchmark's label names the form that ran.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "doors/exit_codes.h"
#include "pictures/look.h"
#include "pictures/sharp_scale.h"
#include "run/system_run.h"

namespace {

// The form GLASSPANE_SCALE_FORM names, chosen before the first benchmark runs.
[[maybe_unused]] const bool formChosen = [] {
    const char* name = std::getenv("GLASSPANE_SCALE_FORM");
    if (name == nullptr || *name == '\0') return false;
    glasspane::host::ScaleForm form{};
    if (!glasspane::host::scaleFormNamed(name, form)) {
        std::fprintf(stderr, "glasspane-bench: GLASSPANE_SCALE_FORM is %s, not plain, sse2, ssse3 or avx2\n", name);
        std::exit(glasspane::UsageExitCode);
    }
    if (!glasspane::host::chooseScaleForm(form)) {
        std::fprintf(stderr, "glasspane-bench: this processor has no %s scaling\n", name);
        std::exit(glasspane::UsageExitCode);
    }
    return true;
}();

// The picture of a lit frame (not the black one).
const glasspane::pc::Picture& litPicture() {
    static const glasspane::pc::Picture picture = [] {
        const auto run = std::make_unique<glasspane::host::SystemRun>(glasspane::SimulatedClock{12 * 360000, 70});
        run->startUp();
        for (int pass = 0; pass < 100; ++pass) run->runPass();
        glasspane::pc::Picture made;
        run->pc().scanOut(made);
        return made;
    }();
    return picture;
}

// The look's image of a lit frame (not the black one), by look: 0 lines, 1 blend.
const glasspane::host::RgbImage& litImage(int look) {
    static const std::vector<glasspane::host::RgbImage> images = [] {
        const auto run = std::make_unique<glasspane::host::SystemRun>(glasspane::SimulatedClock{12 * 360000, 70});
        run->startUp();
        for (int pass = 0; pass < 100; ++pass) run->runPass();
        glasspane::pc::Picture picture;
        run->pc().scanOut(picture);
        std::vector<glasspane::host::RgbImage> result;
        for (const char* name : {"lines", "blend"}) {
            result.emplace_back();
            glasspane::host::findLook(name)->render(picture, result.back());
        }
        return result;
    }();
    return images[static_cast<std::size_t>(look)];
}

// Arguments: look (0 lines, 1 blend), width, height.
void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"look", "w", "h"});
    b->Args({0, 1280, 960});
    b->Args({1, 1280, 960});
    b->Args({0, 1440, 1080});
    b->Args({0, 1920, 1440});
    b->Args({0, 1600, 1200});
    b->Unit(benchmark::kMicrosecond);
}

void BM_ScaleSharp(benchmark::State& state) {
    const glasspane::host::RgbImage& source = litImage(static_cast<int>(state.range(0)));
    const auto width = static_cast<std::uint16_t>(state.range(1));
    const auto height = static_cast<std::uint16_t>(state.range(2));
    glasspane::host::RgbImage out;
    for (auto _ : state) {
        glasspane::host::scaleSharp(source, width, height, out);
        benchmark::DoNotOptimize(out.rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
}
BENCHMARK(BM_ScaleSharp)->Apply(sizes);

void BM_ScaleSharpToArgb32(benchmark::State& state) {
    const glasspane::host::RgbImage& source = litImage(static_cast<int>(state.range(0)));
    const auto width = static_cast<std::uint16_t>(state.range(1));
    const auto height = static_cast<std::uint16_t>(state.range(2));
    std::vector<std::uint32_t> out;
    for (auto _ : state) {
        glasspane::host::scaleSharpToArgb32(source, width, height, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
    state.SetLabel(glasspane::host::scaleFormName(glasspane::host::scaleForm()));
}
BENCHMARK(BM_ScaleSharpToArgb32)->Apply(sizes);

void BM_ScaleSharpToArgb32FromIndices(benchmark::State& state) {
    const glasspane::pc::Picture& picture = litPicture();
    glasspane::pc::Dac::Pixels pixels;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | std::uint32_t{picture.palette[i].r} << 16 | std::uint32_t{picture.palette[i].g} << 8 |
                    picture.palette[i].b;
    const glasspane::pc::PixelTable colours(pixels);
    const glasspane::host::IndexedImage source{picture.width, picture.height, picture.indices.data(), &colours};
    const auto width = static_cast<std::uint16_t>(state.range(1));
    const auto height = static_cast<std::uint16_t>(state.range(2));
    std::vector<std::uint32_t> out(std::size_t{width} * height);
    for (auto _ : state) {
        glasspane::host::scaleSharpToArgb32(source, width, height, out.data(), width);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
    state.SetLabel(glasspane::host::scaleFormName(glasspane::host::scaleForm()));
}
BENCHMARK(BM_ScaleSharpToArgb32FromIndices)->Apply(sizes);

}  // namespace
