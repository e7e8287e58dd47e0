// Bytes from the serial line, cut into reads, through the receive buffer; every
// frame that comes out goes on the way a real one does: into the app's plot
// model (spectra, measurements), whose grid and overlay scenes are composed
// and whose lines are rasterized into a pixel layer of exactly its own size,
// so a stray pixel is a heap overflow. M and a reference ride along on some
// inputs, chosen by bits of the screen bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/PlotModel.h"
#include "protocol/Commands.h"
#include "protocol/FrameAssembler.h"

namespace {

using namespace Varnel;

// What the screen looks like for this input, taken from its first bytes.
struct Screen {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    PlotView view;
    ExtrasView extras;  // M and the references, from bits the screen bytes share
    bool reference = false;
    OverlayState overlay;
    TimeZoom zoom;
    std::size_t readSize = 1;
};

Screen ReadScreen(const std::uint8_t* data) {
    Screen s;
    // 0..511, zero included: clipping is the same at any size, and a small
    // layer keeps the runs fast.
    s.width = data[0] | ((data[1] & 0x01) << 8);
    s.height = data[2] | ((data[1] & 0x04) << 6);
    s.bytesPerPixel = (data[1] & 0x10) ? 4 : 3;
    PlotView& v = s.view;
    v.syncPosition = (data[3] | (data[4] << 8)) % 4001;      // slider range 0..4000
    v.syncLevel = (data[5] | (data[6] << 8)) % 4001 - 2000;  // slider range -2000..2000
    v.scaleMv = {*ScaleMillivolts(data[7] % 8), *ScaleMillivolts((data[7] >> 3) % 8)};
    v.showSpectrum = {true, true};
    v.xyMode = (data[1] & 0x02) != 0;
    v.options.spectrumDb = (data[1] & 0x08) != 0;
    v.options.spectrumZoom = (data[1] & 0x80) ? 10 : 1;
    v.options.traceWidth = 1 + ((data[1] >> 5) & 3) % kMaxTraceWidth;
    v.options.measurements = (data[7] & 0x40) != 0;
    v.options.cursors = (data[7] & 0x80) != 0;
    v.options.largeLabels = (data[1] & 0x40) != 0;
    // Cursors anywhere, the edges and a little past them included.
    s.overlay.cursors.timeX = {data[3] / 200.0 - 0.1, data[4] / 200.0 - 0.1};
    s.overlay.cursors.voltY = {data[5] / 200.0 - 0.1, data[6] / 200.0 - 0.1};
    v.options.cursorChannel = data[8] & 1;
    s.overlay.notice = (data[8] & 2) ? "Lost /dev/ttyUSB0: waiting for it to come back" : "";
    s.overlay.staleFrame = (data[8] & 4) != 0;
    // M on for some inputs, any operation, any step of its scale or fitted;
    // its cursors, spectrum, X-Y and the phase line; a reference of the frame.
    s.extras.math.on = (data[8] & 8) != 0;
    s.extras.math.operation = static_cast<MathOperation>(data[3] % kMathOperationCount);
    s.extras.math.scaleIndex = data[6] % (kMathScaleSteps + 1) - 1;
    s.extras.math.smoothSamples = kMinSmoothSamples + data[5] % 64;
    s.extras.math.includeDc = (data[5] & 0x40) != 0;
    s.extras.mathXY = static_cast<MathXY>(data[4] % 3);
    s.extras.mathSpectrum = (data[5] & 1) != 0;
    s.extras.phase = (data[6] & 1) != 0;
    if (data[8] & 16) v.options.cursorChannel = kMathCursorChannel;
    s.reference = (data[8] & 32) != 0;
    // The time plot at x1 to x64 around any point of it, the edges included.
    s.zoom.ZoomAround(data[0] / 255.0, data[2] % 7);
    // 1..4065, small sizes one by one: the acquisition cycle reads at most
    // 4096 bytes at a time, and a step often far fewer.
    s.readSize = 1 + std::size_t{data[8]} * data[8] / 16;
    return s;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

// Every character the width of a digit in the plot's 8-point font.
class FixedMeasure : public TextMeasure {
public:
    TextSize Measure(const std::string& text, PlotFont) const override {
        return {6 * static_cast<int>(text.size()), 11};
    }
};

void Draw(const DecodedFrame& frame, const Screen& s) {
    Check(frame.channel1.size() == frame.header.Points());
    Check(frame.channel2.size() == frame.header.Points());

    PlotModel model;
    model.SetView(s.view);
    model.SetExtras(s.extras);
    model.SetFrame(frame.channel1, frame.channel2, frame.header);
    model.SetZoom(s.zoom);
    for (int c = 0; c < 2; ++c) Check(model.Spectrum(c).size() == model.Samples(c).size());
    // M, when it has a trace (d/dt and the integral need a sample interval),
    // has a drawn count for every sample.
    const MathTrace& m = model.Extras().Math();
    if (s.extras.math.on && m.valid) Check(m.displayCounts.size() == frame.header.Points());
    if (s.reference) {
        model.SetReference(1, ReferenceFromChannel(frame.channel2.data(), frame.channel2.size(),
                                                   VoltsPerCount(frame.header, 1), 1, 3,
                                                   SampleSeconds(frame.header), 1, ""));
    }

    PlotScene scene;
    model.ComposeGrid(s.width, s.height, FixedMeasure(), scene);
    for (const PlotStroke& stroke : scene) {
        Check(stroke.kind != PlotStroke::Kind::Text || !stroke.text.empty());
    }
    model.ComposeOverlay(s.width, s.height, FixedMeasure(), s.overlay, scene);
    for (const PlotStroke& stroke : scene) {
        Check(stroke.kind != PlotStroke::Kind::Text || !stroke.text.empty());
        Check(stroke.kind != PlotStroke::Kind::Box ||
              (stroke.x1 > stroke.x0 && stroke.y1 > stroke.y0));
    }

    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(s.width) * s.bytesPerPixel;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * s.height);
    PixelLayer layer;
    layer.pixels = pixels.data();
    layer.width = s.width;
    layer.height = s.height;
    layer.stride = stride;
    layer.bytesPerPixel = s.bytesPerPixel;
    model.RasterPlot(layer);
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
