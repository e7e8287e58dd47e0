// The overlay layer of the plot: readouts, cursors and the trouble banner,
// composed as strokes over the finished picture.
#include <algorithm>
#include <cstdlib>

#include "analysis/SpectrumPeak.h"
#include "display/PlotModel.h"
#include "text/Translate.h"

namespace Varnel {
namespace {

// One row of a readout. The colour belongs to the row, so one box can hold rows of both channels,
// as the spectrum peaks do.
struct ReadoutLine {
    std::string text;
    Rgb colour;
};

void AddBox(PlotScene& out, int x, int y, int width, int height, Rgb frame, Rgb fill) {
    PlotStroke s;
    s.kind = PlotStroke::Kind::Box;
    s.x0 = x;
    s.y0 = y;
    s.x1 = x + width;
    s.y1 = y + height;
    s.colour = frame;
    // An opaque box keeps the figures legible over traces and grid alike.
    s.fill = fill;
    out.push_back(std::move(s));
}

// Lines of one height, each as tall as the tallest, in a box framed in the
// first line's colour.
// `rightWidth` is the width the right corners are measured from: the plot's,
// or less where the decibel labels take the column beside the scale labels.
void AddReadout(PlotScene& out, const TextMeasure& measure, int width, int height, Corner corner,
                bool largeLabels, Rgb fill, std::vector<ReadoutLine> lines, int rightWidth = -1) {
    if (rightWidth >= 0 && (corner == Corner::TopRight || corner == Corner::BottomRight)) {
        width = rightWidth;
    }
    if (lines.empty()) return;
    constexpr int kPad = 3;
    int textWidth = 0;
    int lineHeight = 0;
    for (const ReadoutLine& line : lines) {
        const TextSize size = measure.Measure(line.text, PlotFont::ScaleLabels);
        textWidth = std::max(textWidth, size.width);
        lineHeight = std::max(lineHeight, size.height);
    }
    const int boxWidth = textWidth + 2 * kPad;
    const int boxHeight = lineHeight * static_cast<int>(lines.size()) + 2 * kPad;
    const PlotPoint at = ReadoutPos(corner, width, height, boxWidth, boxHeight, largeLabels);
    AddBox(out, at.x, at.y, boxWidth, boxHeight, lines.front().colour, fill);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        AddTextStroke(out, std::move(lines[i].text),
                      {at.x + kPad, at.y + kPad + lineHeight * static_cast<int>(i)},
                      lines[i].colour, PlotFont::ScaleLabels);
    }
}

// The record indicator goes where it hides nothing: the first place, from
// the top down, centred, that is clear of the label rows and columns of the
// grid and of the readouts already placed.
void AddRecordIndicator(PlotScene& out, const TextMeasure& measure, int w, int h,
                        const PlotView& view, const std::string& text, Rgb fill) {
    constexpr int kPad = 2;
    const TextSize size = measure.Measure(text, PlotFont::ScaleLabels);
    const int boxWidth = size.width + 2 * kPad;
    const int boxHeight = size.height + 2 * kPad;
    const int labelHeight = measure.Measure("0mSec", PlotFont::Labels).height;
    const int scaleWidth =
        std::max(measure.Measure(ScaleLabelText(view.scaleMv[0], 10), PlotFont::ScaleLabels).width,
                 measure.Measure(ScaleLabelText(view.scaleMv[1], 10), PlotFont::ScaleLabels).width);
    std::vector<SceneRect> taken;
    for (const PlotStroke& s : out) {
        if (s.kind == PlotStroke::Kind::Box) taken.push_back(StrokeRect(s, measure));
    }
    const int timeLabelsEnd = 2 * labelHeight + 5;
    taken.push_back({0, 0, w, timeLabelsEnd});        // time labels
    taken.push_back({0, h - labelHeight - 4, w, h});  // frequency labels
    taken.push_back({0, 0, scaleWidth + 8, h});       // channel 1's scale
    taken.push_back({w - scaleWidth - 8, 0, w, h});   // channel 2's scale
    if (ShowsDbLabels(view)) {
        taken.push_back({DbLabelColumnLeft(w, view, measure) - 2, 0,
                         DbLabelColumnRight(w, view, measure) + 2, h});
    }
    const int x = std::max(0, (w - boxWidth) / 2);
    int y = timeLabelsEnd + 2;
    for (; y + boxHeight <= h; y += 2) {
        const SceneRect here{x, y, x + boxWidth, y + boxHeight};
        if (std::none_of(taken.begin(), taken.end(),
                         [&](const SceneRect& r) { return r.Overlaps(here); })) {
            break;
        }
    }
    // A plot too small for a free place still shows it, at the top.
    if (y + boxHeight > h) y = 0;
    AddBox(out, x, y, boxWidth, boxHeight, RecordColour, fill);
    AddTextStroke(out, text, {x + kPad, y + kPad}, RecordColour, PlotFont::ScaleLabels);
}

}  // namespace

std::size_t BoxLineCount(const PlotScene& scene, std::size_t box) {
    if (box >= scene.size() || scene[box].kind != PlotStroke::Kind::Box) return 0;
    const PlotStroke& b = scene[box];
    std::size_t n = 0;
    for (std::size_t i = box + 1; i < scene.size(); ++i, ++n) {
        const PlotStroke& s = scene[i];
        if (s.kind != PlotStroke::Kind::Text || s.x0 < b.x0 || s.x0 >= b.x1 || s.y0 < b.y0 ||
            s.y0 >= b.y1) {
            break;
        }
    }
    return n;
}

std::array<PlotButton, kPlotButtonCount> LayOutPlotButtons(int width, int height,
                                                           const TextMeasure& measure) {
    constexpr int kPad = 4;
    constexpr int kGap = 6;
    std::array<PlotButton, kPlotButtonCount> out;
    int total = 0;
    int tallest = 0;
    std::array<int, kPlotButtonCount> widths{};
    for (int i = 0; i < kPlotButtonCount; ++i) {
        const TextSize size = measure.Measure(Tr(kPlotButtonLabels[i]), PlotFont::ScaleLabels);
        widths[i] = size.width + 2 * kPad;
        total += widths[i] + kGap;
        tallest = std::max(tallest, size.height + 2 * kPad);
    }
    // The status box is at most about 200 pixels wide, centred.
    int x = std::max(0, width / 2 - 110 - total);
    const int y = std::max(0, height - tallest - 2);
    for (int i = 0; i < kPlotButtonCount; ++i) {
        out[i] = {x, y, x + widths[i], y + tallest, Tr(kPlotButtonLabels[i])};
        x += widths[i] + kGap;
    }
    return out;
}

int PlotModel::BottomLabelRowHeight(const TextMeasure& measure) const {
    if (!m_view.xyMode && !m_view.showSpectrum[0] && !m_view.showSpectrum[1]) return 0;
    // Both rows are set in the labels' font, at the grid's 2-pixel inset.
    return measure.Measure("0Hz", PlotFont::Labels).height + 4;
}

void PlotModel::ComposeOverlay(int width, int height, const TextMeasure& measure,
                               const OverlayState& state, PlotScene& out) const {
    out.clear();
    const int w = width;
    const int h = height;
    const int bottom = h - BottomLabelRowHeight(measure);
    const PlotView& view = m_view;
    const bool large = view.options.largeLabels;
    const PlotPalette& palette = Palette();
    const Rgb colours[2] = {palette.channel1, palette.channel2};
    const Rgb fill = palette.background;

    // With other colours than the scope's own, each trace is also named where
    // it starts, so the channels are told apart without telling colours apart:
    // right of channel 1's scale labels, side by side where the two would meet.
    if ((view.options.safeColours || view.options.lightPlot) && !view.xyMode) {
        int x = 2;
        if (view.showTrace[0] || view.showSpectrum[0]) {
            for (int row = 0; row <= 10; ++row) {
                const std::string label = ScaleLabelText(view.scaleMv[0], row);
                x = std::max(x, measure.Measure(label, PlotFont::ScaleLabels).width + 8);
            }
        }
        std::vector<PlotPoint> start;
        int previousY = -1, previousRight = x, previousHeight = 0;
        for (int c = 0; c < 2; ++c) {
            const std::vector<std::int16_t>& samples = m_samples[c];
            if (!view.showTrace[c] || samples.empty()) continue;
            // The first point on screen: zoomed, the last at or left of the edge.
            const ZoomSpan zoom = ZoomSpanAt(w);
            const SampleRange shown =
                VisibleSamples(samples.size(), m_header.Points(), !m_samples[0].empty(), w, zoom);
            ZoomedTracePoints(samples.data(), std::min(samples.size(), shown.first + 1),
                              m_header.Points(), !m_samples[0].empty(), w, h, zoom, start);
            if (start.empty()) continue;
            std::string name = "CH" + std::to_string(c + 1);
            const TextSize size = measure.Measure(name, PlotFont::ScaleLabels);
            // Above the trace's first point, below it where the top is too near.
            int y = start.front().y - size.height - 1;
            if (y < 0) y = std::min(start.front().y + 2, h - size.height);
            const bool meets =
                previousY >= 0 && std::abs(y - previousY) < std::max(size.height, previousHeight);
            const int at = meets ? previousRight + 6 : x;
            previousY = y;
            previousHeight = size.height;
            previousRight = at + size.width;
            AddTextStroke(out, std::move(name), {at, y}, colours[c], PlotFont::ScaleLabels);
        }
    }

    // The right-hand readouts keep clear of the decibel labels' column.
    int rightWidth = -1;
    if (ShowsDbLabels(view)) {
        const int inset = ReadoutPos(Corner::TopRight, w, h, 0, 0, large).x - w;
        rightWidth = DbLabelColumnLeft(w, view, measure) - 4 - inset;
    }

    // The cursors' readout, and under it which frame of a recording this is.
    std::vector<ReadoutLine> bottomLeft;
    // Time cursors mean nothing on the X-Y figure, which has no time axis.
    if (view.options.cursors && !view.xyMode) {
        const CursorSet& cursors = state.cursors;
        // The time cursors mark times of the frame: zoomed, they move with it.
        const ZoomSpan zoom = ZoomSpanAt(w);
        for (int i = 0; i < kCursorCount; ++i) {
            PlotStroke s;
            const bool active = i == cursors.activeTime || i == cursors.activeVolt;
            s.kind = active ? PlotStroke::Kind::Line : PlotStroke::Kind::DashedLine;
            s.colour = palette.cursor;
            if (i < 2) {
                s.x0 = s.x1 = CursorPixel(cursors.timeX[i], w * zoom.factor) - zoom.offset;
                if (zoom.Zoomed() && (s.x0 < 0 || s.x0 > w)) continue;
                s.y1 = h;
            } else {
                s.y0 = s.y1 = CursorPixel(cursors.voltY[i - 2], h);
                s.x1 = w;
            }
            out.push_back(std::move(s));
        }
        std::vector<ReadoutLine> lines;
        const int channel = view.options.cursorChannel == 1 ? 1 : 0;
        std::vector<std::string> texts;
        if (view.options.cursorChannel == kMathCursorChannel && m_extras.MathShown()) {
            // On M, the rows read M's unit at its own scale.
            const MathSettings& math = m_extras.View().math;
            texts = CursorLinesIn(
                cursors, m_header.Points(), m_rate.SecondsPerSample(), view.syncPosition,
                m_extras.Math().ScalePerDivision() / kCountsPerDivision, "M",
                [&math](std::optional<double> v) { return FormatMathValue(v, math); });
        } else {
            texts = CursorLines(cursors, channel, m_header.Points(), m_rate.SecondsPerSample(),
                                view.syncPosition, DrawnVoltsPerCount(channel));
        }
        for (std::string& text : texts) lines.push_back({std::move(text), palette.cursor});
        bottomLeft = std::move(lines);
    }
    if (!state.playback.empty()) {
        const Rgb ink = fill == BackgroundColour ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        bottomLeft.push_back({state.playback, ink});
    }
    AddReadout(out, measure, w, h, Corner::BottomLeft, large, fill, std::move(bottomLeft));

    // The spectra's peaks, and under them "Remote" while a script drives the
    // window, so whoever looks at the screen knows.
    std::vector<ReadoutLine> bottomRight;
    if (view.options.measurements) {
        for (int c = 0; c < 2; ++c) {
            if (!(view.showTrace[c] || view.showSpectrum[c] || view.xyMode)) continue;
            std::vector<ReadoutLine> lines;
            for (std::string& text : MeasurementLines(m_measurements.channel[c], c)) {
                lines.push_back({std::move(text), colours[c]});
            }
            AddReadout(out, measure, w, h, c == 0 ? Corner::TopLeft : Corner::TopRight, large, fill,
                       std::move(lines), rightWidth);
        }
        // Each spectrum on screen names its strongest component.
        std::vector<ReadoutLine>& peaks = bottomRight;
        for (int c = 0; c < 2 && !view.xyMode; ++c) {
            if (!view.showSpectrum[c] || m_spectrum[c].empty()) continue;
            peaks.push_back({SpectrumPeakLine(c, m_peak[c]), colours[c]});
        }
        if (!m_extras.MathSpectrum().empty() && !view.xyMode) {
            std::string line = SpectrumPeakLine(0, m_extras.MathPeak());
            // "CH1 peak ..." names M here, in dB of M's own unit.
            line.replace(0, 3, "M");
            peaks.push_back({std::move(line), MathColour});
        }
        // M's figures and the phase between the channels, between the two.
        std::vector<ReadoutLine> extra;
        for (std::string& text : m_extras.ReadoutLines(m_measurements, view.showTrace)) {
            extra.push_back({std::move(text), m_extras.MathOn() ? MathColour : kPhaseColour});
        }
        if (m_extras.View().phase && !extra.empty()) extra.back().colour = kPhaseColour;
        AddReadout(out, measure, w, h, Corner::TopMiddle, large, fill, std::move(extra));
    }
    static_assert(SameText(kRemoteCornerText, "Remote"), "the corner's word is the catalog's key");
    if (state.remote) bottomRight.push_back({Tr("Remote"), palette.notice});
    AddReadout(out, measure, w, h, Corner::BottomRight, large, fill, std::move(bottomRight),
               rightWidth);

    if (!state.levelLine.empty() && !view.xyMode) {
        const int y = SyncMarkerY(h, view.syncLevel);
        PlotStroke s;
        s.kind = PlotStroke::Kind::DashedLine;
        s.colour = LevelLineColour;
        s.y0 = s.y1 = y;
        s.x1 = w;
        out.push_back(std::move(s));
        // The label sits just above the line at the right, or below it near the top.
        const TextSize size = measure.Measure(state.levelLine, PlotFont::ScaleLabels);
        const int x = std::max(0, w - size.width - 60);
        const int ty = y - size.height - 2 >= 0 ? y - size.height - 2 : y + 2;
        AddTextStroke(out, state.levelLine, {x, ty}, LevelLineColour, PlotFont::ScaleLabels);
    }

    if (!state.status.empty()) {
        // Along the bottom in the middle, clear of the four readout corners.
        constexpr int kPad = 3;
        const TextSize size = measure.Measure(state.status, PlotFont::ScaleLabels);
        const int boxWidth = size.width + 2 * kPad;
        const int boxHeight = size.height + 2 * kPad;
        const int x = std::max(0, (w - boxWidth) / 2);
        const int y = std::max(0, bottom - boxHeight - 2);
        AddBox(out, x, y, boxWidth, boxHeight, LevelLineColour, fill);
        AddTextStroke(out, state.status, {x + kPad, y + kPad}, LevelLineColour,
                      PlotFont::ScaleLabels);
    }

    if (state.plotButtons) {
        for (const PlotButton& b : LayOutPlotButtons(w, bottom, measure)) {
            AddBox(out, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, LevelLineColour, fill);
            const TextSize size = measure.Measure(b.label, PlotFont::ScaleLabels);
            AddTextStroke(
                out, b.label,
                {b.x0 + (b.x1 - b.x0 - size.width) / 2, b.y0 + (b.y1 - b.y0 - size.height) / 2},
                LevelLineColour, PlotFont::ScaleLabels);
        }
    }

    // Each reference's label, in its colour.
    {
        std::vector<std::string> labels = m_extras.ReferenceLabels(SampleSeconds(m_header));
        int slotLine = 0;
        const TextSize size = measure.Measure("R1", PlotFont::ScaleLabels);
        const int y0 = h - (large ? 54 : 36) - size.height * static_cast<int>(labels.size());
        for (int slot = 0, k = 0; slot < kReferenceSlots && !view.xyMode; ++slot) {
            const ReferenceTrace& r = m_extras.Reference(slot);
            if (r.Empty() || !r.shown) continue;
            const TextSize t = measure.Measure(labels[k], PlotFont::ScaleLabels);
            AddTextStroke(out, std::move(labels[k]),
                          {(w - t.width) / 2, y0 + size.height * slotLine}, ReferenceColour(slot),
                          PlotFont::ScaleLabels);
            ++k;
            ++slotLine;
        }
    }

    ComposeZoomBar(w, h, measure, out);
    if (!state.recording.empty())
        AddRecordIndicator(out, measure, w, h, view, state.recording, fill);

    // Last, over whatever the plot shows.
    std::vector<std::string> notice;
    if (!state.notice.empty()) notice.push_back(state.notice);
    static_assert(SameText(kStaleFrameLine, "The frame shown is from before this: stale"),
                  "the banner's line is the catalog's key");
    if (state.staleFrame) notice.push_back(Tr("The frame shown is from before this: stale"));
    if (notice.empty()) return;
    std::vector<TextSize> sizes;
    for (const std::string& line : notice) sizes.push_back(measure.Measure(line, PlotFont::Banner));
    const NoticeLayout box = LayOutNotice(w, h, sizes);
    AddBox(out, box.x, box.y, box.width, box.height, palette.notice, fill);
    for (std::size_t i = 0; i < notice.size(); ++i) {
        AddTextStroke(out, std::move(notice[i]), box.lineOrigins[i], palette.notice,
                      PlotFont::Banner);
    }
}

}  // namespace Varnel
