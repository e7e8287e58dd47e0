// Bytes from the serial line, cut into reads, through the receive buffer; every
// frame that comes out goes on the way a real one does: the spectrum transform,
// the plot geometry and the line rasterizer, into a pixel layer of exactly its
// own size so a stray pixel is a heap overflow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/Fft.h"
#include "display/Colours.h"
#include "display/LineRaster.h"
#include "display/PlotGeometry.h"
#include "protocol/Commands.h"
#include "protocol/FrameAssembler.h"

namespace {

using namespace Varnel;

// What the screen looks like for this input, taken from its first bytes.
struct Screen {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    int syncPosition = 0;  // slider range 0..4000
    int syncLevel = 0;     // slider range -2000..2000
    float scaleMv = 0.0f;
    std::size_t readSize = 1;
};

Screen ReadScreen(const std::uint8_t* data) {
    Screen s;
    // 0..511, zero included: clipping is the same at any size, and a small
    // layer keeps the runs fast.
    s.width = data[0] | ((data[1] & 0x01) << 8);
    s.height = data[2] | ((data[1] & 0x04) << 6);
    s.bytesPerPixel = (data[1] & 0x10) ? 4 : 3;
    s.syncPosition = (data[3] | (data[4] << 8)) % 4001;
    s.syncLevel = (data[5] | (data[6] << 8)) % 4001 - 2000;
    s.scaleMv = *ScaleMillivolts(data[7] % 8);
    // 1..4065, small sizes one by one: the acquisition cycle reads at most
    // 4096 bytes at a time, and a step often far fewer.
    s.readSize = 1 + std::size_t{data[8]} * data[8] / 16;
    return s;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void Draw(const DecodedFrame& frame, const Screen& s) {
    const std::vector<std::int16_t>* channels[2] = {&frame.channel1, &frame.channel2};
    Check(frame.channel1.size() == frame.header.Points());
    Check(frame.channel2.size() == frame.header.Points());

    std::vector<ComplexF> spectra[2];
    for (int c = 0; c < 2; ++c) {
        const std::vector<std::int16_t>& samples = *channels[c];
        if (samples.empty()) continue;
        spectra[c].resize(samples.size());
        for (std::size_t j = 0; j < samples.size(); ++j) spectra[c][j] = ComplexF(samples[j], 0);
        ApplyWindow(spectra[c].data(), static_cast<int>(spectra[c].size()));
        ComputeFft(spectra[c].data(), static_cast<int>(spectra[c].size()));
    }

    GridGeometry g;
    g.width = s.width;
    g.height = s.height;
    g.points = frame.header.Points();
    g.sampleInterval = frame.header.SampleInterval();
    g.syncPosition = s.syncPosition;
    g.haveChannel1Samples = !frame.channel1.empty();
    for (int i = -10; i <= 10; ++i) {
        (void)g.LineX(i);
        Check(!g.TimeLabel(i).empty());
        Check(!g.FrequencyLabel(i).empty());
    }
    for (int k = 0; k <= 10; ++k) {
        (void)g.RowY(k);
        (void)g.FrequencyLabelX(k);
        Check(!ScaleLabelText(s.scaleMv, k).empty());
    }

    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(s.width) * s.bytesPerPixel;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * s.height);
    PixelLayer layer;
    layer.pixels = pixels.data();
    layer.width = s.width;
    layer.height = s.height;
    layer.stride = stride;
    layer.bytesPerPixel = s.bytesPerPixel;

    const int markerX = SyncMarkerX(s.width, s.syncPosition);
    RasterLine(layer, markerX, 0, markerX, s.height, MarkerColour);
    const int markerY = SyncMarkerY(s.height, s.syncLevel);
    RasterLine(layer, 0, markerY, s.width, markerY, MarkerColour);

    std::vector<PlotPoint> points;
    for (int c = 0; c < 2; ++c) {
        const std::vector<std::int16_t>& samples = *channels[c];
        TracePoints(samples.data(), samples.size(), g.points, g.haveChannel1Samples, s.width,
                    s.height, points);
        Check(points.size() == samples.size());
        for (const PlotPoint& p : points) Check(p.y >= 0 && p.y <= s.height);
        RasterPolyline(layer, points.data(), points.size(), Channel1Colour);
        SpectrumPoints(spectra[c].data(), spectra[c].size(), s.width, s.height, points);
        RasterPolyline(layer, points.data(), points.size(), Channel2Colour);
    }
    XYPoints(frame.channel1.data(), frame.channel1.size(), frame.channel2.data(),
             frame.channel2.size(), s.width, s.height, points);
    RasterPolyline(layer, points.data(), points.size(), MarkerColour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kScreenBytes = 9;
    if (size < kScreenBytes) return 0;
    const Screen screen = ReadScreen(data);
    data += kScreenBytes;
    size -= kScreenBytes;

    FrameAssembler assembler;
    DecodedFrame frame;
    while (size > 0) {
        const std::size_t n = size < screen.readSize ? size : screen.readSize;
        FrameAssembler::Status status = assembler.Append(data, n);
        data += n;
        size -= n;
        // A read can complete a frame and start the next; take all that are in.
        while (status == FrameAssembler::Status::FrameReady) {
            const std::size_t before = assembler.Size();
            assembler.TakeFrame(frame);
            Check(assembler.Size() == before - (FrameHeader::kSize + 4 * frame.header.Points()));
            Draw(frame, screen);
            status = assembler.Append(data, 0);
        }
    }
    return 0;
}
