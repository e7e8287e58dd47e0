/*
 * Converts between plot positions and what the user reads: it finds, places and nudges measuring
 * cursors, turns them into lines of text, positions the readout box, and builds the spectrum curve
 * and its labels. Cursors are held as fractions from 0 to 1, the first two across the width and
 * the others down the height, so a resize keeps their place. Pixels, seconds and volts are derived
 * from those fractions on each call. Nothing is kept between calls; results are returned or
 * written to the caller's cursor set or point vector.
 */
#include "display/MeasureOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/Measurements.h"
#include "text/Translate.h"

namespace Varnel {

namespace {

// Clear of the scale labels ("-12.0V" in 8 points) at the sides and of the
// label rows at the top (the scale labels, then the time labels under them)
// and at the bottom (the frequency labels).
constexpr int kReadoutInsetX = 48;
constexpr int kReadoutInsetY = 36;

}  // namespace

// Fraction 1.0 gives `size` itself, one past the last pixel: 1.0 of 800 is 800.
int CursorPixel(double fraction, int size) {
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * size));
}

int CursorAt(const CursorSet& c, int x, int y, int width, int height, int tolerance) {
    int best = -1;
    // Starting one above the tolerance lets a cursor exactly `tolerance` pixels away still be hit.
    // The strict comparison below gives a tie to the lower index, so a time cursor wins over a
    // voltage one.
    int bestDistance = tolerance + 1;
    for (int i = 0; i < kCursorCount; ++i) {
        const int distance = i < 2 ? std::abs(CursorPixel(c.timeX[i], width) - x)
                                   : std::abs(CursorPixel(c.voltY[i - 2], height) - y);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void PlaceCursor(CursorSet& c, int index, int pixel, int width, int height) {
    if (index < 0 || index >= kCursorCount) return;
    const int size = index < 2 ? width : height;
    // The size is the divisor below; with no extent the cursor keeps its old fraction.
    if (size <= 0) return;
    const double fraction = std::clamp(static_cast<double>(pixel) / size, 0.0, 1.0);
    (index < 2 ? c.timeX[index] : c.voltY[index - 2]) = fraction;
}

void NudgeCursor(CursorSet& c, int index, int pixels, int width, int height) {
    if (index < 0 || index >= kCursorCount) return;
    const int size = index < 2 ? width : height;
    const double fraction = index < 2 ? c.timeX[index] : c.voltY[index - 2];
    // Moves by way of whole pixels, so a step starts from the pixel the cursor is shown at;
    // PlaceCursor clamps the result at the edges.
    PlaceCursor(c, index, CursorPixel(fraction, size) + pixels, width, height);
}

double CursorSeconds(double fraction, std::uint32_t points, double secondsPerSample,
                     int syncPosition) {
    // Time zero is the sync position, given in 2048ths of the record. With 1000 points of 1 ms and
    // sync 1024, fraction 0.75 is 0.25 * 1000 * 0.001 = 0.25 s; anything left of sync is negative.
    return (fraction - syncPosition / 2048.0) * points * secondsPerSample;
}

double CursorCounts(double fraction) {
    // Row fractions grow downwards while counts grow upwards: the top is +2048, the middle 0, the
    // bottom -2048.
    return (0.5 - fraction) * 4096.0;
}

std::vector<std::string> CursorLines(const CursorSet& c, int voltChannel, std::uint32_t points,
                                     double secondsPerSample, int syncPosition,
                                     double voltsPerCount) {
    return CursorLinesIn(c, points, secondsPerSample, syncPosition, voltsPerCount,
                         "CH" + std::to_string(voltChannel + 1),
                         [](std::optional<double> v) { return FormatMeasurement(v, "V"); });
}

std::vector<std::string> CursorLinesIn(
    const CursorSet& c, std::uint32_t points, double secondsPerSample, int syncPosition,
    double voltsPerCount, const std::string& channel,
    const std::function<std::string(std::optional<double>)>& format) {
    // Without a record or a sample time the time values stay empty, and likewise the voltages
    // without a positive scale. `format` therefore has to accept an empty value.
    const bool timed = points > 0 && secondsPerSample > 0.0;
    auto seconds = [&](int i) -> std::optional<double> {
        if (!timed) return std::nullopt;
        return CursorSeconds(c.timeX[i], points, secondsPerSample, syncPosition);
    };
    auto volts = [&](int i) -> std::optional<double> {
        if (voltsPerCount <= 0.0) return std::nullopt;
        return CursorCounts(c.voltY[i]) * voltsPerCount;
    };
    std::optional<double> dt;
    std::optional<double> inverse;
    if (timed) {
        dt = std::fabs(*seconds(1) - *seconds(0));
        // Two cursors at the same place have no inverse, which stays empty instead of dividing by
        // zero.
        if (*dt > 0.0) inverse = 1.0 / *dt;
    }
    std::optional<double> dv;
    if (voltsPerCount > 0.0) dv = std::fabs(*volts(1) - *volts(0));
    return {
        "t1 " + FormatMeasurement(seconds(0), "s") + "  t2 " + FormatMeasurement(seconds(1), "s"),
        "\xCE\x94t " + FormatMeasurement(dt, "s") + "  1/\xCE\x94t " +
            FormatMeasurement(inverse, "Hz"),
        channel + " V1 " + format(volts(0)) + "  V2 " + format(volts(1)),
        channel + " \xCE\x94V " + format(dv),
    };
}

PlotPoint ReadoutPos(Corner corner, int width, int height, int boxWidth, int boxHeight,
                     bool largeLabels) {
    const bool left = corner == Corner::TopLeft || corner == Corner::BottomLeft;
    const bool top =
        corner == Corner::TopLeft || corner == Corner::TopRight || corner == Corner::TopMiddle;
    // Larger labels take half as much room again.
    const int insetX = largeLabels ? kReadoutInsetX * 3 / 2 : kReadoutInsetX;
    const int insetY = largeLabels ? kReadoutInsetY * 3 / 2 : kReadoutInsetY;
    const int x = corner == Corner::TopMiddle ? (width - boxWidth) / 2
                  : left                      ? insetX
                                              : width - insetX - boxWidth;
    return {x, top ? insetY : height - insetY - boxHeight};
}

int DbRow(double levelDbV, int height, int bottomMargin) {
    // The plot's height spans ten divisions, with kSpectrumTopDbV at row 0. Levels off the scale
    // are clamped to its ends, which needs bottomMargin to be no larger than height.
    const double row = (kSpectrumTopDbV - levelDbV) / (10.0 * kSpectrumDbPerDivision) * height;
    const double floor = height - bottomMargin;
    return static_cast<int>(std::lround(std::clamp(row, 0.0, floor)));
}

void StyledSpectrumPoints(const ComplexF* spectrum, std::size_t count, int width, int height,
                          const SpectrumStyle& style, std::vector<PlotPoint>& out) {
    out.clear();
    const int m = TransformLength(count);
    const int bins = m / 2;
    const int zoom = std::max(1, style.zoom);
    if (bins < 1) return;
    // One bin past the right edge, so the curve reaches it.
    const int last = std::min(bins - 1, (bins + zoom - 1) / zoom);
    const int base = height - style.bottomMargin;
    // Starting at 1 avoids a division by zero and keeps a spectrum of tiny magnitudes low instead
    // of blowing it up. Bin 0 is left out, so a large constant part doesn't flatten the rest; its
    // own point may then lie far above the plot. Only the bins in view count, so zooming can
    // change the scale.
    float peak = 1.0f;
    for (int k = 1; k <= last; ++k) peak = std::max(peak, std::abs(spectrum[k]));
    out.reserve(static_cast<std::size_t>(last) + 1);
    for (int k = 0; k <= last; ++k) {
        PlotPoint p;
        // The product is formed in 64 bits, as width * k * zoom may exceed an int. With 1024 bins
        // and zoom 4, `last` is 256 and lands exactly on x = width.
        p.x = static_cast<int>(std::int64_t(width) * k * zoom / bins);
        const float magnitude = std::abs(spectrum[k]);
        if (style.decibels) {
            p.y = DbRow(BinLevelDbV(magnitude, m, style.voltsPerCount), height, style.bottomMargin);
        } else {
            // The highest bin reaches 80% of the way up from the base: with base 200 it is drawn
            // at row 40.
            p.y = base - static_cast<int>(magnitude / peak * static_cast<float>(base) * 0.8f);
        }
        out.push_back(p);
    }
}

std::string DbLabel(int row) {
    const int db = static_cast<int>(kSpectrumTopDbV - kSpectrumDbPerDivision * row);
    return (db > 0 ? "+" : "") + std::to_string(db) + "dBV";
}

std::string ZoomedFrequencyLabel(int i, double sampleHz, int zoom) {
    // Written as a negation so that a NaN rate is caught too.
    if (!(sampleHz > 0.0) || zoom <= 0) return "0Hz";
    // Label i of ten equal steps up to half the sample rate, divided by the zoom: 1 MHz, zoom 2
    // and i = 5 give 500000 * 5 / 20 = 125000, shown as 125kHz.
    const double hz = sampleHz / 2.0 * i / (10.0 * zoom);
    char text[32];
    if (hz >= 1000.0) {
        std::snprintf(text, sizeof text, "%.4gkHz", hz / 1000.0);
    } else {
        std::snprintf(text, sizeof text, "%.4gHz", hz);
    }
    return PointDecimal(text);
}

std::string SpectrumPeakLine(int channel, const std::optional<SpectrumPeak>& peak) {
    std::string line = "CH" + std::to_string(channel + 1) + " " + Tr("peak") + " ";
    // A peak at zero frequency is reported as not measured, the same as no peak.
    if (!peak || peak->frequencyHz <= 0.0) return line + kNotMeasured;
    char level[24];
    std::snprintf(level, sizeof level, "%.1fdBV", peak->levelDbV);
    return line + FormatMeasurement(peak->frequencyHz, "Hz") + " " + PointDecimal(level);
}

}  // namespace Varnel
