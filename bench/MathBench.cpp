// Cost of the math trace M on the largest frame the board sends (32768
// points): computing it, measuring it and turning it into a drawn line at
// the plot's usual size, as the plot does for every frame while M is on.
//   build/varnel_bench --benchmark_filter=Math
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include "analysis/MathTrace.h"
#include "protocol/FrameEncoder.h"

#include "display/LineRaster.h"
#include "display/PlotGeometry.h"
#include "display/WaveformPanel.h"

namespace Varnel {
namespace {

double FastestOf(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

constexpr int kPoints = 32768;
constexpr int kWidth = 1320;
constexpr int kHeight = 800;

struct Signals {
    std::vector<std::int16_t> a, b;
    Signals() : a(kPoints), b(kPoints) {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> noise(-3, 3);
        for (int i = 0; i < kPoints; ++i) {
            const double t = 2 * 3.14159265358979 * i / 327.7;
            a[i] = static_cast<std::int16_t>(std::lround(1500.0 * std::sin(t)) + noise(rng));
            b[i] = static_cast<std::int16_t>(std::lround(700.0 * std::sin(t - 0.6)) + noise(rng));
        }
    }
};

// One frame's M: compute, measure, points and the raster line, run by run.
void BM_MathFrame32768(benchmark::State& state) {
    static const Signals s;
    MathSettings settings;
    settings.on = true;
    settings.operation = static_cast<MathOperation>(state.range(0));
    settings.smoothSamples = 16;
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 3);
    PixelLayer layer{pixels.data(), kWidth, kHeight, kWidth * 3};
    MathTrace m;
    std::vector<PlotPoint> points;
    std::vector<MathRun> runs;
    for (auto _ : state) {
        ComputeMath(settings, s.a.data(), s.a.size(), 1953e-6, s.b.data(), s.b.size(), 976e-6, 1e-6,
                    m);
        ChannelMeasurements measured = MeasureMath(m, 1e-6);
        benchmark::DoNotOptimize(measured);
        TracePoints(m.displayCounts.data(), m.displayCounts.size(), kPoints, true, kWidth, kHeight,
                    points);
        MathRuns(m, runs);
        for (const MathRun& r : runs) {
            RasterPolyline(layer, points.data() + r.first, r.last - r.first, {0xE6, 0x9F, 0x00});
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(MathExpression(settings));
}
BENCHMARK(BM_MathFrame32768)
    ->DenseRange(0, kMathOperationCount - 1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

// M alone, then M and its measurements: what M costs the frame itself.
void BM_MathCompute32768(benchmark::State& state) {
    static const Signals s;
    MathSettings settings;
    settings.on = true;
    settings.operation = static_cast<MathOperation>(state.range(0));
    MathTrace m;
    for (auto _ : state) {
        ComputeMath(settings, s.a.data(), s.a.size(), 1953e-6, s.b.data(), s.b.size(), 976e-6, 1e-6,
                    m);
        benchmark::DoNotOptimize(m.values.data());
    }
    state.SetLabel(MathExpression(settings));
}
BENCHMARK(BM_MathCompute32768)
    ->Arg(static_cast<int>(MathOperation::Difference))
    ->Arg(static_cast<int>(MathOperation::Product))
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

void BM_MathComputeAndMeasure32768(benchmark::State& state) {
    static const Signals s;
    MathSettings settings;
    settings.on = true;
    settings.operation = static_cast<MathOperation>(state.range(0));
    MathTrace m;
    for (auto _ : state) {
        ComputeMath(settings, s.a.data(), s.a.size(), 1953e-6, s.b.data(), s.b.size(), 976e-6, 1e-6,
                    m);
        ChannelMeasurements measured = MeasureMath(m, 1e-6);
        benchmark::DoNotOptimize(measured);
    }
    state.SetLabel(MathExpression(settings));
}
BENCHMARK(BM_MathComputeAndMeasure32768)
    ->Arg(static_cast<int>(MathOperation::Difference))
    ->Arg(static_cast<int>(MathOperation::Product))
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", FastestOf);

// One whole frame of the window's plot, 32768 points: the frame handed to
// the panel (spectra, measurements and, when on, M with its measurements) and
// a full paint, with M off and on (A - B), the readouts off and on: the
// difference is what M costs a frame.
void BM_FrameWithMath32768(benchmark::State& state) {
    static const Signals s;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    WaveformPanel* panel = new WaveformPanel(frame, wxID_ANY);
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    PlotView view = panel->View();
    view.options.measurements = state.range(1) != 0;
    panel->SetView(view);
    ExtrasView extras;
    extras.math.on = state.range(0) != 0;
    extras.math.operation = MathOperation::Difference;
    panel->SetExtras(extras);
    FrameHeader header = MakeFrameHeader(kPoints, 1);
    header.SetUvPerCnt1(1953);
    header.SetUvPerCnt2(976);
    for (auto _ : state) {
        panel->SetFrameData(s.a, s.b, header);
        panel->Draw(dc, wxSize(kWidth, kHeight));
    }
    dc.SelectObject(wxNullBitmap);
    frame->Destroy();
    state.SetLabel(state.range(0) ? "M = A-B on" : "M off");
}
BENCHMARK(BM_FrameWithMath32768)
    ->ArgNames({"math", "measurements"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", FastestOf);

}  // namespace
}  // namespace Varnel
