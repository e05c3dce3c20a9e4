// The typesetter's cost, for the texts a person types and for hostile ones: a text over the
// limit is refused in one pass over it, and the longest accepted ones are set in time that grows
// with their length alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "lettering/page_font.h"

namespace {

using namespace glasspane::lettering;

Typesetter& setter() {
    static Typesetter opened = [] {
        Outcome<Typesetter> face = openPageFont();
        if (!face) std::abort();
        return std::move(*face);
    }();
    return opened;
}

void setText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(setter().setPage(text, 1));
}

void BM_BuiltInPage(benchmark::State& state) { setText(state, "three/lights"); }
void BM_ArabicPage(benchmark::State& state) { setText(state, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85/\xD8\xA8\xD9\x8A\xD8\xAA"); }
void BM_HugeTextRefused(benchmark::State& state) { setText(state, std::string(100000, 'a')); }
void BM_Slashes(benchmark::State& state) { setText(state, std::string(static_cast<std::size_t>(state.range(0)), '/')); }
void BM_Spaces(benchmark::State& state) { setText(state, std::string(static_cast<std::size_t>(state.range(0)), ' ')); }
void BM_LongestLetters(benchmark::State& state) { setText(state, std::string(static_cast<std::size_t>(state.range(0)), 'i')); }

BENCHMARK(BM_BuiltInPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArabicPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeTextRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Slashes)->Arg(250)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spaces)->Arg(250)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongestLetters)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
