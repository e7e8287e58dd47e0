#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/Fft.h"

namespace Varnel {

// Pixel geometry of the scope screen, free of any toolkit. Coordinates are
// 32-bit; divisions truncate toward zero and run in the order the comments
// give (w * P / 4096 multiplies first). Where a product could exceed 32 bits
// for hostile header values it is formed in 64 bits and the quotient narrowed,
// which gives the same result whenever the 32-bit expression does not overflow.
struct PlotPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PlotPoint& o) const { return x == o.x && y == o.y; }
};

// The horizontal zoom as the pixel geometry takes it: the frame laid out
// over `factor` plot widths, of which the plot shows the part that starts
// `offset` pixels in. Factor 1 and offset 0 are the plot without a zoom, and
// every function below then gives exactly what it gives without one.
struct ZoomSpan {
    int factor = 1;
    int offset = 0;
    bool Zoomed() const { return factor > 1; }
    bool operator==(const ZoomSpan& o) const { return factor == o.factor && offset == o.offset; }
    bool operator!=(const ZoomSpan& o) const { return !(*this == o); }
};

// What the graticule depends on, read from the panel and the held header.
struct GridGeometry {
    int width = 0;
    int height = 0;
    std::uint32_t points = 0;          // N, samples per channel
    std::uint32_t sampleInterval = 0;  // T, microseconds per sample
    // A file's true rate where T cannot say it (0 for every board frame): the
    // time and frequency labels then follow it, in engineering units.
    double fileRateHz = 0.0;
    // The scale labels' millivolts per division, per channel.
    std::array<float, 2> scaleMv{1000.0f, 1000.0f};
    int syncPosition = 0;              // P, 0..4000
    bool haveChannel1Samples = false;
    // The time axis' zoom. Zoomed, the vertical lines keep their spacing on
    // screen, each division 1 / factor of the time it spans unzoomed, and
    // stay on the times they mark as the view pans.
    ZoomSpan zoom;

    bool operator==(const GridGeometry& o) const {
        return width == o.width && height == o.height && points == o.points &&
               sampleInterval == o.sampleInterval && fileRateHz == o.fileRateHz &&
               scaleMv == o.scaleMv && syncPosition == o.syncPosition &&
               haveChannel1Samples == o.haveChannel1Samples && zoom == o.zoom;
    }
    std::uint32_t FrequencyStep() const;       // F: T == 0 ? 5000 : (1000000 / T) / 2 / 10
    std::uint32_t SamplesPerDivision() const;  // S: (N / 10 / 50) * 50
    int OriginX() const;                       // x0 = w * P / 2048
    int RowY(int k) const;                     // k * h / 10, k = 0..10
    int LineX(int i) const;                   // x0 + S * w * i / N (0 without samples), i = -10..10
    std::string TimeLabel(int i) const;       // "%dmSec" / "%duSec"
    // The vertical lines' indices: -10..10, or zoomed those that can fall on
    // the plot, whose LineX is x0 + S * w * i / N on the zoomed layout (x0
    // of the whole layout's width) less the offset, and whose label is i
    // divisions of 1 / factor of S samples each ("1.25mSec", ZoomedTimeText).
    int FirstLine() const;
    int LastLine() const;
    std::string FrequencyLabel(int i) const;  // "%dHz" with i * F
    // Label i (0..10) marks i * F where the spectrum puts that frequency,
    // x = w * i / 10, however far the sync position has moved the time origin.
    int FrequencyLabelX(int i) const;
};

// A zoomed division's time label: `seconds` in the SI prefix that suits a
// division of `stepSeconds`, with as many decimals as a whole number of
// divisions needs and no trailing zeros ("0uSec", "62.5uSec", "1.25mSec").
std::string ZoomedTimeText(double seconds, double stepSeconds);

// Label positions (top-left corner of the text) from measured text sizes.
// Time labels run one text line below the top edge, under the top scale
// labels ("24.0V" at the left, channel 2's at the right), and are kept inside
// the width; a line outside 0..width has no label (TimeLabelShown).
PlotPoint TimeLabelPos(int lineX, int textWidth, int textHeight, int width);
bool TimeLabelShown(int lineX, int width);
// Centred on x, but kept inside the width so "0Hz" and the top frequency at
// the two edges stay readable.
PlotPoint FrequencyLabelPos(int x, int textWidth, int textHeight, int width, int height);
// In X-Y mode channel 1 is the horizontal axis: its labels run along the
// bottom edge, clear of channel 2's column at the top right, each kept inside
// the width.
PlotPoint Channel1ScaleLabelPos(int width, int height, int row, int textWidth, int textHeight,
                                bool xyMode);
PlotPoint Channel2ScaleLabelPos(int width, int height, int row, int textWidth);

// "%.1fV" of mv / 1000 at 1000 mV or more in magnitude, else "%.0fmV".
std::string FormatVolts(float millivolts);
// Scale label of grid row i (0..10): FormatVolts((5 - i) * scaleMv).
std::string ScaleLabelText(float scaleMv, int row);

// Sync markers: x = w * P / 4096; y = h - h / 2 - h * L / 4096.
int SyncMarkerX(int width, int syncPosition);
int SyncMarkerY(int height, int syncLevel);

// Time-domain trace: point k at (k * w / N, clamp(h / 2 - s * h / 4096, 0, h)).
// x is 0 for every point when channel 1 holds no samples. `out` is resized.
void TracePoints(const std::int16_t* samples, std::size_t count, std::uint32_t points,
                 bool haveChannel1Samples, int width, int height, std::vector<PlotPoint>& out);

// The samples [first, last) a zoomed plot shows: the last one at or left of
// the left edge to the first one at or right of the right edge, so the line
// runs to both edges. At factor 1, all of them.
struct SampleRange {
    std::size_t first = 0;
    std::size_t last = 0;
};
SampleRange VisibleSamples(std::size_t count, std::uint32_t points, bool haveChannel1Samples,
                           int width, const ZoomSpan& zoom);
// TracePoints of only those samples, point k - first at
// (k * w * factor / N - offset, y as unzoomed); at factor 1 exactly
// TracePoints. Gives `first`.
std::size_t ZoomedTracePoints(const std::int16_t* samples, std::size_t count, std::uint32_t points,
                              bool haveChannel1Samples, int width, int height, const ZoomSpan& zoom,
                              std::vector<PlotPoint>& out);

// X-Y figure: (w / 2 + s1 * w / 4096, h / 2 - s2 * h / 4096), unclamped, over
// the shorter channel; empty when either channel is empty.
void XYPoints(const std::int16_t* ch1, std::size_t count1, const std::int16_t* ch2,
              std::size_t count2, int width, int height, std::vector<PlotPoint>& out);

// Magnitude spectrum of a transform run over `count` samples: only the first
// M points hold spectrum values (M as for ComputeFft), and of those the bins
// from 0 up to just below half the sample rate are drawn, B = M / 2 points
// spread over the whole width: x = w * k / B in 64 bits,
// y = h - trunc(|X(k)| / peak * h * 0.8f) with peak = max(1, max |X(1..B-1)|).
// Half the sample rate therefore falls on the right edge at any frame length.
void SpectrumPoints(const ComplexF* spectrum, std::size_t count, int width, int height,
                    std::vector<PlotPoint>& out);

}  // namespace Varnel
