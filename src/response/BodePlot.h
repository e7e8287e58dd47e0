#pragma once

#include <optional>
#include <string>
#include <vector>

#include "response/SweepRunner.h"

namespace Varnel {

// The Bode plot without a toolkit: gain (dB) above, phase (degrees) below, on
// one logarithmic frequency axis. The window draws what this gives and asks
// it what lies under the mouse; the picture export draws the same.
struct BodeRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct BodeLayout {
    BodeRect gain, phase;  // the two plot areas, in pixels
    double minHz = 10, maxHz = 100000;
    double minDb = -40, maxDb = 10;
    double minDeg = -180, maxDeg = 180;

    double XOf(double hz) const;
    double HzAt(double x) const;
    double YOfDb(double db) const;
    double YOfDeg(double deg) const;
};

// Margins for the labels: the window's text is about this size.
inline constexpr int kBodeLeftMargin = 64;
inline constexpr int kBodeRightMargin = 32;
inline constexpr int kBodeTopMargin = 12;
inline constexpr int kBodeGap = 34;  // between the plots: the frequency labels
inline constexpr int kBodeBottomMargin = 34;

// The axes for a sweep from `fromHz` to `toHz` and the points so far: whole
// decades of frequency around the sweep, gain in steps of 10 dB around the
// valid points (at least 30 dB tall), phase in steps of 45 degrees.
BodeLayout LayoutBode(int width, int height, double fromHz, double toHz,
                      const std::vector<ResponsePoint>& points);

struct BodeScene {
    enum class Ink { Grid, Axis, Gain, Phase, Text, Cursor };
    struct Line {
        int x0, y0, x1, y1;
        Ink ink;
    };
    enum class Align { Left, Centre, Right };
    struct Label {
        int x, y;  // the text's anchor: its top, at x as aligned
        std::string text;
        Align align;
    };
    struct Marker {
        int x, y;
        Ink ink;
    };
    std::vector<Line> lines;
    std::vector<Label> labels;
    std::vector<Marker> markers;  // one per valid point on each plot
};

// Grid, axis labels ("100 Hz", "1 kHz", "-20 dB", "-90°"), the two traces
// through the valid points and a marker on each; invalid points are left
// out, so a gap shows where the measurement failed.
BodeScene ComposeBode(const BodeLayout& layout, const std::vector<ResponsePoint>& points);

// What the cursor reads at pixel x: the frequency there, and the gain and
// phase interpolated between the valid points on either side (in log
// frequency); empty off the plots or outside the measured span.
struct BodeReading {
    double hz;
    double gainDb;
    double phaseDeg;
};
std::optional<BodeReading> ReadBodeAt(const BodeLayout& layout,
                                      const std::vector<ResponsePoint>& points, int x, int y);
std::string BodeReadingText(const BodeReading& reading);

// Frequencies of the grid's lines: 1, 2 and 5 in each decade from minHz to maxHz.
std::vector<double> BodeFrequencyTicks(double minHz, double maxHz);
// "20 Hz", "1 kHz", "20 kHz".
std::string BodeFrequencyLabel(double hz);

}  // namespace Varnel
