/*
 * Reduces a measured response to its peak gain and the corner frequencies on either side of it,
 * then words the result for display. Summarize walks outward from the peak and leaves a corner
 * unset when no point on that side is below the level. SummaryLines turns an unset corner into its
 * own "not in the sweep" line. No state is kept between calls.
 */
#include "response/ResponseSummary.h"

#include <cmath>
#include <cstdio>

#include "analysis/Measurements.h"
#include "analysis/ToneFit.h"
#include "text/Translate.h"

namespace Varnel {
namespace {

// The catalog texts in SummaryLines spell out "-3 dB", so they must change together with this
// value.
constexpr double kCornerDb = 3.0;

struct Crossing {
    double hz;
    double phaseDeg;
};

// Where the gain passes `level` between points a and b, in log frequency.
Crossing Between(const ResponsePoint& a, const ResponsePoint& b, double level) {
    // From 0 dB at 1000 Hz to -6 dB at 2000 Hz, level -3 gives t = 0.5 and about 1414 Hz, not
    // 1500.
    const double t = (level - a.gainDb) / (b.gainDb - a.gainDb);
    const double la = std::log10(a.frequencyHz), lb = std::log10(b.frequencyHz);
    const double hz = std::pow(10.0, la + t * (lb - la));
    // The shorter way round between the two phases.
    const double step = WrapDegrees(b.phaseDeg - a.phaseDeg);
    // Wrapped again because the sum can pass the half turn: from 170 to -170 degrees, t = 0.75
    // gives 185, which is -175.
    return {hz, WrapDegrees(a.phaseDeg + t * step)};
}

}  // namespace

std::string FormatHz(double hz) {
    if (hz >= 1000.0) return FormatPoint("%.4g kHz", hz / 1000.0);
    return FormatPoint("%.4g Hz", hz);
}

ResponseSummary Summarize(const std::vector<ResponsePoint>& points, CornerReference reference) {
    ResponseSummary s;
    s.reference = reference;
    // Neighbours here may have had invalid points between them, so a corner can be interpolated
    // across a gap.
    std::vector<const ResponsePoint*> valid;
    for (const ResponsePoint& p : points)
        if (p.valid) valid.push_back(&p);
    if (valid.empty()) return s;
    std::size_t peak = 0;
    for (std::size_t i = 1; i < valid.size(); ++i)
        if (valid[i]->gainDb > valid[peak]->gainDb) peak = i;
    s.peakGainDb = valid[peak]->gainDb;
    s.peakHz = valid[peak]->frequencyHz;
    // A 2.5 dB peak puts the level at -0.5 dB; against the input it is -3 dB whatever the peak.
    const double level = (reference == CornerReference::Peak ? *s.peakGainDb : 0.0) - kCornerDb;
    for (std::size_t i = peak + 1; i < valid.size(); ++i) {
        if (valid[i]->gainDb < level) {
            const Crossing c = Between(*valid[i - 1], *valid[i], level);
            s.upperCornerHz = c.hz;
            s.upperCornerPhaseDeg = c.phaseDeg;
            break;
        }
    }
    // The index is unsigned, so it is tested before it is decremented: the walk runs from peak - 1
    // down to 0, and not at all when the peak is the first point.
    for (std::size_t i = peak; i-- > 0;) {
        if (valid[i]->gainDb < level) {
            const Crossing c = Between(*valid[i + 1], *valid[i], level);
            s.lowerCornerHz = c.hz;
            s.lowerCornerPhaseDeg = c.phaseDeg;
            break;
        }
    }
    return s;
}

std::vector<std::string> SummaryLines(const ResponseSummary& s) {
    std::vector<std::string> lines;
    if (!s.peakGainDb) {
        lines.push_back(Tr("No valid points"));
        return lines;
    }
    // Rounded first, so that -0.0017 dB reads 0.00 dB and not -0.00.
    const double peak = std::round(*s.peakGainDb * 100.0) / 100.0 + 0.0;
    lines.push_back(Fill(Tr("Peak %s at %s"), {FormatPoint("%.2f dB", peak), FormatHz(s.peakHz)}));
    // Each corner's line whole in the catalog: the word order is the language's.
    auto corner = [&](const std::string& at, const std::string& missing,
                      const std::optional<double>& hz, const std::optional<double>& phase) {
        // Only the frequency is tested, as Summarize sets a corner's phase along with it.
        if (hz) {
            lines.push_back(Fill(at, {FormatHz(*hz), FormatPoint("%.1f", *phase) + "\xC2\xB0"}));
        } else {
            lines.push_back(missing);
        }
    };
    corner(Tr("Lower -3 dB at %s, phase %s"), Tr("Lower -3 dB: not in the sweep"), s.lowerCornerHz,
           s.lowerCornerPhaseDeg);
    corner(Tr("Upper -3 dB at %s, phase %s"), Tr("Upper -3 dB: not in the sweep"), s.upperCornerHz,
           s.upperCornerPhaseDeg);
    lines.push_back(s.reference == CornerReference::Peak ? Tr("(-3 dB below the peak)")
                                                         : Tr("(-3 dB below the input)"));
    return lines;
}

}  // namespace Varnel
