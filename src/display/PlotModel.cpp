/*
 * Keeps the frame on the scope screen together with its view settings, and derives from them the
 * spectra, the measurements, the grid with its labels and the rastered lines. SetFrame and SetView
 * are the entry points for new data and new settings; both refresh the per-channel spectra through
 * UpdateSpectrum, which takes peaks from the measurements where these have them. ComposeGrid emits
 * strokes for the lines and labels, while RasterPlot draws the polylines into a pixel layer. The
 * two share the spectrum's bottom margin: ComposeGrid sets it from the height of the frequency
 * labels and StyleOfSpectrum reads it, so the grid has to be composed before a styled spectrum can
 * leave room for labels of a new size.
 */
#include "display/PlotModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "protocol/Commands.h"

namespace Varnel {

// Scales are compared exactly, without a tolerance. A field that is not listed here does not make
// two views differ.
bool PlotView::operator==(const PlotView& o) const {
    return showTrace == o.showTrace && showSpectrum == o.showSpectrum && xyMode == o.xyMode &&
           syncPosition == o.syncPosition && syncLevel == o.syncLevel && scaleMv == o.scaleMv &&
           options == o.options;
}

// Works on the frame already held, so a change of settings shows without a new one. A spectrum
// that is switched off is dropped along with its peak; one that is already computed is kept, since
// the samples under it have not changed.
void PlotModel::SetView(const PlotView& view) {
    // Must be read before m_view is overwritten, as it detects the change from off to on.
    const bool measure = view.options.measurements && !m_view.options.measurements;
    m_view = view;
    for (int c = 0; c < 2; ++c) {
        if (!m_view.showSpectrum[c]) {
            m_spectrum[c].clear();
            m_peak[c].reset();
        } else if (m_spectrum[c].empty()) {
            UpdateSpectrum(c);
        }
    }
    // Turned on under Hold, the readout must show the frame already on screen.
    if (measure) {
        m_measurements = MeasureFrame(m_samples[0], m_samples[1], m_header, m_origin,
                                      {m_view.showSpectrum[0], m_view.showSpectrum[1]});
        m_measured = true;
    }
}

// Rebuilds one channel's spectrum from the held samples, or empties it when it is not shown or
// there are no samples. The peak is reset first so that neither early exit leaves one from an
// earlier frame. It relies on m_rate, m_header and m_measured already belonging to the current
// samples.
void PlotModel::UpdateSpectrum(int channel) {
    const std::vector<std::int16_t>& samples = m_samples[channel];
    std::vector<ComplexF>& spectrum = m_spectrum[channel];
    m_peak[channel].reset();
    if (!m_view.showSpectrum[channel] || samples.empty()) {
        spectrum.clear();
        return;
    }
    // The measurements find a peak only for the spectra shown when they ran.
    m_peak[channel] =
        m_measured && m_measurements.channel[channel].peak
            ? m_measurements.channel[channel].peak
            : FrameSpectrumPeak(samples.data(), samples.size(), m_rate.SecondsPerSample(),
                                VoltsPerCount(m_header, channel));
    // The transform runs in place: each raw count becomes the real part of one complex value, the
    // imaginary part is zero, and the window is applied before the FFT.
    spectrum.resize(samples.size());
    for (std::size_t j = 0; j < samples.size(); ++j) {
        spectrum[j] = ComplexF(static_cast<float>(samples[j]), 0.0f);
    }
    const int n = static_cast<int>(spectrum.size());
    ApplyWindow(spectrum.data(), n);
    ComputeFft(spectrum.data(), n);
}

// The order matters: samples, header and origin are stored first, then the rate, because
// FitOwnScale, the measurements and the spectra read them from the members and not from the
// arguments.
void PlotModel::SetFrame(const std::vector<std::int16_t>& channel1,
                         const std::vector<std::int16_t>& channel2, const FrameHeader& header,
                         const FrameOrigin& origin) {
    // A caller may pass the model's own sample vectors back in; assigning a vector from its own
    // range is not allowed, so that copy is skipped.
    if (&channel1 != &m_samples[0]) m_samples[0].assign(channel1.begin(), channel1.end());
    if (&channel2 != &m_samples[1]) m_samples[1].assign(channel2.begin(), channel2.end());
    m_header = header;
    m_origin = origin;
    // A rate known from the frame's origin wins over the one worked out from the header.
    m_rate = origin.rate.Known() ? origin.rate : RateOf(header);
    FitOwnScale();
    // Measured first: the readout's spectrum peaks are among the
    // measurements, and the spectra take them from there.
    m_measured = false;
    if (m_view.options.measurements) {
        m_measurements = MeasureFrame(m_samples[0], m_samples[1], m_header, m_origin,
                                      {m_view.showSpectrum[0], m_view.showSpectrum[1]});
        m_measured = true;
    }
    for (int c = 0; c < 2; ++c) UpdateSpectrum(c);
    if (m_extras.MathOn()) m_extras.SetFrame(m_samples, m_header, m_rate.SecondsPerSample());
}

// Picks a scale for each channel of a frame whose origin asks for its own, and fills m_drawn with
// the samples converted to that scale. A scale of 0 marks a channel without one, which is what
// ShownScaleMv and DrawnVoltsPerCount test for.
void PlotModel::FitOwnScale() {
    for (int c = 0; c < 2; ++c) {
        m_ownScaleMv[c] = 0.0f;
        if (!m_origin.ownScale || m_samples[c].empty()) continue;
        const double uv = c == 0 ? m_header.UvPerCnt1() : m_header.UvPerCnt2();
        int largest = 0;
        // Widened to int before abs, as the magnitude of -32768 does not fit in 16 bits.
        for (const std::int16_t s : m_samples[c]) largest = std::max(largest, std::abs(int(s)));
        const double peakMv = largest * uv / 1000.0;
        // The finest step whose five divisions above and below the centre
        // hold the frame; the coarsest when none does.
        float mv = ScaleTable.front() / 5.0f;
        // Table entries are millivolts over five divisions, hence the division by 5, and the walk
        // goes from the fine end to the coarse one. With 1000 uV per count and a largest sample of
        // 2000, the peak is 2000 mV and the first entry of at least 2000 is taken.
        for (auto it = ScaleTable.rbegin(); it != ScaleTable.rend(); ++it) {
            if (5.0 * (*it / 5.0f) >= peakMv) {
                mv = *it / 5.0f;
                break;
            }
        }
        m_ownScaleMv[c] = mv;
        // 4096 drawn counts span ten divisions.
        const double factor = uv / (mv * 1000.0 / 409.6);
        // At 1000 uV per count and 1000 mV per division the factor is 1000 / (1000000 / 409.6) =
        // 0.4096, so a sample of 1000 counts, which is 1 V, becomes 410 drawn counts, one
        // division. The clamp matters when even the coarsest step cannot hold the frame: the
        // product may then leave the 16-bit range.
        std::vector<std::int16_t>& drawn = m_drawn[c];
        drawn.resize(m_samples[c].size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            drawn[i] = static_cast<std::int16_t>(
                std::clamp(std::lround(m_samples[c][i] * factor), -32768L, 32767L));
        }
    }
}

float PlotModel::ShownScaleMv(int channel) const {
    return m_ownScaleMv[channel] > 0.0f ? m_ownScaleMv[channel] : m_view.scaleMv[channel];
}

// Volts for one count as drawn, not as sampled: with an own scale of 1000 mV per division it is 1
// / 409.6 V, about 2.44 mV. Without one, samples are drawn as they came and the header's value
// holds.
double PlotModel::DrawnVoltsPerCount(int channel) const {
    if (m_ownScaleMv[channel] > 0.0f) return m_ownScaleMv[channel] / 409.6 / 1000.0;
    return VoltsPerCount(m_header, channel);
}

// Passes the held frame along with the view, because SetFrame does not hand frames to m_extras
// while the maths is off.
void PlotModel::SetExtras(const ExtrasView& view) {
    m_extras.SetView(view, m_samples, m_header, m_rate.SecondsPerSample());
}

// Joins the eleven scale labels into one string that changes when one of their texts does, and is
// empty when M's scale is not drawn. The newline keeps neighbouring labels from running together
// into the same key.
std::string PlotModel::MathGridKey() const {
    if (!m_extras.MathShown() || m_view.xyMode) return {};
    std::string key;
    for (int i = 0; i <= 10; ++i) key += m_extras.ScaleLabel(i) + '\n';
    return key;
}

void PlotModel::SetReference(int slot, const ReferenceTrace& r) {
    // An unchanged reference is not set again.
    if (r == m_extras.Reference(slot)) return;
    m_extras.SetReference(slot, r);
}

// Drops the frame and what was derived from it but keeps m_view, so the next frame appears under
// the same settings. Zeroed own scales send ShownScaleMv back to the view's scale.
void PlotModel::ClearFrame() {
    for (auto& samples : m_samples) samples.clear();
    for (auto& spectrum : m_spectrum) spectrum.clear();
    m_header = FrameHeader();
    m_rate = SampleRate();
    m_origin = FrameOrigin();
    m_ownScaleMv = {0.0f, 0.0f};
    m_measurements = FrameMeasurements();
    m_measured = false;
    m_extras.Clear();
}

GridGeometry PlotModel::Grid(int width, int height) const {
    GridGeometry g;
    g.width = width;
    g.height = height;
    g.points = m_header.Points();
    g.sampleInterval = m_header.SampleInterval();
    // Set only where the rate in use differs from what the header gives; otherwise it stays 0 and
    // the labels follow the sample interval.
    if (m_rate.Known() && m_rate != RateOf(m_header)) g.fileRateHz = m_rate.Hz();
    g.syncPosition = m_view.syncPosition;
    g.haveChannel1Samples = !m_samples[0].empty();
    g.scaleMv = {ShownScaleMv(0), ShownScaleMv(1)};
    g.zoom = ZoomSpanAt(width);
    return g;
}

void AddTextStroke(PlotScene& out, std::string text, PlotPoint at, Rgb colour, PlotFont font) {
    PlotStroke s;
    s.kind = PlotStroke::Kind::Text;
    s.x0 = at.x;
    s.y0 = at.y;
    s.colour = colour;
    s.font = font;
    s.text = std::move(text);
    out.push_back(std::move(s));
}

// Text takes its extent from the measured size, with x0, y0 as its top-left corner. Lines give an
// empty rectangle at their starting point, not their bounds.
SceneRect StrokeRect(const PlotStroke& stroke, const TextMeasure& measure) {
    if (stroke.kind == PlotStroke::Kind::Box) return {stroke.x0, stroke.y0, stroke.x1, stroke.y1};
    if (stroke.kind != PlotStroke::Kind::Text) return {stroke.x0, stroke.y0, stroke.x0, stroke.y0};
    const TextSize size = measure.Measure(stroke.text, stroke.font);
    return {stroke.x0, stroke.y0, stroke.x0 + size.width, stroke.y0 + size.height};
}

// The right edge of the decibel labels. Both end rows are measured because the bottom one carries
// a minus sign: at 1000 mV they read "5.0V" and "-5.0V". The column is taken as at least 40 pixels
// wide, so at width 640 with narrower labels the result is 640 - 40 - 5 - 11 = 584.
int DbLabelColumnRight(int width, const PlotView& view, const TextMeasure& measure) {
    // Clear of channel 2's scale labels, whose widest is that of the largest volts.
    const TextSize widest =
        measure.Measure(ScaleLabelText(view.scaleMv[1], 0), PlotFont::ScaleLabels);
    const TextSize negative =
        measure.Measure(ScaleLabelText(view.scaleMv[1], 10), PlotFont::ScaleLabels);
    return width - std::max({widest.width, negative.width, 40}) - 5 - 11;
}

bool ShowsDbLabels(const PlotView& view) {
    return view.options.spectrumDb && (view.showSpectrum[0] || view.showSpectrum[1]) &&
           !view.xyMode;
}

// Measures rows 1 to 9, the same ones ComposeGrid labels, so the two must change together.
int DbLabelColumnLeft(int width, const PlotView& view, const TextMeasure& measure) {
    int widest = 0;
    for (int i = 1; i < 10; ++i) {
        widest = std::max(widest, measure.Measure(DbLabel(i), PlotFont::Labels).width);
    }
    return DbLabelColumnRight(width, view, measure) - widest;
}

// Replaces the contents of `out`. Strokes are listed lines first and labels after them, and the
// order in which labels are placed decides which survive a collision.
void PlotModel::ComposeGrid(int width, int height, const TextMeasure& measure, PlotScene& out) {
    out.clear();
    const int w = width;
    const int h = height;
    const GridGeometry g = Grid(w, h);
    const ViewOptions& o = m_view.options;
    const PlotPalette& palette = Palette();
    const Rgb gridColour = palette.grid;
    auto line = [&out, gridColour](PlotStroke::Kind kind, int x0, int y0, int x1, int y1) {
        PlotStroke s;
        s.kind = kind;
        s.x0 = x0;
        s.y0 = y0;
        s.x1 = x1;
        s.y1 = y1;
        s.colour = gridColour;
        out.push_back(std::move(s));
    };
    auto text = [&out](std::string t, PlotPoint at, Rgb colour, PlotFont font) {
        AddTextStroke(out, std::move(t), at, colour, font);
    };
    // In X-Y mode the horizontal axis is channel 1's volts, not time.
    const bool timeLabels = !m_view.xyMode && (m_view.showTrace[0] || m_view.showTrace[1]);
    const bool frequencyLabels = m_view.showSpectrum[0] || m_view.showSpectrum[1];

    for (int k = 0; k <= 10; ++k) {
        const int y = g.RowY(k);
        line(PlotStroke::Kind::DottedLine, 0, y, w, y);
    }
    for (int i = g.FirstLine(); i <= g.LastLine(); ++i) {
        const int x = g.LineX(i);
        line(PlotStroke::Kind::DottedLine, x, 0, x, h);
    }
    // The centre line is solid and falls on the dotted row 5.
    line(PlotStroke::Kind::Line, 0, h / 2, w, h / 2);

    // The labels, over the lines. No label may hide another or leave the
    // plot: each is placed only where nothing placed before it lies, in the
    // order of their worth (the scales, then the time or frequency axis, then
    // the decibel levels), so on a small plot or with large labels the less
    // needed ones give way rather than run together.
    std::vector<SceneRect> taken;
    // Returns false, with nothing added, when the label would leave the plot or overlap an
    // accepted one. Touching the plot's edge is allowed.
    auto place = [&](std::string label, PlotPoint at, TextSize size, Rgb colour, PlotFont font) {
        const SceneRect r{at.x, at.y, at.x + size.width, at.y + size.height};
        if (r.x0 < 0 || r.y0 < 0 || r.x1 > w || r.y1 > h) return false;
        for (const SceneRect& other : taken) {
            if (other.Overlaps(r)) return false;
        }
        taken.push_back(r);
        text(std::move(label), at, colour, font);
        return true;
    };

    const bool show1 = m_view.showTrace[0] || m_view.showSpectrum[0];
    const bool show2 = m_view.showTrace[1] || m_view.showSpectrum[1];
    // Between the two columns of scale labels, where the axes' labels go.
    int axisLeft = 0;
    // Both limits close in as scale labels are measured, with 3 pixels to spare, even for a label
    // that place then turns down. Channel 1 does not move the left limit in X-Y mode, where its
    // labels lie along the bottom.
    int axisRight = w;
    for (int i = 0; i <= 10; ++i) {
        if (show1) {
            std::string label = ScaleLabelText(ShownScaleMv(0), i);
            const TextSize size = measure.Measure(label, PlotFont::ScaleLabels);
            PlotPoint at = Channel1ScaleLabelPos(w, h, i, size.width, size.height, m_view.xyMode);
            // The bottom row's label sits above the plot's lower edge, not below it.
            at.y = std::min(at.y, h - size.height);
            if (!m_view.xyMode) axisLeft = std::max(axisLeft, at.x + size.width + 3);
            place(std::move(label), at, size, palette.channel1, PlotFont::ScaleLabels);
        }
        if (show2) {
            std::string label = ScaleLabelText(ShownScaleMv(1), i);
            const TextSize size = measure.Measure(label, PlotFont::ScaleLabels);
            PlotPoint at = Channel2ScaleLabelPos(w, h, i, size.width);
            at.y = std::min(at.y, h - size.height);
            axisRight = std::min(axisRight, at.x - 3);
            place(std::move(label), at, size, palette.channel2, PlotFont::ScaleLabels);
        }
    }
    // M's scale beside channel 1's labels, in its colour, while M is drawn.
    if (m_extras.MathShown() && !m_view.xyMode) {
        // A fixed sample text sets the column, so M's labels do not shift sideways when channel
        // 1's scale changes. If it measures 36 pixels, they start at 5 + 36 + 8 = 49.
        const TextSize widest = measure.Measure("-24.0V", PlotFont::ScaleLabels);
        const int x = 5 + widest.width + 8;
        for (int i = 0; i <= 10; ++i) {
            std::string label = m_extras.ScaleLabel(i);
            const TextSize size = measure.Measure(label, PlotFont::ScaleLabels);
            const int y = std::min(g.RowY(i) + 2, h - size.height);
            axisLeft = std::max(axisLeft, x + size.width + 3);
            place(std::move(label), {x, y}, size, MathColour, PlotFont::ScaleLabels);
        }
    }
    // Labels of one axis keep a gap between them; one pushed inward by an
    // edge or a column that would touch its neighbour is left out.
    constexpr int kLabelGap = 6;
    // Moves a label between the scale columns. With limits 40 and 600, a 50-pixel label wanted at
    // 580 goes to 550. If the space is narrower than the text, the left limit wins and place
    // decides whether it still fits.
    const auto inAxis = [&](int x, int textWidth) {
        return std::max(axisLeft, std::min(x, axisRight - textWidth));
    };
    // The lowest int lets the first label through, and adding the gap to it cannot overflow. It
    // moves on only when a label is really placed, so a refused one does not block the next. After
    // a label ending at 120, the next must start at 126 or later.
    int labelsEnd = std::numeric_limits<int>::min();
    for (int i = g.FirstLine(); timeLabels && i <= g.LastLine(); ++i) {
        const int x = g.LineX(i);
        if (!TimeLabelShown(x, w)) continue;
        std::string label = g.TimeLabel(i);
        const TextSize size = measure.Measure(label, PlotFont::Labels);
        PlotPoint at = TimeLabelPos(x, size.width, size.height, w);
        at.x = inAxis(at.x, size.width);
        if (at.x < labelsEnd + kLabelGap) continue;
        if (place(std::move(label), at, size, gridColour, PlotFont::Labels)) {
            labelsEnd = at.x + size.width;
        }
    }
    labelsEnd = std::numeric_limits<int>::min();
    for (int i = 0; frequencyLabels && i <= 10; ++i) {
        std::string label = o.spectrumZoom == 1
                                ? g.FrequencyLabel(i)
                                : ZoomedFrequencyLabel(i, m_rate.Hz(), o.spectrumZoom);
        const TextSize size = measure.Measure(label, PlotFont::Labels);
        // Kept for StyleOfSpectrum: the label's height plus 4 pixels, in unscaled units. It is
        // stored even if this label is then left out, and keeps its last value while no spectrum
        // is shown.
        m_spectrumMargin = size.height + 4;
        PlotPoint at = FrequencyLabelPos(g.FrequencyLabelX(i), size.width, size.height, w, h);
        at.x = inAxis(at.x, size.width);
        if (at.x < labelsEnd + kLabelGap) continue;
        if (place(std::move(label), at, size, gridColour, PlotFont::Labels)) {
            labelsEnd = at.x + size.width;
        }
    }
    // The decibel view's levels on the grid rows beside channel 2's labels; the top row
    // is left to the time labels.
    const int dbRight = DbLabelColumnRight(w, m_view, measure);
    for (int i = 1; ShowsDbLabels(m_view) && i < 10; ++i) {
        std::string label = DbLabel(i);
        const TextSize size = measure.Measure(label, PlotFont::Labels);
        // Right-aligned by subtracting each label's own width.
        place(std::move(label), {dbRight - size.width, g.RowY(i) + 2}, size, gridColour,
              PlotFont::Labels);
    }
}

// `scale` is layer pixels per plot pixel, and values below 1 count as 1. Line widths grow with it:
// a trace width of 2 at scale 2 is drawn 4 pixels wide, while lines not flagged as traces get
// `scale` pixels. Only widths above 1 need the wide polyline.
void PlotModel::RasterPlot(const PixelLayer& layer, int scale) {
    const int s = scale < 1 ? 1 : scale;
    const int traceWidth = m_view.options.traceWidth * s;
    ForEachLine(
        layer.width, layer.height,
        [&layer, traceWidth, s](Rgb colour, const std::vector<PlotPoint>& points, bool trace) {
            const int width = trace ? traceWidth : s;
            if (width > 1) {
                RasterWidePolyline(layer, points.data(), points.size(), colour, width);
            } else {
                RasterPolyline(layer, points.data(), points.size(), colour);
            }
        },
        s);
}

SpectrumStyle PlotModel::StyleOfSpectrum(int channel) const {
    SpectrumStyle style;
    style.zoom = m_view.options.spectrumZoom;
    style.decibels = m_view.options.spectrumDb;
    style.bottomMargin = m_spectrumMargin;
    style.voltsPerCount = VoltsPerCount(m_header, channel);
    return style;
}

// The styled path serves decibels or a zoom; a linear spectrum at zoom 1 goes through
// SpectrumPoints, which takes no margin.
void PlotModel::SpectrumLine(int channel, int width, int height, int scale,
                             std::vector<PlotPoint>& out) const {
    const std::vector<ComplexF>& spectrum = m_spectrum[channel];
    if (m_view.options.spectrumDb || m_view.options.spectrumZoom != 1) {
        SpectrumStyle style = StyleOfSpectrum(channel);
        // The margin was measured in unscaled pixels: 18 becomes 36 at scale 2.
        style.bottomMargin *= scale;  // the labels' rows, in the layer's pixels
        StyledSpectrumPoints(spectrum.data(), spectrum.size(), width, height, style, out);
    } else {
        SpectrumPoints(spectrum.data(), spectrum.size(), width, height, out);
    }
}

// The counterpart of SpectrumLine for M. Channel 0's style supplies the zoom, the decibel switch
// and the margin, which do not depend on the channel; its volts per count do, and are therefore
// replaced.
void PlotModel::MathSpectrumLine(int width, int height, int scale,
                                 std::vector<PlotPoint>& out) const {
    const std::vector<ComplexF>& spectrum = m_extras.MathSpectrum();
    if (m_view.options.spectrumDb || m_view.options.spectrumZoom != 1) {
        SpectrumStyle style = StyleOfSpectrum(0);
        style.bottomMargin *= scale;
        // M's levels in dB of its own unit: its plot counts at its scale.
        style.voltsPerCount = m_extras.Math().ScalePerDivision() / kCountsPerDivision;
        StyledSpectrumPoints(spectrum.data(), spectrum.size(), width, height, style, out);
    } else {
        SpectrumPoints(spectrum.data(), spectrum.size(), width, height, out);
    }
}

}  // namespace Varnel
