/*
 * Turns a frequency response into two stacked plots, gain above phase, on one shared logarithmic
 * frequency axis. The layout is computed first from the pixel size, the sweep limits and the valid
 * points. Drawing and cursor reading both go through that layout's mappings, so they agree only
 * when given the same layout. The scene is a plain list of lines, labels and markers in pixels,
 * added as grid, then frames, then traces.
 */
#include "response/BodePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/Measurements.h"
#include "analysis/ToneFit.h"
#include "response/ResponseSummary.h"

namespace Varnel {
namespace {

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

const char kDegree[] = "\xC2\xB0";

}  // namespace

// Equal frequency ratios take equal widths: with limits of 10 and 1000 Hz, 100 Hz falls at t =
// 0.5. Both limits must be positive and different. The gain rectangle serves the phase plot too,
// since LayoutBode gives both the same x and width.
double BodeLayout::XOf(double hz) const {
    const double t = (std::log10(hz) - std::log10(minHz)) / (std::log10(maxHz) - std::log10(minHz));
    return gain.x + t * gain.width;
}

// The inverse of XOf. It doesn't clamp, so an x outside the plot gives a frequency beyond the
// limits.
double BodeLayout::HzAt(double x) const {
    const double t = (x - gain.x) / gain.width;
    return std::pow(10.0, std::log10(minHz) + t * (std::log10(maxHz) - std::log10(minHz)));
}

// Pixel y grows downwards, so maxDb lands on the top edge and minDb on the bottom.
double BodeLayout::YOfDb(double db) const {
    return gain.y + (maxDb - db) / (maxDb - minDb) * gain.height;
}

double BodeLayout::YOfDeg(double deg) const {
    return phase.y + (maxDeg - deg) / (maxDeg - minDeg) * phase.height;
}

BodeLayout LayoutBode(int width, int height, double fromHz, double toHz,
                      const std::vector<ResponsePoint>& points) {
    BodeLayout l;
    const int plotWidth = std::max(1, width - kBodeLeftMargin - kBodeRightMargin);
    // The minimum of 2 leaves each plot at least one pixel high in a tiny window; an odd pixel
    // goes to the phase plot.
    const int both = std::max(2, height - kBodeTopMargin - kBodeGap - kBodeBottomMargin);
    l.gain = {kBodeLeftMargin, kBodeTopMargin, plotWidth, both / 2};
    l.phase = {kBodeLeftMargin, kBodeTopMargin + both / 2 + kBodeGap, plotWidth, both - both / 2};

    // The limits may come in either order. The floor of 0.1 Hz keeps the logarithms finite, and hi
    // is held just above lo so that a sweep of 1000 to 1000 Hz still spans 1 to 10 kHz.
    const double lo = std::max(0.1, std::min(fromHz, toHz));
    const double hi = std::max(lo * 1.0001, std::max(fromHz, toHz));
    // Widens to whole decades: 20 Hz to 20 kHz becomes 10 Hz to 100 kHz. The 1e-9 stops rounding
    // in log10 from adding a decade when a limit already is a power of ten.
    l.minHz = std::pow(10.0, std::floor(std::log10(lo) + 1e-9));
    l.maxHz = std::pow(10.0, std::ceil(std::log10(hi) - 1e-9));
    if (l.maxHz <= l.minHz) l.maxHz = l.minHz * 10.0;

    double dbLo = 0.0, dbHi = 0.0, degLo = 0.0, degHi = 0.0;
    bool any = false;
    for (const ResponsePoint& p : points) {
        if (!p.valid) continue;
        dbLo = any ? std::min(dbLo, p.gainDb) : p.gainDb;
        dbHi = any ? std::max(dbHi, p.gainDb) : p.gainDb;
        degLo = any ? std::min(degLo, p.phaseDeg) : p.phaseDeg;
        degHi = any ? std::max(degHi, p.phaseDeg) : p.phaseDeg;
        any = true;
    }
    if (!any) {
        dbLo = -30.0;
        dbHi = 0.0;
        degLo = -90.0;
        degHi = 0.0;
    }
    // Half a decibel of margin, then out to multiples of 10: a flat 0 dB gives 10 and -10, and the
    // 30 dB minimum span lowers the bottom to -20.
    l.maxDb = std::ceil((dbHi + 0.5) / 10.0) * 10.0;
    l.minDb = std::floor((dbLo - 0.5) / 10.0) * 10.0;
    if (l.maxDb - l.minDb < 30.0) l.minDb = l.maxDb - 30.0;
    // Room above the traces for the plot's title.
    l.maxDeg = std::min(180.0, std::ceil((degHi + 10.0) / 45.0) * 45.0);
    l.minDeg = std::max(-180.0, std::floor((degLo - 1.0) / 45.0) * 45.0);
    // Keeps at least two 45 degree steps. A flat 20 degrees gives 0 to 45, and the top then moves
    // to 90.
    if (l.maxDeg - l.minDeg < 90.0) {
        if (l.maxDeg <= 0.0)
            l.minDeg = l.maxDeg - 90.0;
        else
            l.maxDeg = l.minDeg + 90.0;
    }
    // No "-0" on a label.
    l.maxDb += 0.0;
    // A highest phase of -20 makes ceil return -0.0; adding 0.0 turns that into plain zero.
    l.maxDeg += 0.0;
    return l;
}

// Expects minHz to be a positive decade, as LayoutBode supplies; from zero the loop would never
// advance. The small tolerances keep the end ticks despite rounding, so 10 to 100 gives 10, 20, 50
// and 100.
std::vector<double> BodeFrequencyTicks(double minHz, double maxHz) {
    std::vector<double> ticks;
    for (double decade = minHz; decade <= maxHz * 1.0001; decade *= 10.0) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double f = decade * m;
            if (f >= minHz * 0.9999 && f <= maxHz * 1.0001) ticks.push_back(f);
        }
    }
    return ticks;
}

std::string BodeFrequencyLabel(double hz) {
    if (hz >= 1000.0) return FormatPoint("%g kHz", hz / 1000.0);
    return FormatPoint("%g Hz", hz);
}

BodeScene ComposeBode(const BodeLayout& l, const std::vector<ResponsePoint>& points) {
    using Ink = BodeScene::Ink;
    using Align = BodeScene::Align;
    BodeScene s;
    const BodeRect* plots[] = {&l.gain, &l.phase};
    for (const double f : BodeFrequencyTicks(l.minHz, l.maxHz)) {
        const int x = Round(l.XOf(f));
        for (const BodeRect* r : plots)
            s.lines.push_back({x, r->y, x, r->y + r->height, Ink::Grid});
        // Decades and the 2s and 5s are labelled under each plot while there is room.
        const bool decade = std::fabs(std::log10(f) - std::round(std::log10(f))) < 1e-9;
        // The test is pixels per decade: 1000 pixels over three decades is 333 and labels every
        // tick, over four it is 250 and labels decades only.
        if (decade || l.gain.width / std::log10(l.maxHz / l.minHz) > 320) {
            for (const BodeRect* r : plots)
                s.labels.push_back({x, r->y + r->height + 4, BodeFrequencyLabel(f), Align::Centre});
        }
    }
    for (double db = l.minDb; db <= l.maxDb + 1e-9; db += 10.0) {
        const int y = Round(l.YOfDb(db));
        s.lines.push_back({l.gain.x, y, l.gain.x + l.gain.width, y, Ink::Grid});
        s.labels.push_back({l.gain.x - 6, y - 7, FormatPoint("%g dB", db), Align::Right});
    }
    for (double deg = l.minDeg; deg <= l.maxDeg + 1e-9; deg += 45.0) {
        const int y = Round(l.YOfDeg(deg));
        s.lines.push_back({l.phase.x, y, l.phase.x + l.phase.width, y, Ink::Grid});
        s.labels.push_back({l.phase.x - 6, y - 7, FormatPoint("%g", deg) + kDegree, Align::Right});
    }
    for (const BodeRect* r : plots) {
        const int x1 = r->x + r->width, y1 = r->y + r->height;
        s.lines.push_back({r->x, r->y, x1, r->y, Ink::Axis});
        s.lines.push_back({x1, r->y, x1, y1, Ink::Axis});
        s.lines.push_back({x1, y1, r->x, y1, Ink::Axis});
        s.lines.push_back({r->x, y1, r->x, r->y, Ink::Axis});
    }

    // The traces: a gap where a point is invalid.
    const ResponsePoint* last = nullptr;
    for (const ResponsePoint& p : points) {
        if (!p.valid) {
            last = nullptr;
            continue;
        }
        const int x = Round(l.XOf(p.frequencyHz));
        const int yg = Round(l.YOfDb(p.gainDb));
        const int yp = Round(l.YOfDeg(p.phaseDeg));
        s.markers.push_back({x, yg, Ink::Gain});
        s.markers.push_back({x, yp, Ink::Phase});
        if (last) {
            const int lx = Round(l.XOf(last->frequencyHz));
            s.lines.push_back({lx, Round(l.YOfDb(last->gainDb)), x, yg, Ink::Gain});
            s.lines.push_back({lx, Round(l.YOfDeg(last->phaseDeg)), x, yp, Ink::Phase});
        }
        last = &p;
    }
    return s;
}

// Needs the points in ascending frequency, as the first valid one above the cursor ends the
// search. Invalid points are skipped, so a cursor among them is read from the valid neighbours on
// either side.
std::optional<BodeReading> ReadBodeAt(const BodeLayout& l, const std::vector<ResponsePoint>& points,
                                      int x, int y) {
    if (!l.gain.Contains(x, y) && !l.phase.Contains(x, y)) return std::nullopt;
    const double hz = l.HzAt(x);
    const ResponsePoint* below = nullptr;
    for (const ResponsePoint& p : points) {
        if (!p.valid) continue;
        if (p.frequencyHz <= hz) {
            below = &p;
            continue;
        }
        // Nothing is extrapolated below the first valid point.
        if (!below) return std::nullopt;
        // Interpolates along the logarithmic axis, matching the straight lines drawn. The divisor
        // can't be zero, because below is at or under hz and p is above it.
        const double t = (std::log10(hz) - std::log10(below->frequencyHz)) /
                         (std::log10(p.frequencyHz) - std::log10(below->frequencyHz));
        return BodeReading{
            hz, below->gainDb + t * (p.gainDb - below->gainDb),
            WrapDegrees(below->phaseDeg + t * WrapDegrees(p.phaseDeg - below->phaseDeg))};
    }
    // The last valid point has no upper neighbour, so it can be read only on an exact match.
    if (below && below->frequencyHz == hz) return BodeReading{hz, below->gainDb, below->phaseDeg};
    return std::nullopt;
}

std::string BodeReadingText(const BodeReading& r) {
    return FormatHz(r.hz) + ": " + FormatPoint("%.2f dB", r.gainDb) + ", " +
           FormatPoint("%.1f", r.phaseDeg) + kDegree;
}

}  // namespace Varnel
