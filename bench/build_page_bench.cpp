// One page build: 64000 grain values, the lettering, two smoothing passes and the refraction map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "data/pages.h"
#include "frame/memory_plan.h"
#include "platform/platform.h"
#include "relief/noise.h"
#include "relief/page_relief.h"

namespace {

struct alignas(16) Paragraph {
    std::uint8_t bytes[16];
};

void BM_BuildPage(benchmark::State& state) {
    std::vector<Paragraph> memory(glasspane::WorkingMemoryBytes / 16, Paragraph{});
    const glasspane::Buffers buffers{memory.front().bytes};
    glasspane::NoiseGenerator noise;
    glasspane::seedNoise(noise, {12, 34, 56, 78});
    std::uint8_t pageIndex = 0;
    for (auto _ : state) {
        glasspane::buildPage(pageIndex, noise, glasspane::builtInPages(), buffers.firstReliefPlane(),
                             buffers.secondReliefPlane(), buffers.refractionMap());
        benchmark::DoNotOptimize(buffers.refractionMap().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildPage)->Unit(benchmark::kMicrosecond);

}  // namespace
