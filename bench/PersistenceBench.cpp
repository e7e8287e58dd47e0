// Cost of the persistence layer per frame at the window's size (1320 x 800):
// fade, light the new traces of both channels (4096 points each), and mix it
// over the grid, as the window does for every frame with persistence on.
//   build/varnel_bench --benchmark_filter=Persistence
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/Persistence.h"

namespace Varnel {
namespace {

double FastestOf(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_PersistenceFrame(benchmark::State& state) {
    constexpr int kW = 1320, kH = 800;
    PersistenceLayer p;
    p.SetLevel(static_cast<PersistenceLevel>(state.range(0)));
    p.Resize(kW, kH);
    std::vector<std::uint8_t> pixels(kW * kH * 4, 0);
    const PixelLayer layer{pixels.data(), kW, kH, kW * 4, 4, 2, 1, 0};
    std::vector<PlotPoint> traces[2];
    int frame = 0;
    auto makeTraces = [&] {
        for (int c = 0; c < 2; ++c) {
            traces[c].resize(4096);
            for (int i = 0; i < 4096; ++i)
                traces[c][i] = {
                    i * kW / 4096,
                    static_cast<int>(400 + 300 * std::sin(i / 300.0 + frame * 0.1 + c))};
        }
    };
    // A screen that has been running for a while: the layer is full of old traces.
    for (; frame < 100; ++frame) {
        makeTraces();
        p.Fade();
        p.AddTrace(0, traces[0]);
        p.AddTrace(1, traces[1]);
    }
    for (auto _ : state) {
        p.Fade();
        p.AddTrace(0, traces[0]);
        p.AddTrace(1, traces[1]);
        p.Compose(layer);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PersistenceFrame)
    ->Arg(static_cast<int>(PersistenceLevel::Long))
    ->Arg(static_cast<int>(PersistenceLevel::Infinite))
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

}  // namespace
}  // namespace Varnel
