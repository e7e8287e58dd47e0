// Cost of the trigger decision (the frame's extremes for its band, then its
// edges) on the largest frame the board sends (32768 points): a noisy sine
// crossing at the marker in the middle; the same with the marker at the right
// end, where every edge of the frame is timed; and a flat noisy line, which
// its extremes settle.
//   build/varnel_bench --benchmark_filter=Trigger
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/Trigger.h"

namespace Varnel {
namespace {

double FastestOf(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

std::vector<std::int16_t> Frame(double amplitude) {
    constexpr int kPoints = 32768;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-3, 3);
    std::vector<std::int16_t> s(kPoints);
    for (int i = 0; i < kPoints; ++i)
        s[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * 3.14159265358979 * (i - 16384) / 327.7)) +
            noise(rng));
    return s;
}

void BM_TriggerDecision32768(benchmark::State& state) {
    const std::vector<std::int16_t> s = Frame(state.range(0));
    const TriggerSettings settings{0, static_cast<int>(state.range(1)), 0};
    for (auto _ : state) {
        TriggerDecision d = DecideTrigger(s.data(), s.size(), settings);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_TriggerDecision32768)
    ->ArgNames({"amplitude", "position"})
    ->Args({1500, 2048})  // a sine through the level at the marker in the middle
    ->Args({1500, 4095})  // the marker at the end: every edge timed
    ->Args({0, 2048})     // noise only: no edge
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

}  // namespace
}  // namespace Varnel
