#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/Fft.h"
#include "analysis/Measurements.h"
#include "display/Colours.h"
#include "display/LineRaster.h"
#include "display/MeasureOverlay.h"
#include "display/NoticeGeometry.h"
#include "display/PlotExtras.h"
#include "display/PlotGeometry.h"
#include "display/TimeZoom.h"
#include "protocol/FrameHeader.h"
#include "settings/ViewOptions.h"
#include "text/Translate.h"

namespace Varnel {

// What the plot draws, set as a whole: the front panel's part (traces,
// spectra, X-Y, sync markers, scales) and the View menu's.
struct PlotView {
    std::array<bool, 2> showTrace{true, true};
    std::array<bool, 2> showSpectrum{false, false};
    bool xyMode = false;
    int syncPosition = 50;
    int syncLevel = 50;
    std::array<float, 2> scaleMv{1000.0f, 1000.0f};
    ViewOptions options;  // the View menu's, handed on whole

    bool operator==(const PlotView& o) const;
    bool operator!=(const PlotView& o) const { return !(*this == o); }
};

// The fonts the plot's texts use; the widget maps them to real fonts. The
// banner's bold stays one size on a projector too: it is large enough.
enum class PlotFont { Labels, ScaleLabels, Banner };

// Measures a text in one of the plot's fonts, for whoever draws it.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual TextSize Measure(const std::string& text, PlotFont font) const = 0;
};

// One step of a vector layer, replayed in order by the widget. Lines are one
// pixel wide; a box is `fill` inside a one-pixel frame of `colour`.
struct PlotStroke {
    enum class Kind { DottedLine, DashedLine, Line, Text, Box };
    Kind kind = Kind::Line;
    // A line's ends, a text's top-left corner, or a box's top-left corner and
    // the corner just past its bottom right (x1 - x0 is its width).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rgb colour{0, 0, 0};
    Rgb fill{0, 0, 0};
    PlotFont font = PlotFont::Labels;
    std::string text;
};
using PlotScene = std::vector<PlotStroke>;

// The lines a box holds: the text strokes right after the box at `box` whose
// top-left corner lies inside it. The widget may draw a box with its lines
// as one image, kept while they stay the same.
std::size_t BoxLineCount(const PlotScene& scene, std::size_t box);

// A text of the scene, its top-left corner at `at`.
void AddTextStroke(PlotScene& out, std::string text, PlotPoint at, Rgb colour, PlotFont font);

// What is drawn over the plot besides the frame and the view, and is the
// overlay's own: where the cursors are (the widget moves them with the mouse
// and keys) and the trouble banner. Which cursors show, and which channel
// they read, is the view's.
struct OverlayState {
    CursorSet cursors;
    std::string notice;       // the banner's text; none when empty
    bool staleFrame = false;  // the banner also says the frame shown predates the trouble
    // The acquisition's state along the bottom ("RUN  Auto  Trig'd"); none when empty.
    std::string status;
    // While the level slider moves: a dashed line across the plot at the sync
    // level, labelled with its voltage ("Trig 0.52 V"); none when empty.
    std::string levelLine;
    // The Autoset and Single buttons in the plot's bottom corner.
    bool plotButtons = false;
    std::string recording;  // the record indicator's text; none when empty
    // Which frame of an opened recording is shown ("Frame 3 of 172  12.40 s"),
    // in the bottom-left corner; none when empty.
    std::string playback;
    bool remote = false;    // a script drives the window: "Remote" in the corner
};
inline constexpr char kRemoteCornerText[] = "Remote";

// A button drawn on the plot: its box (as a Box stroke's corners) and label.
struct PlotButton {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string label;
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
inline constexpr int kPlotButtonCount = 2;
inline constexpr const char* kPlotButtonLabels[kPlotButtonCount] = {TrKey("Autoset"),
                                                                    TrKey("Single")};
// Where the buttons sit: side by side along the bottom, ending left of the
// middle, where the status box (centred) leaves room, clear of the readouts'
// corners.
std::array<PlotButton, kPlotButtonCount> LayOutPlotButtons(int width, int height,
                                                           const TextMeasure& measure);
// The dashed level line's colour: not the markers' green, which stays as it is.
inline constexpr Rgb LevelLineColour{255, 255, 255};

// The rectangle a stroke of a scene covers: a box, or a text at its measured
// size (x1, y1 just past the bottom right); lines cover none.
struct SceneRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Overlaps(const SceneRect& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
};
SceneRect StrokeRect(const PlotStroke& stroke, const TextMeasure& measure);

// The decibel view's level labels: whether the view shows them, and the
// column they take beside channel 2's scale labels (left and right edges).
struct PlotView;
bool ShowsDbLabels(const PlotView& view);
int DbLabelColumnLeft(int width, const PlotView& view, const TextMeasure& measure);
int DbLabelColumnRight(int width, const PlotView& view, const TextMeasure& measure);
inline constexpr char kStaleFrameLine[] = "The frame shown is from before this: stale";

// The scope screen without a toolkit: holds the frame on screen, its spectra
// and measurements (always of that frame: a spectrum that is not shown is not
// kept), and composes the picture's layers. The widget only replays the grid
// scene, blits the raster layer and adds what is drawn over it.
class PlotModel {
public:
    // Spectra ticked on are derived from the frame on screen at once, so a
    // frame held on screen gets its own spectrum, never one of an older frame.
    void SetView(const PlotView& view);
    const PlotView& View() const { return m_view; }

    // `origin`: what a frame from another instrument's file knows beyond
    // its header (its true rate, its clipping); a board frame has none.
    void SetFrame(const std::vector<std::int16_t>& channel1,
                  const std::vector<std::int16_t>& channel2, const FrameHeader& header,
                  const FrameOrigin& origin = {});
    void ClearFrame();
    bool HasFrame() const { return !m_samples[0].empty(); }
    const std::vector<std::int16_t>& Samples(int channel) const { return m_samples[channel]; }
    const std::array<std::vector<std::int16_t>, 2>& Samples() const { return m_samples; }
    const FrameHeader& Header() const { return m_header; }
    // The rate every time figure of the frame on screen uses.
    const SampleRate& Rate() const { return m_rate; }
    const FrameOrigin& Origin() const { return m_origin; }
    // The millivolts per division channel `c` is drawn and labelled at: the
    // panel's, or for a frame opened from a file the smallest scale step that
    // shows the whole frame.
    float ShownScaleMv(int channel) const;
    // Volts per count of the trace as drawn (4096 of them span the height),
    // which the voltage cursors read.
    double DrawnVoltsPerCount(int channel) const;
    const std::vector<ComplexF>& Spectrum(int channel) const { return m_spectrum[channel]; }
    const FrameMeasurements& Measurements() const { return m_measurements; }
    // The readout's spectrum peak of a channel whose spectrum is shown.
    const std::optional<SpectrumPeak>& ShownPeak(int channel) const { return m_peak[channel]; }

    // The math trace M and the references R1, R2 (all off by default: then
    // the picture is exactly the one without them). M follows the frame on
    // screen, as the spectra do.
    void SetExtras(const ExtrasView& view);
    void SetReference(int slot, const ReferenceTrace& r);
    const PlotExtras& Extras() const { return m_extras; }
    // What of M the grid layer shows (its scale labels), as one text: empty
    // while M is not drawn, so a grid made again for M is one made for it.
    std::string MathGridKey() const;

    // The grid layer: graticule, time, frequency and dB labels, scale labels.
    // Also fixes the rows the styled spectrum leaves to the frequency labels.
    void ComposeGrid(int width, int height, const TextMeasure& measure, PlotScene& out);
    // The raster layer over the grid: sync markers, traces or the X-Y figure,
    // spectra, each line as wide as the view says. A layer of `scale` device
    // pixels per plot pixel (a high-density screen) holds the same picture:
    // markers on the doubled positions of the grid's pixels, traces and
    // spectra traced at the layer's own resolution, every width times `scale`.
    void RasterPlot(const PixelLayer& layer, int scale = 1);
    // The overlay layer, last over the picture: the cursors and their readout,
    // the measurements' readouts and the spectra's peaks as the View menu asks,
    // then the banner.
    void ComposeOverlay(int width, int height, const TextMeasure& measure,
                        const OverlayState& state, PlotScene& out) const;
    // How much of the plot's bottom edge the grid's labels take (a spectrum's
    // frequencies, X-Y's channel 1 volts): the status box and the plot's
    // buttons stand above it. 0 where that edge carries no labels.
    int BottomLabelRowHeight(const TextMeasure& measure) const;
    // While zoomed (display/ZoomOverlay.cpp): the bar along the top that
    // shows which part of the frame is on screen, with the factor and what
    // the measurements cover; nothing at x1.
    void ComposeZoomBar(int width, int height, const TextMeasure& measure, PlotScene& out) const;
    // The same lines in raster order, on a `width` x `height` layer of `scale`
    // device pixels per plot pixel, handed to `draw(colour, points, trace)`;
    // `trace` is false for the sync markers, which keep one plot pixel at any width.
    template <class Draw>
    void ForEachLine(int width, int height, Draw&& draw, int scale = 1);

    // The time traces' horizontal zoom (x1: the whole frame). It belongs to
    // the plot on screen, not to a frame: a new frame keeps it. It applies
    // to the time plot only, while a channel's trace is on it: the X-Y
    // figure and the spectra are drawn whole, and the zoom waits meanwhile.
    void SetZoom(const TimeZoom& zoom) { m_zoom = zoom; }
    const TimeZoom& Zoom() const { return m_zoom; }
    bool TimePlotShown() const {
        return !m_view.xyMode && (m_view.showTrace[0] || m_view.showTrace[1]);
    }
    bool ZoomApplies() const { return m_zoom.Zoomed() && TimePlotShown(); }
    // The zoom as a plot `width` pixels wide lays it out; none in X-Y mode.
    ZoomSpan ZoomSpanAt(int width) const {
        return ZoomApplies() ? m_zoom.SpanAt(width) : ZoomSpan{};
    }

    GridGeometry Grid(int width, int height) const;
    // The colours the View menu chose.
    const PlotPalette& Palette() const {
        return PaletteOf(m_view.options.safeColours, m_view.options.lightPlot);
    }
    SpectrumStyle StyleOfSpectrum(int channel) const;

private:
    void UpdateSpectrum(int channel);
    void FitOwnScale();
    void SpectrumLine(int channel, int width, int height, int scale,
                      std::vector<PlotPoint>& out) const;
    void MathSpectrumLine(int width, int height, int scale, std::vector<PlotPoint>& out) const;

    PlotView m_view;
    std::array<std::vector<std::int16_t>, 2> m_samples;
    // A frame at a scale of its own: its scale and its samples redrawn at it.
    std::array<float, 2> m_ownScaleMv{0.0f, 0.0f};
    std::array<std::vector<std::int16_t>, 2> m_drawn;
    const std::vector<std::int16_t>& Drawn(int c) const {
        return m_ownScaleMv[c] > 0.0f ? m_drawn[c] : m_samples[c];
    }
    FrameHeader m_header;
    SampleRate m_rate;
    FrameOrigin m_origin;
    std::array<std::vector<ComplexF>, 2> m_spectrum;
    FrameMeasurements m_measurements;
    // The readout's peak of each spectrum on screen, from the whole frame.
    std::array<std::optional<SpectrumPeak>, 2> m_peak;
    bool m_measured = false;  // m_measurements are of the frame on screen
    PlotExtras m_extras;
    TimeZoom m_zoom;
    int m_spectrumMargin = 0;
    std::vector<PlotPoint> m_points;  // reused by every line
};

template <class Draw>
void PlotModel::ForEachLine(int width, int height, Draw&& draw, int scale) {
    const int w = width;
    const int h = height;
    const int s = scale < 1 ? 1 : scale;
    if (m_view.xyMode) {
        XYPoints(Drawn(0).data(), Drawn(0).size(), Drawn(1).data(), Drawn(1).size(), w, h,
                 m_points);
        draw(Palette().marker, m_points, true);
        m_extras.MathXYPoints(m_samples, w, h, m_points);
        if (!m_points.empty()) draw(MathColour, m_points, true);
        return;
    }
    // The markers belong to the grid: on the scaled positions of its pixels.
    // Zoomed, the time traces are laid out over `factor` widths of the plot,
    // shifted by the plot's offset in the layer's pixels.
    ZoomSpan zoom = ZoomSpanAt(w / s);
    const int markerX = (SyncMarkerX(w / s * zoom.factor, m_view.syncPosition) - zoom.offset) * s;
    zoom.offset *= s;
    const int markerY = SyncMarkerY(h / s, m_view.syncLevel) * s;
    m_points.assign({{markerX, 0}, {markerX, h}});
    const PlotPalette& palette = Palette();
    draw(palette.marker, m_points, false);
    m_points.assign({{0, markerY}, {w, markerY}});
    draw(palette.marker, m_points, false);
    // The references under the live traces, M over them.
    m_extras.ForEachReferenceLine(
        w, h, [&draw](Rgb colour, const std::vector<PlotPoint>& p) { draw(colour, p, true); },
        zoom);
    const Rgb colours[2] = {palette.channel1, palette.channel2};
    for (int c = 0; c < 2; ++c) {
        const std::vector<std::int16_t>& samples = Drawn(c);
        if (!m_view.showTrace[c] || samples.empty()) continue;
        ZoomedTracePoints(samples.data(), samples.size(), m_header.Points(), !m_samples[0].empty(),
                          w, h, zoom, m_points);
        draw(colours[c], m_points, true);
    }
    m_extras.ForEachMathLine(
        w, h, m_header.Points(), !m_samples[0].empty(),
        [&draw](Rgb colour, const std::vector<PlotPoint>& p) { draw(colour, p, true); }, zoom);
    for (int c = 0; c < 2; ++c) {
        if (!m_view.showSpectrum[c] || m_spectrum[c].empty()) continue;
        SpectrumLine(c, w, h, s, m_points);
        draw(colours[c], m_points, true);
    }
    if (!m_extras.MathSpectrum().empty()) {
        MathSpectrumLine(w, h, s, m_points);
        draw(MathColour, m_points, true);
    }
}

}  // namespace Varnel
