// Cost of averaging on the largest frame the board sends (32768 points, both
// channels): one frame added to a full ring of 128 (an add and a subtract per
// sample, then the mean), as the window does for every frame with Avg 128.
//   build/varnel_bench --benchmark_filter=Averag
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/Averaging.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

double FastestOf(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_Averaging32768(benchmark::State& state) {
    constexpr std::size_t kPoints = 32768;
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> value(-2048, 2047);
    DecodedFrame in;
    in.header = MakeFrameHeader(kPoints, 1);
    in.channel1.resize(kPoints);
    in.channel2.resize(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        in.channel1[i] = static_cast<std::int16_t>(value(rng));
        in.channel2[i] = static_cast<std::int16_t>(value(rng));
    }
    FrameAverager avg;
    avg.SetCount(static_cast<int>(state.range(0)));
    DecodedFrame out;
    for (int k = 0; k < 128; ++k) avg.Add(in, out);  // the ring is full
    for (auto _ : state) {
        avg.Add(in, out);
        benchmark::DoNotOptimize(out.channel1.data());
    }
}
BENCHMARK(BM_Averaging32768)
    ->Arg(128)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

}  // namespace
}  // namespace Varnel
