// Scope screen costs: the spectrum transform (beside FFTW when available), a
// full paint of a frame, and a whole frame from its bytes to the screen.
//   tests/support/with-xvfb build/varnel_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "analysis/Averaging.h"
#include "analysis/Fft.h"
#include "analysis/FftReference.h"
#include "display/WaveformPanel.h"
#include "protocol/FrameAssembler.h"
#include "protocol/FrameEncoder.h"

#ifdef VARNEL_BENCH_FFTW
#include <fftw3.h>
#endif

namespace Varnel {
namespace {

constexpr int kWidth = 1320;

// With --benchmark_repetitions, the fastest repetition: on a shared machine
// the least disturbed figure, beside Google Benchmark's mean and median.
double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
constexpr int kHeight = 800;

std::vector<ComplexF> WindowedNoise(int n) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(-2048, 2047);
    std::vector<ComplexF> data(n);
    for (auto& v : data) v = ComplexF(static_cast<float>(sample(rng)), 0.0f);
    ApplyWindow(data.data(), n);
    return data;
}

void BM_Fft4096(benchmark::State& state) {
    const std::vector<ComplexF> input = WindowedNoise(4096);
    std::vector<ComplexF> data(4096);
    for (auto _ : state) {
        std::memcpy(data.data(), input.data(), input.size() * sizeof(ComplexF));
        ComputeFft(data.data(), 4096);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_Fft4096)->ComputeStatistics("min", Fastest);

// The plain one-butterfly-at-a-time loop ComputeFft must match bit for bit.
void BM_FftPlainLoop4096(benchmark::State& state) {
    const std::vector<ComplexF> input = WindowedNoise(4096);
    std::vector<ComplexF> data(4096);
    for (auto _ : state) {
        std::memcpy(data.data(), input.data(), input.size() * sizeof(ComplexF));
        ReferenceComputeFft(data.data(), 4096);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_FftPlainLoop4096)->ComputeStatistics("min", Fastest);

#ifdef VARNEL_BENCH_FFTW
// The same job for FFTW: 4096-point single-precision complex forward
// transform, in place, input restored by the same copy every time.
void BM_Fftw4096(benchmark::State& state) {
    const std::vector<ComplexF> input = WindowedNoise(4096);
    fftwf_complex* data = fftwf_alloc_complex(4096);
    fftwf_plan plan = fftwf_plan_dft_1d(4096, data, data, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : state) {
        std::memcpy(data, input.data(), input.size() * sizeof(ComplexF));
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}
BENCHMARK(BM_Fftw4096)->ComputeStatistics("min", Fastest);
#endif

// A frame as the board sends it. Channel 1 a noisy sine, channel 2 a square
// wave, both well inside the screen.
std::vector<std::uint8_t> BenchFrameBytes(std::uint32_t points) {
    std::vector<std::int16_t> ch1(points), ch2(points);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-40, 40);
    for (std::uint32_t k = 0; k < points; ++k) {
        ch1[k] = static_cast<std::int16_t>(
            static_cast<int>(1500.0 * std::sin(2.0 * M_PI * 8.0 * k / points)) + noise(rng));
        ch2[k] = (k / (points / 16)) % 2 ? 1000 : -1000;
    }
    return EncodeFrame(MakeFrameHeader(points), ch1, ch2);
}

// Decodes through the app's own receive buffer, as the acquisition tick does.
void Decode(const std::vector<std::uint8_t>& bytes, FrameAssembler& assembler,
            DecodedFrame& frame) {
    assembler.Clear();
    if (assembler.Append(bytes.data(), bytes.size()) == FrameAssembler::Status::FrameReady)
        assembler.TakeFrame(frame);
}

// A hidden panel with both traces and both spectra on, and a memory DC of the
// main window's plot size to paint into, at `scale` device pixels per plot
// pixel (2: a high-density screen), traces `traceWidth` plot pixels wide.
struct Screen {
    explicit Screen(int scale = 1, int traceWidth = 1)
        : frame(new wxFrame(nullptr, wxID_ANY, "bench")) {
        bitmap.CreateScaled(kWidth, kHeight, 24, scale);
        panel = new WaveformPanel(frame, wxID_ANY);
        PlotView view = panel->View();
        view.showSpectrum = {true, true};
        view.options.traceWidth = traceWidth;
        panel->SetView(view);
        dc.SelectObject(bitmap);
    }
    ~Screen() {
        dc.SelectObject(wxNullBitmap);
        frame->Destroy();
    }
    wxFrame* frame;
    WaveformPanel* panel;
    wxBitmap bitmap;
    wxMemoryDC dc;
};

// A full paint of one held frame, through the fast path or the DC's own line
// calls (antialiasing off), which is what the fast path is measured against.
// With `overlay`, the readouts, the cursors and a stale frame's banner too;
// with 2, also "Remote" in the corner, as while a script is connected.
template <void (WaveformPanel::*Paint)(wxDC&, const wxSize&)>
void BM_PaintWith(benchmark::State& state) {
    Screen screen(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    FrameAssembler assembler;
    DecodedFrame frame;
    Decode(BenchFrameBytes(static_cast<std::uint32_t>(state.range(0))), assembler, frame);
    if (state.range(3) != 0) {
        PlotView view = screen.panel->View();
        view.options.measurements = true;
        view.options.cursors = true;
        screen.panel->SetView(view);
    }
    screen.panel->SetFrameData(frame.channel1, frame.channel2, frame.header);
    if (state.range(3) != 0)
        screen.panel->SetNotice("Lost /dev/ttyUSB0: waiting for it to come back", true);
    if (state.range(3) == 2) screen.panel->SetRemoteConnected(true);
    for (auto _ : state) (screen.panel->*Paint)(screen.dc, wxSize(kWidth, kHeight));
}
void BM_Paint(benchmark::State& state) {
    BM_PaintWith<&WaveformPanel::Draw>(state);
}
void BM_PaintReference(benchmark::State& state) {
    BM_PaintWith<&WaveformPanel::DrawReference>(state);
}
BENCHMARK(BM_Paint)
    ->ArgNames({"points", "scale", "width", "overlay"})
    ->Args({4096, 1, 1, 0})
    ->Args({32768, 1, 1, 0})
    ->Args({4096, 2, 1, 0})
    ->Args({32768, 2, 1, 0})
    ->Args({4096, 1, 3, 0})
    ->Args({4096, 2, 3, 0})
    ->Args({4096, 1, 1, 1})
    ->Args({4096, 1, 1, 2})
    ->Args({4096, 2, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PaintReference)
    ->ArgNames({"points", "scale", "width", "overlay"})
    ->Args({4096, 1, 1, 0})
    ->Args({32768, 1, 1, 0})
    ->Args({4096, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

// The same paint zoomed `factor` times around the middle: only the samples
// on screen are traced, so it must cost no more than the whole frame.
void BM_PaintZoomed(benchmark::State& state) {
    Screen screen;
    FrameAssembler assembler;
    DecodedFrame frame;
    Decode(BenchFrameBytes(static_cast<std::uint32_t>(state.range(0))), assembler, frame);
    screen.panel->SetFrameData(frame.channel1, frame.channel2, frame.header);
    TimeZoom zoom;
    zoom.ZoomAround(0.5, static_cast<int>(std::log2(state.range(1))));
    screen.panel->SetZoom(zoom);
    for (auto _ : state) screen.panel->Draw(screen.dc, wxSize(kWidth, kHeight));
}
BENCHMARK(BM_PaintZoomed)
    ->ArgNames({"points", "factor"})
    ->Args({4096, 1})
    ->Args({4096, 8})
    ->Args({32768, 1})
    ->Args({32768, 8})
    ->Args({32768, 64})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

void BM_FrameToScreen(benchmark::State& state) {
    const std::uint32_t points = static_cast<std::uint32_t>(state.range(0));
    Screen screen;
    const std::vector<std::uint8_t> bytes = BenchFrameBytes(points);
    FrameAssembler assembler;
    DecodedFrame frame;
    for (auto _ : state) {
        Decode(bytes, assembler, frame);
        screen.panel->SetFrameData(frame.channel1, frame.channel2, frame.header);
        screen.panel->Draw(screen.dc, wxSize(kWidth, kHeight));
    }
}
BENCHMARK(BM_FrameToScreen)
    ->Arg(32768)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

// A paint after the grid changed (the scales or the sync position: Defaults,
// a preset): the grid layer is drawn again before the picture.
void BM_PaintNewGrid(benchmark::State& state) {
    Screen screen(static_cast<int>(state.range(1)));
    FrameAssembler assembler;
    DecodedFrame frame;
    Decode(BenchFrameBytes(static_cast<std::uint32_t>(state.range(0))), assembler, frame);
    screen.panel->SetFrameData(frame.channel1, frame.channel2, frame.header);
    PlotView view = screen.panel->View();
    int k = 0;
    for (auto _ : state) {
        view.syncPosition = ++k % 2 ? 1000 : 2000;
        screen.panel->SetView(view);
        screen.panel->Draw(screen.dc, wxSize(kWidth, kHeight));
    }
}
BENCHMARK(BM_PaintNewGrid)
    ->ArgNames({"points", "scale"})
    ->Args({4096, 1})
    ->Args({4096, 2})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// A new frame and its paint with the new layers: each frame averaged into a
// ring of 128 and painted over an infinite persistence layer (traces only:
// the layer is not drawn with spectra). Against the same with both off.
void BM_FrameWithAveragingAndPersistence(benchmark::State& state) {
    const std::uint32_t points = static_cast<std::uint32_t>(state.range(0));
    const bool layers = state.range(1) != 0;
    Screen screen;
    PlotView view = screen.panel->View();
    view.showSpectrum = {false, false};
    screen.panel->SetView(view);
    if (layers) screen.panel->SetPersistence(PersistenceLevel::Infinite);
    FrameAverager averager;
    averager.SetCount(layers ? 128 : 1);
    const std::vector<std::uint8_t> bytes = BenchFrameBytes(points);
    FrameAssembler assembler;
    DecodedFrame frame, shown;
    Decode(bytes, assembler, frame);
    for (auto _ : state) {
        averager.Add(frame, shown);
        screen.panel->SetFrameData(shown.channel1, shown.channel2, shown.header);
        screen.panel->Draw(screen.dc, wxSize(kWidth, kHeight));
    }
}
BENCHMARK(BM_FrameWithAveragingAndPersistence)
    ->ArgNames({"points", "layers"})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Args({32768, 0})
    ->Args({32768, 1})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace Varnel
