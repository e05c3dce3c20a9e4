// The emulated PC's picture as a front-end takes it each frame: the scan-out of the system's
// 320 × 400 mode and its conversion to 32-bit RGB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/look.h"
#include "host/simulated_run.h"

namespace {

void BM_ScanOut(benchmark::State& state) {
    glasspane::host::SimulatedRun run(12 * 360000, 70);
    run.startUp();
    for (int pass = 0; pass < 100; ++pass) run.runPass();  // a lit frame, not the black one
    glasspane::pc::Picture picture;
    const glasspane::host::Look& look = glasspane::host::defaultLook();
    glasspane::host::RgbImage image;
    std::vector<std::uint32_t> pixels;
    for (auto _ : state) {
        run.pc().scanOut(picture);
        look.render(picture, image);
        glasspane::host::toArgb32(image, pixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_ScanOut);

}  // namespace
