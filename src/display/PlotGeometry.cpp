/*
 * Turns samples, header values and zoom into pixel positions and label texts; it draws nothing
 * itself. GridGeometry places the grid lines and writes their times and frequencies, while the
 * free functions place labels, markers and traces. Grid and traces share one layout, the frame's
 * points spread over the width, or when zoomed over width times factor less the offset, so a
 * change to one must be made to the other. Vertically, 4096 counts span the height and y grows
 * downwards, so a larger sample gives a smaller y.
 */
#include "display/PlotGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Varnel {
namespace {

// Products that involve header values are formed in 64 bits so a hostile
// header cannot overflow them; the quotient is narrowed back to 32 bits. In the
// range a real frame produces this equals the plain 32-bit expression.
int Narrow(std::int64_t v) {
    // Keeps the low 32 bits: 4294967301 becomes 5, while values that fit an int, negative ones
    // included, come back unchanged.
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

// `format` must hold exactly one int conversion. A failed snprintf returns a negative length,
// which gives an empty text.
std::string FormatInt(const char* format, int value) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, format, value);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// printf's %.*f, but always with a full stop: to_chars ignores the locale.
std::string FixedDecimals(double value, int decimals) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

// 3 significant digits with an SI prefix: "12.5uSec", "400kHz".
std::string Engineering(double value, const char* unit) {
    static const char* const kPrefixes[] = {"p", "n", "u", "m", "", "k", "M", "G"};
    const double magnitude = std::fabs(value);
    // Index 4 is the empty prefix, which zero keeps because it has no logarithm. For 0.0000125 the
    // logarithm over 3 is -1.63, floored to -2, so p is 2, "u", and the scaled value 12.5.
    int p = 4;
    if (magnitude > 0.0) {
        p = static_cast<int>(std::floor(std::log10(magnitude) / 3.0)) + 4;
        p = std::clamp(p, 0, 7);
    }
    const double scaled = value / std::pow(1000.0, p - 4);
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, scaled, std::chars_format::general, 3);
    return std::string(text, result.ptr) + kPrefixes[p] + unit;
}

}  // namespace

// A tenth of half the sample rate, in whole Hz: an interval of 5 gives 200000 / 2 / 10 = 10000. An
// interval of 0 gets a fixed step instead of a division by zero.
std::uint32_t GridGeometry::FrequencyStep() const {
    if (sampleInterval == 0) return 5000;
    return (1000000u / sampleInterval) / 2u / 10u;
}

// A tenth of the points, rounded down to a multiple of 50: 2048 gives 204, then 200. Fewer than
// 500 points give 0, which callers that divide by the spacing must rule out.
std::uint32_t GridGeometry::SamplesPerDivision() const {
    return (points / 10u / 50u) * 50u;
}

int GridGeometry::OriginX() const {
    return Narrow(static_cast<std::int64_t>(width) * syncPosition / 2048);
}

// Multiplying before dividing keeps rounding errors from adding up: at height 405 rows 1 and 2 lie
// at 40 and 81.
int GridGeometry::RowY(int k) const {
    return k * height / 10;
}

// `i` counts from the origin and is negative to its left. The casts keep the product signed; in
// unsigned arithmetic a negative `i` would wrap. Without channel 1 samples or points, every line
// falls on the origin.
int GridGeometry::LineX(int i) const {
    int dx = 0;
    if (haveChannel1Samples && points != 0) {
        dx = Narrow(static_cast<std::int64_t>(SamplesPerDivision()) * width * i /
                    static_cast<std::int64_t>(points));
    }
    // Zoom moves the origin but not the spacing: lines stay as many pixels apart, and each
    // division covers less time, which TimeLabel allows for by dividing by the factor.
    if (zoom.Zoomed()) {
        const std::int64_t laidOut = static_cast<std::int64_t>(width) * zoom.factor;
        return Narrow(laidOut * syncPosition / 2048) + dx - zoom.offset;
    }
    return OriginX() + dx;
}

int GridGeometry::FirstLine() const {
    if (!zoom.Zoomed() || !haveChannel1Samples || points == 0 || SamplesPerDivision() == 0) {
        return -10;
    }
    const std::int64_t laidOut = static_cast<std::int64_t>(width) * zoom.factor;
    const double origin = static_cast<double>(laidOut * syncPosition / 2048);
    const double spacing = double(SamplesPerDivision()) * width / points;
    return static_cast<int>(std::floor((zoom.offset - origin) / spacing)) - 1;
}

int GridGeometry::LastLine() const {
    if (!zoom.Zoomed() || !haveChannel1Samples || points == 0 || SamplesPerDivision() == 0) {
        return 10;
    }
    const std::int64_t laidOut = static_cast<std::int64_t>(width) * zoom.factor;
    const double origin = static_cast<double>(laidOut * syncPosition / 2048);
    const double spacing = double(SamplesPerDivision()) * width / points;
    return static_cast<int>(std::ceil((zoom.offset + width - origin) / spacing)) + 1;
}

std::string GridGeometry::TimeLabel(int i) const {
    if (zoom.Zoomed()) {
        const double secondsPerSample = fileRateHz > 0.0 ? 1.0 / fileRateHz : sampleInterval * 1e-6;
        const double step = double(SamplesPerDivision()) * secondsPerSample / zoom.factor;
        return ZoomedTimeText(step * i, step);
    }
    if (fileRateHz > 0.0) return Engineering(double(SamplesPerDivision()) * i / fileRateHz, "Sec");
    const std::int64_t st = static_cast<std::int64_t>(SamplesPerDivision()) * sampleInterval;
    if (st >= 1000) return FormatInt("%dmSec", Narrow(st * i / 1000));
    return FormatInt("%duSec", Narrow(st * i));
}

int GridGeometry::FrequencyLabelX(int i) const {
    return Narrow(static_cast<std::int64_t>(width) * i / 10);
}

std::string GridGeometry::FrequencyLabel(int i) const {
    if (fileRateHz > 0.0) return Engineering(fileRateHz / 20.0 * i, "Hz");
    return FormatInt("%dHz", Narrow(static_cast<std::int64_t>(i) * FrequencyStep()));
}

// The step picks the prefix, not the value, so all labels of one grid share a unit. A step that is
// not positive leaves it at "u".
std::string ZoomedTimeText(double seconds, double stepSeconds) {
    static const char* const kPrefixes[] = {"p", "n", "u", "m", ""};
    int p = 2;
    if (stepSeconds > 0.0) {
        p = static_cast<int>(std::floor(std::log10(stepSeconds) / 3.0)) + 4;
        p = std::clamp(p, 0, 4);
    }
    const double unit = std::pow(1000.0, p - 4);
    const double step = stepSeconds / unit;
    // The fewest decimals that write every multiple of the step exactly.
    int decimals = 0;
    // Shifts the step by tens until it is whole, within a small tolerance for floating-point
    // error: 2.5 becomes 25 after one shift, so one decimal. Six is the limit.
    for (double shifted = step; decimals < 6; ++decimals, shifted *= 10.0) {
        if (std::fabs(shifted - std::round(shifted)) <= 1e-6 * std::max(1.0, shifted)) break;
    }
    double value = seconds / unit;
    if (std::fabs(value) < step * 1e-6) value = 0.0;  // no "-0"
    std::string text = FixedDecimals(value, decimals);
    // Only zeros after a full stop may go: "5.0" becomes "5", but "100" must keep its zeros.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text + kPrefixes[p] + "Sec";
}

// Centred on the line, then pushed inside the plot. The outer max wins, so text wider than the
// plot starts at 0 and runs over on the right.
PlotPoint TimeLabelPos(int lineX, int textWidth, int textHeight, int width) {
    const int left = std::max(0, std::min(lineX - textWidth / 2, width - textWidth));
    return {left, textHeight + 3};
}

// Needed because TimeLabelPos would pull the label of an off-screen line back to the edge. Both
// edges count as on screen.
bool TimeLabelShown(int lineX, int width) {
    return lineX >= 0 && lineX <= width;
}

PlotPoint FrequencyLabelPos(int x, int textWidth, int textHeight, int width, int height) {
    const int left = std::max(0, std::min(x - textWidth / 2, width - textWidth));
    return {left, height - textHeight - 2};
}

// Row 0 is the top of the scale, as in ScaleLabelText. In X-Y mode the scale runs along the bottom
// instead: at width 1000, row 3 is centred on x = 700 and then kept inside the plot.
PlotPoint Channel1ScaleLabelPos(int width, int height, int row, int textWidth, int textHeight,
                                bool xyMode) {
    // +5 divisions at the right edge, -5 at the left.
    if (xyMode) {
        const int x = (10 - row) * width / 10 - textWidth / 2;
        return {std::max(0, std::min(x, width - textWidth)), height - textHeight - 2};
    }
    return {5, height * row / 10 + 2};
}

PlotPoint Channel2ScaleLabelPos(int width, int height, int row, int textWidth) {
    return {width - textWidth - 5, height * row / 10 + 2};
}

// The sign plays no part in the choice of unit: -2500 gives "-2.5V" and -500 gives "-500mV".
std::string FormatVolts(float millivolts) {
    if (std::fabs(millivolts) >= 1000.0f) {
        return FixedDecimals(static_cast<double>(millivolts / 1000.0f), 1) + "V";
    }
    return FixedDecimals(static_cast<double>(millivolts), 0) + "mV";
}

// Row 5 is zero. At 500 mV per division row 0 reads "2.5V" and row 7 "-1.0V".
std::string ScaleLabelText(float scaleMv, int row) {
    const float divisions = static_cast<float>(5 - row);
    return FormatVolts(divisions * scaleMv);
}

int SyncMarkerX(int width, int syncPosition) {
    return Narrow(static_cast<std::int64_t>(width) * syncPosition / 4096);
}

// Level 0 lies in the middle and positive levels above it: height 400 and level 1024 give 400 -
// 200 - 100 = 100.
int SyncMarkerY(int height, int syncLevel) {
    return Narrow(height - height / 2 - static_cast<std::int64_t>(height) * syncLevel / 4096);
}

// Makes one point per sample, replacing what `out` held. Without channel 1 samples or with
// `points` 0 there is no time scale, and every x is 0.
void TracePoints(const std::int16_t* samples, std::size_t count, std::uint32_t points,
                 bool haveChannel1Samples, int width, int height, std::vector<PlotPoint>& out) {
    out.resize(count);
    const bool spread = haveChannel1Samples && points != 0;
    const int mid = height / 2;
    // x = k * w / N, stepped: k * w / N grows by w / N per sample plus one
    // whenever the remainders add up to N, which is the same quotient without
    // a division per sample.
    const std::int64_t n = spread ? static_cast<std::int64_t>(points) : 1;
    // With width 1000 and 300 points the step is 3 with remainder 100, so x runs 0, 3, 6, 10: the
    // third remainder reaches 300 and adds the extra pixel.
    const std::int64_t whole = spread && width > 0 ? width / n : 0;
    const std::int64_t part = spread && width > 0 ? width % n : 0;
    std::int64_t x = 0;
    std::int64_t remainder = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // The steps are 0 for a width that is not positive, so here x comes from the plain
        // division.
        if (spread && width <= 0) x = static_cast<std::int64_t>(k) * width / n;
        int y = mid - samples[k] * height / 4096;
        y = std::min(y, height);
        y = std::max(y, 0);
        out[k] = {Narrow(x), y};
        x += whole;
        remainder += part;
        if (remainder >= n) {
            remainder -= n;
            ++x;
        }
    }
}

// Returns a half-open range, rounded outwards so that the lines to the neighbours beyond both
// edges are drawn too. Width 1000, factor 4, 2000 points and offset 1500 give samples 750 up to,
// not including, 1251.
SampleRange VisibleSamples(std::size_t count, std::uint32_t points, bool haveChannel1Samples,
                           int width, const ZoomSpan& zoom) {
    if (!zoom.Zoomed() || !haveChannel1Samples || points == 0 || width <= 0) return {0, count};
    // Point k lies at k * W / N - offset, W the laid-out width.
    const std::int64_t laidOut = static_cast<std::int64_t>(width) * zoom.factor;
    const std::int64_t n = points;
    const std::int64_t left = std::max<std::int64_t>(0, zoom.offset);
    const std::int64_t right = left + width;
    const std::int64_t first = left * n / laidOut;
    const std::int64_t last = (right * n + laidOut - 1) / laidOut + 1;
    // A frame may hold fewer samples than `points`. Both ends are cut to the count, so a view past
    // the last sample gives an empty range, not a reversed one.
    const auto clampToCount = [count](std::int64_t k) {
        return static_cast<std::size_t>(
            std::min<std::int64_t>(k, static_cast<std::int64_t>(count)));
    };
    return {clampToCount(first), clampToCount(last)};
}

// Returns the index of the sample behind out[0], which callers need to match points with samples,
// as ForEachMathLine does for its runs.
std::size_t ZoomedTracePoints(const std::int16_t* samples, std::size_t count, std::uint32_t points,
                              bool haveChannel1Samples, int width, int height, const ZoomSpan& zoom,
                              std::vector<PlotPoint>& out) {
    const SampleRange range = VisibleSamples(count, points, haveChannel1Samples, width, zoom);
    // Must stay the same test as in VisibleSamples: there it means the whole frame, and so a first
    // index of 0.
    if (!zoom.Zoomed() || !haveChannel1Samples || points == 0 || width <= 0) {
        TracePoints(samples, count, points, haveChannel1Samples, width, height, out);
        return 0;
    }
    out.resize(range.last - range.first);
    const int mid = height / 2;
    // As TracePoints: x = k * W / N stepped by its quotient and remainder.
    const std::int64_t n = points;
    const std::int64_t laidOut = static_cast<std::int64_t>(width) * zoom.factor;
    const std::int64_t whole = laidOut / n;
    const std::int64_t part = laidOut % n;
    // Starting in mid-trace needs the remainder as well as the quotient; with both, each x equals
    // what stepping from sample 0 would give.
    const std::int64_t start = static_cast<std::int64_t>(range.first) * laidOut;
    std::int64_t x = start / n;
    std::int64_t remainder = start % n;
    for (std::size_t k = range.first; k < range.last; ++k) {
        int y = mid - samples[k] * height / 4096;
        y = std::min(y, height);
        y = std::max(y, 0);
        out[k - range.first] = {Narrow(x - zoom.offset), y};
        x += whole;
        remainder += part;
        if (remainder >= n) {
            remainder -= n;
            ++x;
        }
    }
    return range.first;
}

// Pairs samples by index, channel 1 to the right and channel 2 upwards from the centre; the longer
// one's surplus is ignored. Points are not held inside the plot as in TracePoints. At width 800 a
// ch1 of -1024 lies at 400 - 200 = 200.
void XYPoints(const std::int16_t* ch1, std::size_t count1, const std::int16_t* ch2,
              std::size_t count2, int width, int height, std::vector<PlotPoint>& out) {
    if (count1 == 0 || count2 == 0) {
        out.clear();
        return;
    }
    const std::size_t n = std::min(count1, count2);
    out.resize(n);
    const int midX = width / 2;
    const int midY = height / 2;
    for (std::size_t k = 0; k < n; ++k) {
        out[k] = {midX + ch1[k] * width / 4096, midY - ch2[k] * height / 4096};
    }
}

namespace {

float Magnitude(const ComplexF& v) {
    const float re = v.real();
    const float im = v.imag();
    return std::sqrt(im * im + re * re);
}

}  // namespace

void SpectrumPoints(const ComplexF* spectrum, std::size_t count, int width, int height,
                    std::vector<PlotPoint>& out) {
    // Past the first M points the vector holds no spectrum, and the bins from
    // M / 2 on mirror those below it.
    const int n = static_cast<int>(std::min<std::size_t>(count, 4096));
    const std::size_t transformed = n == 0 ? 0 : static_cast<std::size_t>(4096 >> FftShift(n));
    const std::size_t bins = transformed / 2;
    out.resize(bins);
    // Leaves before the divisions by `bins` below.
    if (bins == 0) return;

    // Starting at 1 avoids a division by zero and draws an all-zero spectrum as a flat line. Bin 0
    // is left out, so a large constant part does not flatten the other bins.
    float peak = 1.0f;
    for (std::size_t k = 1; k < bins; ++k) {
        const float magnitude = Magnitude(spectrum[k]);
        if (magnitude > peak) peak = magnitude;
    }

    const float scaledHeight = static_cast<float>(height);
    // Far beyond any screen, but inside int: a bin far above the peak (entry 0
    // is not part of it) must not turn into an out-of-range conversion.
    const float limit = 1.0e9f;
    for (std::size_t k = 0; k < bins; ++k) {
        const int x = Narrow(static_cast<std::int64_t>(width) * static_cast<std::int64_t>(k) /
                             static_cast<std::int64_t>(bins));
        // The strongest bin after entry 0 reaches four fifths of the height, once its magnitude is
        // 1 or more: at height 500 it rises 400, to y = 100.
        float lift = Magnitude(spectrum[k]) / peak * scaledHeight * 0.8f;
        lift = std::clamp(lift, -limit, limit);
        out[k] = {x, height - static_cast<int>(lift)};
    }
}

}  // namespace Varnel
