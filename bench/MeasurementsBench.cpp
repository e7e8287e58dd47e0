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
#include "analysis/SpectrumPeak.h"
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

// The same frame as the plot measures it while neither spectrum is shown: no
// whole-frame transform for the readout's peaks.
void BM_MeasureFrame32768NoSpectra(benchmark::State& state) {
    constexpr int kPoints = 32768;
    std::vector<std::int16_t> sine(kPoints);
    std::vector<std::int16_t> square(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        sine[i] = static_cast<std::int16_t>(
            std::lround(1500.0 * std::sin(2 * 3.14159265358979 * i / 327.7)) + i % 7 - 3);
        square[i] = static_cast<std::int16_t>(((i / 200) % 2 ? 800 : -800) + (i / 3) % 7 - 3);
    }
    FrameHeader header = MakeFrameHeader(kPoints, 1);
    header.SetUvPerCnt1(1953);
    header.SetUvPerCnt2(1953);
    for (auto _ : state) {
        FrameMeasurements m = MeasureFrame(sine, square, header, {}, {false, false});
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MeasureFrame32768NoSpectra)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

// About 1000 periods in each channel whatever the frame's length, so the cost
// per point should stay the same from 4096 to 32768 points: a noisy sine and
// a noisy square of slightly different periods. The noise differs from frame
// to frame, as the board's does: measuring one frame over and over would let
// the processor learn its every branch (the third argument: 1 measures one
// frame over and over, 8 takes eight in turn). Arguments: points, which
// channels are measured (1, 2 or both: 3), frames.
struct ThousandPeriods {
    static constexpr int kFrames = 8;
    std::vector<std::int16_t> sine[kFrames];
    std::vector<std::int16_t> square[kFrames];
    FrameHeader header;
    explicit ThousandPeriods(int points) {
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> noise(-3, 3);
        const double sinePeriod = points / 1000.0;
        const double squarePeriod = points / 990.0;
        for (int f = 0; f < kFrames; ++f) {
            sine[f].resize(points);
            square[f].resize(points);
            for (int i = 0; i < points; ++i) {
                sine[f][i] = static_cast<std::int16_t>(
                    std::lround(1500.0 * std::sin(2 * 3.14159265358979 * i / sinePeriod)) +
                    noise(rng));
                square[f][i] = static_cast<std::int16_t>(
                    (std::fmod(i, squarePeriod) < squarePeriod / 2 ? 800 : -800) + noise(rng));
            }
        }
        header = MakeFrameHeader(points, 1);
        header.SetUvPerCnt1(1953);
        header.SetUvPerCnt2(1953);
    }
};

void BM_MeasureThousandPeriods(benchmark::State& state) {
    const ThousandPeriods frames(static_cast<int>(state.range(0)));
    const std::vector<std::int16_t> none;
    const bool first = state.range(1) & 1;
    const bool second = state.range(1) & 2;
    const int rotation = static_cast<int>(state.range(2));
    int f = 0;
    for (auto _ : state) {
        FrameMeasurements m = MeasureFrame(first ? frames.sine[f] : none,
                                           second ? frames.square[f] : none, frames.header);
        benchmark::DoNotOptimize(m);
        f = (f + 1) % rotation;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (first + second));
}
BENCHMARK(BM_MeasureThousandPeriods)
    ->ArgsProduct({{4096, 8192, 16384, 32768}, {1, 2, 3}, {1, ThousandPeriods::kFrames}})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

// The spectrum readout's peak alone, of one channel: the whole-frame
// transform it takes is the largest item of a frame's measurements. A noisy
// sine between bins; eight frames in turn as above. Argument: points.
void BM_FrameSpectrumPeak(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const ThousandPeriods frames(points);
    const double voltsPerCount = VoltsPerCount(frames.header, 0);
    const double sampleSeconds = SampleSeconds(frames.header);
    int f = 0;
    for (auto _ : state) {
        const auto peak = FrameSpectrumPeak(frames.sine[f].data(), frames.sine[f].size(),
                                            sampleSeconds, voltsPerCount);
        benchmark::DoNotOptimize(peak);
        f = (f + 1) % ThousandPeriods::kFrames;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameSpectrumPeak)
    ->Arg(4096)
    ->Arg(32768)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

}  // namespace
}  // namespace Varnel
