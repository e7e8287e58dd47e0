// Cost of the automatic measurements: both channels of the largest frame the
// board sends (32768 points), a noisy sine and a square, as the panel measures
// them for every frame while the readout is on.
//   build/varnel_bench --benchmark_filter=Measure
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/Measurements.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

double FastestOf(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_MeasureFrame32768(benchmark::State& state) {
    constexpr int kPoints = 32768;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-3, 3);
    std::vector<std::int16_t> sine(kPoints);
    std::vector<std::int16_t> square(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        sine[i] = static_cast<std::int16_t>(
            std::lround(1500.0 * std::sin(2 * 3.14159265358979 * i / 327.7)) + noise(rng));
        square[i] = static_cast<std::int16_t>(((i / 200) % 2 ? 800 : -800) + noise(rng));
    }
    FrameHeader header = MakeFrameHeader(kPoints, 1);
    header.SetUvPerCnt1(1953);
    header.SetUvPerCnt2(1953);
    for (auto _ : state) {
        FrameMeasurements m = MeasureFrame(sine, square, header);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MeasureFrame32768)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", FastestOf);

}  // namespace
}  // namespace Varnel
