// Cost of the persistence layer per frame at the window's size (1320 x 800):
// fade, light the new traces of both channels (4096 points each), mix it over
// the grid and copy that back, as the window does for every frame with
// persistence on.
//   build/varnel_bench --benchmark_filter=Persistence
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "display/GridRestore.h"
#include "display/Persistence.h"

namespace Varnel {
namespace {

double FastestOf(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// What the window does a frame: dim, light the new traces, bring the kept
// composition over the grid up to date and copy it back into the screen's
// layer where it or the last paint's lines changed (the lines themselves are
// the same with or without persistence and left out). Arg 1: 0, two sines
// that move a little each frame; 1, traces of noise that have lit the whole
// screen.
void BM_PersistenceFrame(benchmark::State& state) {
    constexpr int kW = 1320, kH = 800;
    PersistenceLayer p;
    p.SetLevel(static_cast<PersistenceLevel>(state.range(0)));
    const bool noise = state.range(1) != 0;
    p.Resize(kW, kH);
    std::vector<std::uint8_t> grid(kW * kH * 4, 0);
    for (std::size_t i = 0; i < grid.size(); i += 97) grid[i] = 80;  // something to mix with
    std::vector<std::uint8_t> pixels(kW * kH * 4, 0);
    const PixelLayer layer{pixels.data(), kW, kH, kW * 4, 4, 2, 1, 0};
    std::vector<PlotPoint> traces[2];
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> anywhere(0, kH - 1);
    int frame = 0;
    auto makeTraces = [&] {
        for (int c = 0; c < 2; ++c) {
            traces[c].resize(4096);
            for (int i = 0; i < 4096; ++i)
                traces[c][i] = {
                    i * kW / 4096,
                    noise ? anywhere(rng)
                          : static_cast<int>(400 + 300 * std::sin(i / 300.0 + frame * 0.1 + c))};
        }
    };
    std::vector<PixelRect> changed;
    // A screen that has been running for a while: the layer is full of old traces.
    for (; frame < 100; ++frame) {
        makeTraces();
        p.Fade();
        p.AddTrace(0, traces[0]);
        p.AddTrace(1, traces[1]);
        changed.clear();
        p.ComposeOver(grid.data(), layer, frame == 0, changed);
    }
    makeTraces();
    for (auto _ : state) {
        p.Fade();
        p.AddTrace(0, traces[0]);
        p.AddTrace(1, traces[1]);
        changed.clear();
        p.ComposeOver(grid.data(), layer, false, changed);
        RestoreGrid(layer, p.ComposedPixels(), ChooseGridRestore(&layer, layer, changed), changed);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PersistenceFrame)
    ->ArgNames({"level", "noise"})
    ->Args({static_cast<int>(PersistenceLevel::Long), 0})
    ->Args({static_cast<int>(PersistenceLevel::Infinite), 0})
    ->Args({static_cast<int>(PersistenceLevel::Long), 1})
    ->Args({static_cast<int>(PersistenceLevel::Infinite), 1})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

}  // namespace
}  // namespace Varnel
