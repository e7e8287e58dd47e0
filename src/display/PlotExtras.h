#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Fft.h"
#include "analysis/MathTrace.h"
#include "analysis/Measurements.h"
#include "analysis/ReferenceTrace.h"
#include "analysis/SpectrumPeak.h"
#include "capture/SampleCsv.h"
#include "display/Colours.h"
#include "display/PlotGeometry.h"
#include "protocol/FrameHeader.h"

namespace Varnel {

// M's colour: the reddish purple of the Okabe-Ito palette, which readers
// with any of the common colour-vision deficiencies tell from cyan (CH1),
// yellow (CH2), green (markers) and orange (cursors); darker than all of
// them, so lightness alone sets it apart too.
inline constexpr Rgb MathColour{204, 121, 167};
// The references: muted, dashed, each its own tint.
inline constexpr Rgb Reference1Colour{170, 170, 170};
inline constexpr Rgb Reference2Colour{140, 160, 230};
Rgb ReferenceColour(int slot);
// The phase line's: it belongs to neither channel.
inline constexpr Rgb kPhaseColour{230, 230, 230};
// ViewOptions::cursorChannel when the voltage cursors read M.
inline constexpr int kMathCursorChannel = 2;

// X-Y with M: channel 1 against channel 2 as ever, or M (vertical) against
// channel 1 or 2 (horizontal).
enum class MathXY { Off, AgainstA, AgainstB };

// What the Math and Reference menus set for the plot, besides the front
// panel and the View menu. All off by default, and then nothing of the plot
// changes.
struct ExtrasView {
    MathSettings math;
    bool mathSpectrum = false;  // the spectrum of M, with the channels'
    MathXY mathXY = MathXY::Off;
    bool phase = false;  // the phase and delay from channel 1 to 2 in the readout
    bool operator==(const ExtrasView& o) const {
        return math == o.math && mathSpectrum == o.mathSpectrum && mathXY == o.mathXY &&
               phase == o.phase;
    }
    bool operator!=(const ExtrasView& o) const { return !(*this == o); }
};

// The Math menu's choices in a small file of their own beside config.cfg
// ("Key value" lines, as view.cfg), so M comes back as it was left. A line
// that cannot be read leaves its choice at the default; a typed unit that
// CheckMathUnit refuses is dropped with its factor.
inline constexpr const char* kMathOptionsFileName = "math.cfg";
std::string WriteMathOptions(const ExtrasView& view);
ExtrasView ReadMathOptions(std::string_view text);

// M and the references for the frame on screen: M is computed from that
// frame, with its measurements and spectrum, whenever either changes; the
// references are kept as stored.
class PlotExtras {
public:
    // `sampleSeconds`: the frame's true interval (a file's own rate), which
    // the header's whole microseconds may only approximate; 0: the header's.
    void SetView(const ExtrasView& view, const std::array<std::vector<std::int16_t>, 2>& samples,
                 const FrameHeader& header, double sampleSeconds = 0.0);
    const ExtrasView& View() const { return m_view; }
    void SetFrame(const std::array<std::vector<std::int16_t>, 2>& samples,
                  const FrameHeader& header, double sampleSeconds = 0.0);
    void Clear();

    void SetReference(int slot, ReferenceTrace r);
    const ReferenceTrace& Reference(int slot) const { return m_references[slot]; }

    bool MathOn() const { return m_view.math.on; }
    bool MathShown() const { return m_view.math.on && m_math.valid; }
    const MathTrace& Math() const { return m_math; }
    const ChannelMeasurements& MathMeasurements() const { return m_measurements; }
    const std::vector<ComplexF>& MathSpectrum() const { return m_spectrum; }
    // M's strongest component while its spectrum is shown: from the whole
    // frame, as the channels' spectrum readouts (FrameSpectrumPeak).
    const std::optional<SpectrumPeak>& MathPeak() const { return m_peak; }
    // Whether anything of M or the references is drawn on the time plot.
    bool DrawsAnything() const;

    // M on the time plot, one polyline per run between gaps, handed to
    // `draw(colour, points)`.
    template <class Draw>
    void ForEachMathLine(int width, int height, std::uint32_t points, bool haveChannel1Samples,
                         Draw&& draw, const ZoomSpan& zoom = {});
    // The references shown, dashed: each dash a polyline of its own.
    template <class Draw>
    void ForEachReferenceLine(int width, int height, Draw&& draw, const ZoomSpan& zoom = {});
    // The X-Y figure with M: M's plot counts against channel 1 or 2.
    void MathXYPoints(const std::array<std::vector<std::int16_t>, 2>& samples, int width,
                      int height, std::vector<PlotPoint>& out) const;

    // M's scale label of grid row i (0..10): "+2.0V", "-500mV", "1.0V\u00b2".
    std::string ScaleLabel(int row) const;
    // M's readout (MathMeasurementLines, with "hidden" noted when it reads a
    // channel whose trace is off) and the phase line when asked for.
    std::vector<std::string> ReadoutLines(const FrameMeasurements& frame,
                                          const std::array<bool, 2>& showTrace) const;
    // One label line for each reference shown.
    std::vector<std::string> ReferenceLabels(double frameSeconds) const;

    // M as an export column (expression and unit), for the CSV and the .sr.
    MathColumn Column() const;

private:
    void Update(const std::array<std::vector<std::int16_t>, 2>& samples, const FrameHeader& header,
                double sampleSeconds);

    ExtrasView m_view;
    MathTrace m_math;
    ChannelMeasurements m_measurements;
    std::vector<ComplexF> m_spectrum;
    std::optional<SpectrumPeak> m_peak;
    std::array<ReferenceTrace, kReferenceSlots> m_references;
    std::array<std::vector<std::int16_t>, kReferenceSlots> m_referenceCounts;
    std::vector<PlotPoint> m_points;
    std::vector<MathRun> m_runs;
};

// Pixels of a reference's dash and of the space after it.
inline constexpr int kReferenceDash = 6;

template <class Draw>
void PlotExtras::ForEachMathLine(int width, int height, std::uint32_t points,
                                 bool haveChannel1Samples, Draw&& draw, const ZoomSpan& zoom) {
    if (!MathShown()) return;
    // Zoomed, only the samples on screen: point k - first is sample k.
    const std::size_t first =
        ZoomedTracePoints(m_math.displayCounts.data(), m_math.displayCounts.size(), points,
                          haveChannel1Samples, width, height, zoom, m_points);
    const std::size_t last = first + m_points.size();
    MathRuns(m_math, m_runs);
    std::vector<PlotPoint> run;
    for (const MathRun& r : m_runs) {
        if (m_runs.size() == 1 && first == 0) {
            draw(MathColour, m_points);
            return;
        }
        const std::size_t from = std::max<std::size_t>(r.first, first);
        const std::size_t to = std::min<std::size_t>(r.last, last);
        if (from >= to) continue;
        run.assign(m_points.begin() + static_cast<std::ptrdiff_t>(from - first),
                   m_points.begin() + static_cast<std::ptrdiff_t>(to - first));
        draw(MathColour, run);
    }
}

template <class Draw>
void PlotExtras::ForEachReferenceLine(int width, int height, Draw&& draw, const ZoomSpan& zoom) {
    std::vector<PlotPoint> dash;
    for (int slot = 0; slot < kReferenceSlots; ++slot) {
        const ReferenceTrace& r = m_references[slot];
        if (r.Empty() || !r.shown) continue;
        const std::vector<std::int16_t>& counts = m_referenceCounts[slot];
        // Over the whole width at its own time scale, whatever the frame's.
        ZoomedTracePoints(counts.data(), counts.size(), static_cast<std::uint32_t>(counts.size()),
                          true, width, height, zoom, m_points);
        std::size_t i = 0;
        while (i < m_points.size()) {
            const int start = m_points[i].x;
            dash.clear();
            // A dash runs kReferenceDash pixels, then as many are left blank.
            while (i < m_points.size() && m_points[i].x < start + kReferenceDash) {
                dash.push_back(m_points[i++]);
            }
            if (i < m_points.size()) dash.push_back(m_points[i]);  // to the dash's end
            if (dash.size() >= 2) draw(ReferenceColour(slot), dash);
            while (i < m_points.size() && m_points[i].x < start + 2 * kReferenceDash) ++i;
        }
    }
}

}  // namespace Varnel
