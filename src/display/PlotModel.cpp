#include "display/PlotModel.h"

namespace Varnel {

bool PlotView::operator==(const PlotView& o) const {
    return showTrace == o.showTrace && showSpectrum == o.showSpectrum && xyMode == o.xyMode &&
           syncPosition == o.syncPosition && syncLevel == o.syncLevel && scaleMv == o.scaleMv &&
           options == o.options;
}

void PlotModel::SetView(const PlotView& view) {
    const bool measure = view.options.measurements && !m_view.options.measurements;
    m_view = view;
    for (int c = 0; c < 2; ++c) {
        if (!m_view.showSpectrum[c]) {
            m_spectrum[c].clear();
        } else if (m_spectrum[c].empty()) {
            UpdateSpectrum(c);
        }
    }
    // Turned on under Hold, the readout must show the frame already on screen.
    if (measure) m_measurements = MeasureFrame(m_samples[0], m_samples[1], m_header);
}

void PlotModel::UpdateSpectrum(int channel) {
    const std::vector<std::int16_t>& samples = m_samples[channel];
    std::vector<ComplexF>& spectrum = m_spectrum[channel];
    if (!m_view.showSpectrum[channel] || samples.empty()) {
        spectrum.clear();
        return;
    }
    spectrum.resize(samples.size());
    for (std::size_t j = 0; j < samples.size(); ++j) {
        spectrum[j] = ComplexF(static_cast<float>(samples[j]), 0.0f);
    }
    const int n = static_cast<int>(spectrum.size());
    ApplyWindow(spectrum.data(), n);
    ComputeFft(spectrum.data(), n);
}

void PlotModel::SetFrame(const std::vector<std::int16_t>& channel1,
                         const std::vector<std::int16_t>& channel2, const FrameHeader& header) {
    if (&channel1 != &m_samples[0]) m_samples[0].assign(channel1.begin(), channel1.end());
    if (&channel2 != &m_samples[1]) m_samples[1].assign(channel2.begin(), channel2.end());
    m_header = header;
    for (int c = 0; c < 2; ++c) UpdateSpectrum(c);
    if (m_view.options.measurements) {
        m_measurements = MeasureFrame(m_samples[0], m_samples[1], m_header);
    }
    if (m_extras.MathOn()) m_extras.SetFrame(m_samples, m_header);
}

void PlotModel::SetExtras(const ExtrasView& view) {
    m_extras.SetView(view, m_samples, m_header);
}

std::string PlotModel::MathGridKey() const {
    if (!m_extras.MathShown() || m_view.xyMode) return {};
    std::string key;
    for (int i = 0; i <= 10; ++i) key += m_extras.ScaleLabel(i) + '\n';
    return key;
}

void PlotModel::SetReference(int slot, const ReferenceTrace& r) {
    if (r == m_extras.Reference(slot)) return;
    m_extras.SetReference(slot, r);
}

void PlotModel::ClearFrame() {
    for (auto& samples : m_samples) samples.clear();
    for (auto& spectrum : m_spectrum) spectrum.clear();
    m_header = FrameHeader();
    m_measurements = FrameMeasurements();
    m_extras.Clear();
}

GridGeometry PlotModel::Grid(int width, int height) const {
    GridGeometry g;
    g.width = width;
    g.height = height;
    g.points = m_header.Points();
    g.sampleInterval = m_header.SampleInterval();
    g.syncPosition = m_view.syncPosition;
    g.haveChannel1Samples = !m_samples[0].empty();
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
    for (int i = -10; i <= 10; ++i) {
        const int x = g.LineX(i);
        line(PlotStroke::Kind::DottedLine, x, 0, x, h);
        if (timeLabels && TimeLabelShown(x, w)) {
            std::string label = g.TimeLabel(i);
            const TextSize size = measure.Measure(label, PlotFont::Labels);
            text(std::move(label), TimeLabelPos(x, size.width, size.height, w), gridColour,
                 PlotFont::Labels);
        }
    }
    for (int i = 0; frequencyLabels && i <= 10; ++i) {
        std::string label = o.spectrumZoom == 1
                                ? g.FrequencyLabel(i)
                                : ZoomedFrequencyLabel(i, g.sampleInterval, o.spectrumZoom);
        const TextSize size = measure.Measure(label, PlotFont::Labels);
        m_spectrumMargin = size.height + 4;
        text(std::move(label),
             FrequencyLabelPos(g.FrequencyLabelX(i), size.width, size.height, w, h), gridColour,
             PlotFont::Labels);
    }
    // The decibel view's levels on the grid rows beside channel 2's labels; the top row
    // is left to the time labels.
    for (int i = 1; o.spectrumDb && frequencyLabels && !m_view.xyMode && i < 10; ++i) {
        std::string label = DbLabel(i);
        const TextSize size = measure.Measure(label, PlotFont::Labels);
        text(std::move(label), {w - size.width - 56, g.RowY(i) + 2}, gridColour, PlotFont::Labels);
    }
    line(PlotStroke::Kind::Line, 0, h / 2, w, h / 2);

    // M's scale beside channel 1's labels, in its colour, while M is drawn.
    if (m_extras.MathShown() && !m_view.xyMode) {
        const TextSize widest = measure.Measure("-24.0V", PlotFont::ScaleLabels);
        const int x = 5 + widest.width + 8;
        for (int i = 0; i <= 10; ++i) {
            const int y = g.RowY(i) + 2;
            text(m_extras.ScaleLabel(i), {x, i == 10 ? y - widest.height - 2 : y}, MathColour,
                 PlotFont::ScaleLabels);
        }
    }
    const bool show1 = m_view.showTrace[0] || m_view.showSpectrum[0];
    const bool show2 = m_view.showTrace[1] || m_view.showSpectrum[1];
    for (int i = 0; i <= 10; ++i) {
        if (show1) {
            std::string label = ScaleLabelText(m_view.scaleMv[0], i);
            const TextSize size = measure.Measure(label, PlotFont::ScaleLabels);
            text(std::move(label),
                 Channel1ScaleLabelPos(w, h, i, size.width, size.height, m_view.xyMode),
                 palette.channel1, PlotFont::ScaleLabels);
        }
        if (show2) {
            std::string label = ScaleLabelText(m_view.scaleMv[1], i);
            const TextSize size = measure.Measure(label, PlotFont::ScaleLabels);
            text(std::move(label), Channel2ScaleLabelPos(w, h, i, size.width), palette.channel2,
                 PlotFont::ScaleLabels);
        }
    }
}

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

void PlotModel::SpectrumLine(int channel, int width, int height, int scale,
                             std::vector<PlotPoint>& out) const {
    const std::vector<ComplexF>& spectrum = m_spectrum[channel];
    if (m_view.options.spectrumDb || m_view.options.spectrumZoom != 1) {
        SpectrumStyle style = StyleOfSpectrum(channel);
        style.bottomMargin *= scale;  // the labels' rows, in the layer's pixels
        StyledSpectrumPoints(spectrum.data(), spectrum.size(), width, height, style, out);
    } else {
        SpectrumPoints(spectrum.data(), spectrum.size(), width, height, out);
    }
}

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
