#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Fft.h"
#include "analysis/SpectrumPeak.h"
#include "display/PlotGeometry.h"

namespace Varnel {

// What the scope screen draws on top of the plot when the View menu's
// options are on: cursors, readouts and the zoomed or decibel spectrum.
// Toolkit-free; the panel measures texts and draws.

// Two time cursors and two voltage cursors. Positions are fractions of the
// plot (0 = left or top edge, 1 = right or bottom edge), so they stay on the
// same part of the picture when the window is resized.
struct CursorSet {
    std::array<double, 2> timeX{0.3, 0.7};
    std::array<double, 2> voltY{0.3, 0.7};
    int activeTime = 0;  // the time cursor the Left and Right keys move: 0 or 1
    int activeVolt = 2;  // the voltage cursor Up and Down move: 2 or 3
};
inline constexpr int kCursorCount = 4;

// Cursor indices: 0 and 1 are the time cursors, 2 and 3 the voltage cursors.
// Pixel column or row of a cursor on a plot of the given size.
int CursorPixel(double fraction, int size);
// The cursor whose line passes within `tolerance` pixels of (x, y), nearest
// first; -1 when none does.
int CursorAt(const CursorSet& cursors, int x, int y, int width, int height, int tolerance);
// Puts cursor `index` at pixel `pixel` (x for a time cursor, y for a voltage
// cursor), held inside the plot.
void PlaceCursor(CursorSet& cursors, int index, int pixel, int width, int height);
// Moves cursor `index` by `pixels`, held inside the plot.
void NudgeCursor(CursorSet& cursors, int index, int pixels, int width, int height);

// Time of a cursor in seconds from the grid's time origin, where the time
// labels count from: the origin lies at P / 2048 of the width, and the width
// holds the frame's N samples of `secondsPerSample` each.
double CursorSeconds(double fraction, std::uint32_t points, double secondsPerSample,
                     int syncPosition);
// Counts at a cursor row: 4096 counts span the height, 0 on the centre line.
double CursorCounts(double fraction);

// The cursor readout: each cursor's value, then dt, 1/dt and dV.
std::vector<std::string> CursorLines(const CursorSet& cursors, int voltChannel,
                                     std::uint32_t points, double secondsPerSample,
                                     int syncPosition, double voltsPerCount);
// The same for a trace of another unit (M): `unitsPerCount` of its unit a
// plot count, named `name`, each value given by `format`.
std::vector<std::string> CursorLinesIn(
    const CursorSet& cursors, std::uint32_t points, double secondsPerSample, int syncPosition,
    double unitsPerCount, const std::string& name,
    const std::function<std::string(std::optional<double>)>& format);

// TopMiddle: centred between the two top corners (the math trace's readout).
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight, TopMiddle };
// Top-left corner of a readout box in a corner of the plot, clear of the
// scale label columns at the sides and the time and frequency label rows.
PlotPoint ReadoutPos(Corner corner, int width, int height, int boxWidth, int boxHeight,
                     bool largeLabels = false);

// The spectrum as the View menu shapes it: 1 / zoom of the span from 0 Hz
// to half the sample rate across the width, linear (scaled to the peak, as
// the plain view) or in dB. The baseline is lifted `bottomMargin` pixels so
// the curve stays clear of the frequency labels.
struct SpectrumStyle {
    int zoom = 1;
    bool decibels = false;
    int bottomMargin = 0;
    double voltsPerCount = 0.0;  // for the dB levels
};
inline constexpr double kSpectrumTopDbV = 30.0;  // level at the top edge
inline constexpr double kSpectrumDbPerDivision = 10.0;

void StyledSpectrumPoints(const ComplexF* spectrum, std::size_t count, int width, int height,
                          const SpectrumStyle& style, std::vector<PlotPoint>& out);
// Row of a dB level in the decibel view.
int DbRow(double levelDbV, int height, int bottomMargin);
// "+30dBV", "-40dBV": the level of grid row i (0..10) in the decibel view.
std::string DbLabel(int row);
// Frequency label i (0..10) of a zoomed view: i tenths of the shown span,
// from 0 Hz, with a prefix ("0Hz", "250Hz", "1.5kHz").
std::string ZoomedFrequencyLabel(int i, double sampleHz, int zoom);
// "CH1 peak 1.001kHz -9.0dBV", or a dash when there is no peak.
std::string SpectrumPeakLine(int channel, const std::optional<SpectrumPeak>& peak);

}  // namespace Varnel
