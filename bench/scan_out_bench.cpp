// The emulated PC's picture as a front-end takes it each frame. BM_ScanOut: the scan-out of a lit
// frame of the 320 × 400 planar mode into RGBA pixels, the line-linear walk and the DAC's table;
// BM_ScanOutGeneral: the same through the general walk; BM_ScanOutThroughLook: the index
// picture, the default look and its conversion to 32-bit pixels.
//
// The scan-out turns indices into pixels by the fastest form this processor has; the environment
// variable GLASSPANE_SCAN_OUT (plain, pairs or vbmi) makes every benchmark here use that form
// instead, as on a processor without the faster ones. Each scan-out benchmark's label names the
// form that ran.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "doors/exit_codes.h"
#include "pictures/look.h"
#include "run/system_run.h"
#include "platform/pc/scan_out.h"
#include "platform/pc/vga.h"

namespace {

// The form GLASSPANE_SCAN_OUT names, chosen before the first benchmark runs.
[[maybe_unused]] const bool formChosen = [] {
    const char* name = std::getenv("GLASSPANE_SCAN_OUT");
    if (name == nullptr || *name == '\0') return false;
    glasspane::pc::TranslationForm form{};
    if (!glasspane::pc::translationFormNamed(name, form)) {
        std::fprintf(stderr, "glasspane-bench: GLASSPANE_SCAN_OUT is %s, not plain, pairs or vbmi\n", name);
        std::exit(glasspane::UsageExitCode);
    }
    if (!glasspane::pc::chooseTranslationForm(form)) {
        std::fprintf(stderr, "glasspane-bench: this processor has no %s scan-out\n", name);
        std::exit(glasspane::UsageExitCode);
    }
    return true;
}();

void labelForm(benchmark::State& state) {
    state.SetLabel(glasspane::pc::translationFormName(glasspane::pc::translationForm()));
}

glasspane::host::SystemRun& litRun() {
    static glasspane::host::SystemRun* const run = [] {
        auto* r = new glasspane::host::SystemRun(glasspane::SimulatedClock{12 * 360000, 70});
        r->startUp();
        for (int pass = 0; pass < 100; ++pass) r->runPass();  // a lit frame, not the black one
        return r;
    }();
    return *run;
}

void BM_ScanOut(benchmark::State& state) {
    glasspane::pc::RgbaPicture picture;
    for (auto _ : state) {
        litRun().pc().scanOut(picture);
        benchmark::DoNotOptimize(picture.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(picture.pixels.size()));
    labelForm(state);
}
BENCHMARK(BM_ScanOut);

void BM_ScanOutGeneral(benchmark::State& state) {
    glasspane::pc::RgbaPicture picture;
    for (auto _ : state) {
        glasspane::pc::scanOutRgbaGeneral(litRun().pc().vga(), picture);
        benchmark::DoNotOptimize(picture.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(picture.pixels.size()));
    labelForm(state);
}
BENCHMARK(BM_ScanOutGeneral);

void BM_ScanOutThroughLook(benchmark::State& state) {
    glasspane::pc::Picture picture;
    const glasspane::host::Look& look = glasspane::host::defaultLook();
    glasspane::host::RgbImage image;
    std::vector<std::uint32_t> pixels;
    for (auto _ : state) {
        litRun().pc().scanOut(picture);
        look.render(picture, image);
        glasspane::host::toArgb32(image, pixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
    labelForm(state);
}
BENCHMARK(BM_ScanOutThroughLook);

}  // namespace
