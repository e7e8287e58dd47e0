#include "display/WaveformPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/rawbmp.h>
#include <wx/wx.h>

#ifdef VARNEL_HAVE_CAIRO
#include <cairo.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#endif

#include "display/DeviceScale.h"
#include "display/DirtyRegion.h"
#include "display/GridRestore.h"
#include "display/LineRaster.h"
#include "display/PlotGeometry.h"

namespace Varnel {
namespace {

wxColour ToColour(const Rgb& c) {
    return wxColour(c.r, c.g, c.b);
}

// Crisp one-pixel lines, as the board's screen is drawn on Windows: Cairo
// would otherwise smear every diagonal segment over several pixels.
void DisableAntialiasing(wxDC& dc) {
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

wxPenStyle PenStyle(PlotStroke::Kind kind) {
    switch (kind) {
        case PlotStroke::Kind::DottedLine:
            return wxPENSTYLE_DOT;
        case PlotStroke::Kind::DashedLine:
            return wxPENSTYLE_SHORT_DASH;
        default:
            return wxPENSTYLE_SOLID;
    }
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(WaveformPanel, wxPanel)
    EVT_PAINT(WaveformPanel::OnPaint)
    EVT_SIZE(WaveformPanel::OnSize)
    EVT_LEFT_DOWN(WaveformPanel::OnMouse)
    EVT_LEFT_UP(WaveformPanel::OnMouse)
    EVT_MOTION(WaveformPanel::OnMouse)
    EVT_MIDDLE_DOWN(WaveformPanel::OnMouse)
    EVT_MIDDLE_UP(WaveformPanel::OnMouse)
    EVT_MOUSEWHEEL(WaveformPanel::OnMouseWheel)
    EVT_MOUSE_CAPTURE_LOST(WaveformPanel::OnMouseCaptureLost)
    EVT_KEY_DOWN(WaveformPanel::OnKeyDown)
    EVT_SET_FOCUS(WaveformPanel::OnFocusChange)
    EVT_KILL_FOCUS(WaveformPanel::OnFocusChange)
wxEND_EVENT_TABLE()
// clang-format on

WaveformPanel::WaveformPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetDoubleBuffered(true);
    // A window without a font of its own asks the theme for one whenever a
    // DC is made on it, which was a tenth of the app's CPU at 20 frames/s.
    SetFont(GetFont());
    Bind(wxEVT_DPI_CHANGED, &WaveformPanel::OnDpiChanged, this);
}

wxSize WaveformPanel::PlotSize() const {
    return GetClientSize() / WindowUnitsPerPlotPixel(*this);
}

// On another screen the layers are made again at its density on the next
// paint (their key holds the scale); the toolkit rescales the window's font.
void WaveformPanel::OnDpiChanged(wxDPIChangedEvent& event) {
    m_gridValid = false;
    Refresh();
    event.Skip();
}

WaveformPanel::~WaveformPanel() = default;

void WaveformPanel::SetView(const PlotView& view) {
    if (view == m_model.View()) return;
    m_model.SetView(view);
    if (!view.options.cursors && m_dragCursor >= 0) {
        m_dragCursor = -1;
        if (HasCapture()) ReleaseMouse();
    }
    Refresh();
}

void WaveformPanel::SetExtras(const ExtrasView& view) {
    if (view == m_model.Extras().View()) return;
    m_model.SetExtras(view);
    Refresh();
}

void WaveformPanel::SetReference(int slot, const ReferenceTrace& r) {
    if (r == m_model.Extras().Reference(slot)) return;
    m_model.SetReference(slot, r);
    Refresh();
}

void WaveformPanel::SetFrameData(const std::vector<std::int16_t>& channel1,
                                 const std::vector<std::int16_t>& channel2,
                                 const FrameHeader& header, const FrameOrigin& origin) {
    m_model.SetFrame(channel1, channel2, header, origin);
    m_overlay.staleFrame = false;
    m_frameSinceCompose = true;
    if (!RefreshWhatChanged()) Refresh();
}

void WaveformPanel::Refresh(bool eraseBackground, const wxRect* rect) {
    if (!m_refreshingChanged) m_composedAhead = false;
    wxPanel::Refresh(eraseBackground, rect);
}

void WaveformPanel::SetPersistence(PersistenceLevel level) {
    m_persistence.SetLevel(level);
    Refresh();
}

void WaveformPanel::ClearPersistence() {
    m_persistence.Clear();
    Refresh();
}

void WaveformPanel::ClearFrame() {
    m_model.ClearFrame();
    m_overlay.staleFrame = false;
    Refresh();
}

wxFont WaveformPanel::FontOf(PlotFont font) const {
    if (font == PlotFont::Banner) {
        return InPlotPixels(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD),
                            *this);
    }
    wxFont f = font == PlotFont::Labels
                   ? GetFont()
                   : wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                            wxEmptyString, wxFONTENCODING_DEFAULT);
    if (View().options.largeLabels) f.SetFractionalPointSize(f.GetFractionalPointSize() * 1.5);
    return InPlotPixels(f, *this);
}

void WaveformPanel::SetNotice(const std::string& text, bool staleFrame) {
    // Only a frame that is there can be stale.
    const bool stale = staleFrame && m_model.HasFrame();
    if (text == m_overlay.notice && stale == m_overlay.staleFrame) return;
    m_overlay.notice = text;
    m_overlay.staleFrame = stale;
    Refresh();
}

void WaveformPanel::SetStatus(const std::string& text) {
    if (text == m_overlay.status) return;
    m_overlay.status = text;
    Refresh();
}

void WaveformPanel::SetLevelLine(const std::string& text) {
    if (text == m_overlay.levelLine) return;
    m_overlay.levelLine = text;
    Refresh();
}

void WaveformPanel::SetRecording(const std::string& text) {
    if (text == m_overlay.recording) return;
    m_overlay.recording = text;
    Refresh();
}

void WaveformPanel::SetPlayback(const std::string& text) {
    if (text == m_overlay.playback) return;
    m_overlay.playback = text;
    Refresh();
}

void WaveformPanel::SetRemoteConnected(bool connected) {
    if (connected == m_overlay.remote) return;
    m_overlay.remote = connected;
    Refresh();
}

void WaveformPanel::OnSize(wxSizeEvent& event) {
    Refresh();
    event.Skip();
}

void WaveformPanel::OnPaint(wxPaintEvent&) {
    // The panel is double-buffered by the toolkit (GTK 3 always is; on
    // Windows SetDoubleBuffered asks for it), so a buffer of our own would
    // only copy every picture once more: that copy was a sixth of the app's
    // CPU at 20 frames/s.
    wxAutoBufferedPaintDC dc(this);
    DrawOnScreen(dc, PlotSize());
}

void WaveformPanel::DrawOnScreen(wxDC& dc, const wxSize& size) {
    m_painted.clear();
    for (wxRegionIterator it(GetUpdateRegion()); it; ++it) {
        m_painted.push_back(
            {it.GetX(), it.GetY(), it.GetX() + it.GetW() - 1, it.GetY() + it.GetH() - 1});
    }
    m_drawingOnScreen = true;
    Draw(dc, size);
    m_drawingOnScreen = false;
    if (HasFocus()) DrawFocusFrame(dc, size);
}

void WaveformPanel::OnFocusChange(wxFocusEvent& event) {
    Refresh();
    event.Skip();
}

void WaveformPanel::DrawFocusFrame(wxDC& dc, const wxSize& size) const {
    // The toolkit's selection colour, two pixels wide: plain on the dark plot
    // and the colour the native controls mark the focus with.
    const int u = DeviceScaleOf(dc).dcUnits;
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2 * u));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(u, u, (size.x - 1) * u, (size.y - 1) * u);
}

namespace {

// Text sizes for the model, measured on the DC that will draw the texts.
// With `sizes`, a text measured lately on the same DC kind, scale and fonts
// takes the size it had; the rest are measured and kept.
class DcTextMeasure : public TextMeasure {
public:
    using Sizes = RecentCache<TextSize>;
    using LayoutMeasure = std::function<bool(const std::string&, PlotFont, TextSize&)>;
    DcTextMeasure(wxDC& dc, const WaveformPanel& panel) : m_dc(dc), m_panel(panel) {}
    // With `layouts`, a text is measured from the layout that panel keeps to
    // draw it with, where it keeps one. `fonts`: the descriptions of the
    // plot's fonts, by PlotFont.
    DcTextMeasure(wxDC& dc, const WaveformPanel& panel, const std::array<std::string, 3>& fonts,
                  std::string& measuredOn, Sizes& sizes, std::string& key,
                  const LayoutMeasure* layouts = nullptr)
        : m_dc(dc), m_panel(panel), m_sizes(&sizes), m_key(&key), m_layouts(layouts) {
        const wxDCImpl& impl = *dc.GetImpl();
        std::string on = typeid(impl).name();
        on += ' ' + std::to_string(dc.GetContentScaleFactor());
        for (const std::string& font : fonts) on += '|' + font;
        if (on != measuredOn) {
            measuredOn = std::move(on);
            sizes.Clear();
        }
    }
    DcTextMeasure(const DcTextMeasure&) = delete;
    DcTextMeasure& operator=(const DcTextMeasure&) = delete;

    TextSize Measure(const std::string& text, PlotFont font) const override {
        if (!m_sizes) return MeasureOnDc(text, font);
        std::string& key = *m_key;
        key.assign(1, static_cast<char>(font));
        key += text;
        if (const TextSize* known = m_sizes->Find(key)) return *known;
        return m_sizes->Keep(key, MeasureOnDc(text, font));
    }
    static void SelectFont(wxDC& dc, const WaveformPanel& panel, PlotFont font, int& current) {
        if (current == static_cast<int>(font)) return;
        dc.SetFont(panel.FontOf(font));
        current = static_cast<int>(font);
    }

private:
    TextSize MeasureOnDc(const std::string& text, PlotFont font) const {
        TextSize size;
        if (m_layouts && (*m_layouts)(text, font, size)) return size;
        SelectFont(m_dc, m_panel, font, m_font);
        wxCoord tw = 0, th = 0;
        m_dc.GetTextExtent(wxString::FromUTF8(text), &tw, &th);
        return {tw, th};
    }

    wxDC& m_dc;
    const WaveformPanel& m_panel;
    Sizes* m_sizes = nullptr;
    std::string* m_key = nullptr;
    const LayoutMeasure* m_layouts = nullptr;
    mutable int m_font = -1;
};

}  // namespace

// The grid layer as the panel draws it, for the platform's way of putting it
// on a dense bitmap.
class WaveformPanel::GridSource : public GridLayerSource {
public:
    GridSource(WaveformPanel& panel, const wxSize& size) : m_panel(panel), m_size(size) {}
    void DrawInPlotPixels(wxDC& dc) override { m_panel.DrawGridLayer(dc, m_size); }
    const PlotScene& Compose(const TextMeasure& measure) override {
        m_panel.m_model.ComposeGrid(m_size.x, m_size.y, measure, m_panel.m_scene);
        return m_panel.m_scene;
    }
    wxFont Font(PlotFont font) const override { return m_panel.FontOf(font); }
    Rgb Background() const override { return m_panel.m_model.Palette().background; }

private:
    WaveformPanel& m_panel;
    wxSize m_size;
};

void WaveformPanel::Replay(wxDC& dc, const PlotScene& scene) {
    if (scene.empty()) return;
    DisableAntialiasing(dc);
    int font = -1;
    for (const PlotStroke& s : scene) ReplayStroke(dc, s, font);
}

void WaveformPanel::ReplayStroke(wxDC& dc, const PlotStroke& s, int& font) {
    switch (s.kind) {
        case PlotStroke::Kind::Text:
            if (DrawTextFromLayout(dc, s)) break;
            DcTextMeasure::SelectFont(dc, *this, s.font, font);
            dc.SetTextForeground(ToColour(s.colour));
            dc.DrawText(wxString::FromUTF8(s.text), s.x0, s.y0);
            break;
        case PlotStroke::Kind::Box:
            dc.SetPen(wxPen(ToColour(s.colour), 1, wxPENSTYLE_SOLID));
            dc.SetBrush(wxBrush(ToColour(s.fill), wxBRUSHSTYLE_SOLID));
            dc.DrawRectangle(s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
            break;
        case PlotStroke::Kind::DottedLine:
        case PlotStroke::Kind::DashedLine:
        case PlotStroke::Kind::Line: {
            dc.SetPen(wxPen(ToColour(s.colour), 1, PenStyle(s.kind)));
            dc.DrawLine(s.x0, s.y0, s.x1, s.y1);
            break;
        }
    }
}

void WaveformPanel::DrawGridLayer(wxDC& dc, const wxSize& size) {
    DisableAntialiasing(dc);
    dc.SetBackground(wxBrush(ToColour(m_model.Palette().background), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    m_model.ComposeGrid(size.x, size.y, DcTextMeasure(dc, *this), m_scene);
    Replay(dc, m_scene);
}

void WaveformPanel::DrawOverlayLayer(wxDC& dc, const wxSize& size) {
    {
        const DcTextMeasure::LayoutMeasure fromLayout = [this, &dc](const std::string& text,
                                                                    PlotFont font, TextSize& size) {
            return MeasureFromLayout(dc, text, font, size);
        };
        // Found once a paint: making a font and its description costs more
        // than measuring a kept text.
        std::array<std::string, 3> fonts;
        for (const PlotFont font : {PlotFont::Labels, PlotFont::ScaleLabels, PlotFont::Banner}) {
            fonts[static_cast<std::size_t>(font)] =
                FontOf(font).GetNativeFontInfoDesc().utf8_string();
        }
        const bool layouts = BeginOverlayText(dc, fonts);
        const DcTextMeasure measure(dc, *this, fonts, m_textSizes.measuredOn, m_textSizes.sizes,
                                    m_textSizes.key, layouts ? &fromLayout : nullptr);
        // The record indicator is for the screen: a saved picture never shows it.
        if (m_drawingOnScreen || m_overlay.recording.empty()) {
            m_model.ComposeOverlay(size.x, size.y, measure, m_overlay, m_scene);
        } else {
            OverlayState picture = m_overlay;
            picture.recording.clear();
            m_model.ComposeOverlay(size.x, size.y, measure, picture, m_scene);
        }
        // Where the plot's buttons were drawn is where a click finds them.
        m_buttons =
            LayOutPlotButtons(size.x, size.y - m_model.BottomLabelRowHeight(measure), measure);
        if (m_drawingOnScreen) NoteOverlay(OverlayExtents(m_scene, measure));
    }
    ReplayOverlay(dc);
}

namespace {

// A rectangle of the plot's pixels (both ends included) in the window's units.
wxRect InWindowUnits(const PixelRect& r, int units) {
    return wxRect(r.x0 * units, r.y0 * units, (r.x1 - r.x0 + 1) * units, (r.y1 - r.y0 + 1) * units);
}

}  // namespace

void WaveformPanel::NoteOverlay(std::vector<PixelRect> extents) {
    // A paint of a frame's changes covers where the readouts lay; whatever
    // of the overlay changed beyond that (a readout grown wider, a line the
    // frame moved) is painted next.
    const int units = WindowUnitsPerPlotPixel(*this);
    const wxRect plot(wxPoint(0, 0), PlotSize() * units);
    m_refreshingChanged = true;
    for (const PixelRect& r : ChangedOverlay(m_overlayScene, m_overlayExtents, m_scene, extents)) {
        const wxRect there = InWindowUnits(r, units).Intersect(plot);
        if (there.IsEmpty()) continue;
        const PixelRect ends{there.x, there.y, there.GetRight(), there.GetBottom()};
        if (!CoveredBy(m_painted, ends)) RefreshRect(there, false);
    }
    m_refreshingChanged = false;
    m_overlayScene = m_scene;
    m_overlayExtents = std::move(extents);
}

void WaveformPanel::DrawReference(wxDC& dc, const wxSize& size) {
    DrawGridLayer(dc, size);
    const int width = View().options.traceWidth;
    m_model.ForEachLine(
        size.x, size.y, [&dc, width](Rgb colour, const std::vector<PlotPoint>& points, bool trace) {
            // A polyline needs two points; a single one draws nothing, as on Windows.
            if (points.size() < 2) return;
            dc.SetPen(wxPen(ToColour(colour), trace ? width : 1, wxPENSTYLE_SOLID));
            // Segment by segment rather than one DrawLines call: with antialiasing off,
            // Cairo strokes a polyline that turns back on itself (a noisy trace, many
            // samples per column) into filled blocks with segments missing, while the
            // picture meant is the union of one-pixel segments, as a Windows polyline.
            for (std::size_t k = 1; k < points.size(); ++k) {
                dc.DrawLine(points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
            }
        });
    DrawOverlayLayer(dc, size);
}

bool WaveformPanel::LayerFormat::operator==(const LayerFormat& o) const {
    return bytesPerPixel == o.bytesPerPixel && red == o.red && green == o.green && blue == o.blue;
}

bool WaveformPanel::GridKey::operator==(const GridKey& o) const {
    return grid == o.grid && view == o.view && scale == o.scale && format == o.format &&
           math == o.math;
}

WaveformPanel::GridKey WaveformPanel::CurrentGridKey(const wxSize& size, int scale,
                                                     const LayerFormat& format) const {
    GridKey key;
    key.grid = m_model.Grid(size.x, size.y);
    key.view = View();
    // The level's marker is drawn over the grid, not in it: dragging the
    // level slider must not make the grid again at every step.
    key.view.syncLevel = PlotView().syncLevel;
    key.scale = scale;
    key.format = format;
    key.math = m_model.MathGridKey();
    return key;
}

bool WaveformPanel::UpdateGridLayer(const wxSize& size, int scale, const LayerFormat& format) {
    const GridKey key = CurrentGridKey(size, scale, format);
    if (m_gridValid && key == m_gridKey) return true;
    m_gridValid = false;
    m_drawnValid = false;

    // Background, grid and labels are drawn by the same steps as the reference
    // paint, once, and kept as pixels in the layer's own form. On a dense
    // screen they are drawn scaled up, so the text is set at the screen's
    // resolution and each grid pixel covers scale x scale device pixels.
    const wxSize device = size * scale;
    wxBitmap bitmap(device.x, device.y, 24);
    {
        wxMemoryDC dc(bitmap);
        GridSource source(*this, size);
        DrawScaledGridLayer(dc, scale, source);
        if (CopyDrawnPixels(dc, device, format)) {
            m_gridKey = key;
            m_gridValid = true;
            return true;
        }
    }
    wxNativePixelData data(bitmap);
    if (!data) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(device.x) * format.bytesPerPixel;
    m_gridPixels.resize(rowBytes * device.y);  // every byte is written below
    const std::uint8_t* row =
        reinterpret_cast<const std::uint8_t*>(wxNativePixelData::Iterator(data).m_ptr);
    for (int y = 0; y < device.y; ++y, row += data.GetRowStride()) {
        const std::uint8_t* from = row;
        std::uint8_t* to = m_gridPixels.data() + rowBytes * y;
        for (int x = 0; x < device.x; ++x) {
            to[format.red] = from[wxNativePixelFormat::RED];
            to[format.green] = from[wxNativePixelFormat::GREEN];
            to[format.blue] = from[wxNativePixelFormat::BLUE];
            to += format.bytesPerPixel;
            from += wxNativePixelFormat::SizePixel;
        }
    }
    m_gridKey = key;
    m_gridValid = true;
    return true;
}

void WaveformPanel::Draw(wxDC& dc, const wxSize& size) {
    if (size.x <= 0 || size.y <= 0) return;
    // The DC's device pixels per plot pixel: GTK's scale on a dense screen,
    // a scaled bitmap's own factor, 1 for a plain bitmap (the export).
    const int scale = DeviceScaleOf(dc).devicePixels;
    if (DrawThroughCairo(dc, size, scale)) {
        DrawOverlayLayer(dc, size);
        return;
    }
    if (DrawThroughBitmap(dc, size, scale)) return;
    DrawReference(dc, size);
}

void WaveformPanel::ComposeLayer(const PixelLayer& target, int scale) {
    // The layer keeps its pixels between paints: where it is the same memory
    // over the same grid, the grid only has to come back where the last
    // paint's lines lay, a few percent of a dense screen's 17 MB.
    const bool drawnHolds = m_drawnValid && m_gridValid && m_drawnGrid == m_gridKey;
    const PlotView& view = m_model.View();
    // With persistence on, what comes back is the grid with the older traces
    // mixed in, kept by the layer: it comes back where the last paint's lines
    // lay and where the layer changed since.
    const std::uint8_t* background = m_gridPixels.data();
    const bool persistence = m_persistence.On();
    if (persistence) {
        m_persistence.Resize(target.width, target.height);
        const PlotPalette& palette = m_model.Palette();
        // X-Y's figure is drawn in the markers' colour: so are its older ones.
        m_persistence.SetColours(view.xyMode ? palette.marker : palette.channel1, palette.channel2);
        if (m_frameSinceCompose) {
            m_persistence.Fade();
            // The channels' time traces only (or X-Y's figure): the first
            // line in a channel's colour while its trace is shown (its
            // spectrum comes later, the references and M have colours of
            // their own).
            std::array<int, 2> seen{0, 0};
            m_model.ForEachLine(
                target.width, target.height,
                [&](Rgb colour, const std::vector<PlotPoint>& points, bool trace) {
                    if (!trace) return;
                    if (view.xyMode) {  // the figure first, M's after it
                        if (seen[0]++ == 0)
                            m_persistence.AddTrace(0, points,
                                                   std::max(1, view.options.traceWidth * scale));
                        return;
                    }
                    for (int c = 0; c < 2; ++c) {
                        const Rgb own = palette.Channel(c);
                        if (colour.r != own.r || colour.g != own.g || colour.b != own.b) continue;
                        if (seen[c]++ == 0 && view.showTrace[c])
                            m_persistence.AddTrace(c, points,
                                                   std::max(1, view.options.traceWidth * scale));
                        return;
                    }
                },
                scale);
        }
        const bool sameGrid = m_persistenceShown && m_persistenceGrid == m_gridKey;
        m_persistence.ComposeOver(m_gridPixels.data(), target, !sameGrid, m_drawn);
        m_persistenceGrid = m_gridKey;
        background = m_persistence.ComposedPixels();
    } else if (m_persistenceShown) {
        // The older traces go: the plain grid comes back everywhere.
        m_drawn.push_back({0, 0, target.width - 1, target.height - 1});
    }
    m_persistenceShown = persistence;
    RestoreGrid(target, background,
                ChooseGridRestore(drawnHolds ? &m_drawnLayer : nullptr, target, m_drawn), m_drawn);
    m_drawn.clear();
    m_drawnValid = false;
    PixelLayer layer = target;
    layer.touched = &m_drawn;
    m_frameSinceCompose = false;
    m_model.RasterPlot(layer, scale);
    m_drawnLayer = target;
    m_drawnGrid = m_gridKey;
    m_drawnValid = m_gridValid;
}

#ifdef VARNEL_HAVE_CAIRO
// Where the DC draws through Cairo (GTK), the layer is a Cairo image surface
// painted in one operation: going through a wxBitmap would convert the whole
// picture between pixel formats twice on every paint.
struct WaveformPanel::CairoLayer {
    ~CairoLayer() {
        if (surface) cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface = nullptr;
};

// What a kept layout or image gives up when it is dropped.
struct UnrefLayout {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
struct DestroySurface {
    void operator()(cairo_surface_t* image) const { cairo_surface_destroy(image); }
};

// The overlay's texts as Pango layouts, kept from paint to paint: a line
// whose text and font come back is drawn again without being laid out
// again, in the steps wx's own DrawText takes on a Cairo context (the colour
// as the source, the layout's top left at the point).
//
// Pango lays a layout out again whenever it is updated for a context, even
// one that sets it as before (it sets the context's matrix anew each time),
// and a saved picture's DC sets the texts with other font options than the
// window's. So a layout is kept for the settings it was made for, never
// updated: under them, the font and the text.
struct WaveformPanel::TextLayouts {
    ~TextLayouts() {
        for (Settings& known : settings) cairo_font_options_destroy(known.options);
    }
    // Under the settings' number, the font's description, a NUL and the text.
    RecentCache<std::unique_ptr<PangoLayout, UnrefLayout>> kept{kKeptTexts};
    std::string key;  // reused
    // What a context gives the layouts made for it: the font options of the
    // context and its surface, and its matrix. Each new one takes a number
    // never given before.
    struct Settings {
        cairo_font_options_t* options;
        std::array<double, 4> matrix;
        unsigned number;
    };
    std::vector<Settings> settings;
    unsigned lastNumber = 0;
    unsigned SettingsOf(cairo_t* cr);
    // The description of a plot font, as its layouts are kept under.
    const std::string& Description(const WaveformPanel& panel, PlotFont font);
    PangoLayout* Kept(const WaveformPanel& panel, cairo_t* cr, const std::string& text,
                      PlotFont font);
    std::array<std::string, 3> fonts;  // the descriptions of the plot's fonts this paint
    bool replaying = false;            // only the overlay's texts: the grid's are pixels
    // Whether Pango sets the plot's fonts as the DC does, and on what that
    // was last found (the DC's surface, the fonts).
    std::string checkedOn;
    bool agrees = false;
};

namespace {

// The DC's Cairo context where it draws at one device pixel a unit with no
// scale of its own; null elsewhere.
cairo_t* PlainCairoContext(wxDC& dc) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return nullptr;
    // wx scales fonts of its own on a dense screen: there its DrawText draws.
    if (dc.GetContentScaleFactor() != 1.0) return nullptr;
    return static_cast<cairo_t*>(gc->GetNativeContext());
}

// Whether what is drawn at whole units on `cr` lands on whole device pixels,
// one to one, so an image copied there is the picture drawn there.
bool WholePixels(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0) return false;
    if (m.x0 != std::floor(m.x0) || m.y0 != std::floor(m.y0)) return false;
    double sx = 0, sy = 0;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    return sx == 1.0 && sy == 1.0;
}

}  // namespace

const std::string& WaveformPanel::TextLayouts::Description(const WaveformPanel& panel,
                                                           PlotFont font) {
    std::string& description = fonts[static_cast<std::size_t>(font)];
    if (description.empty()) description = panel.FontOf(font).GetNativeFontInfoDesc().utf8_string();
    return description;
}

unsigned WaveformPanel::TextLayouts::SettingsOf(cairo_t* cr) {
    cairo_font_options_t* now = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), now);
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_get_font_options(cr, own);
    cairo_font_options_merge(now, own);
    cairo_font_options_destroy(own);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const std::array<double, 4> linear{m.xx, m.yx, m.xy, m.yy};
    for (const Settings& known : settings) {
        if (known.matrix == linear && cairo_font_options_equal(known.options, now)) {
            cairo_font_options_destroy(now);
            return known.number;
        }
    }
    // A few at a time: a paint uses one or two. The layouts of those forgotten are
    // never found again and age out.
    constexpr std::size_t kKeptSettings = 8;
    if (settings.size() == kKeptSettings) {
        cairo_font_options_destroy(settings.front().options);
        settings.erase(settings.begin());
    }
    settings.push_back({now, linear, ++lastNumber});
    return lastNumber;
}

// The layout a text is set with in one of the plot's fonts, made for `cr`'s
// settings: kept from a recent paint where it was used under them, else
// made for `cr`. Null where the font is one Pango alone cannot set.
PangoLayout* WaveformPanel::TextLayouts::Kept(const WaveformPanel& panel, cairo_t* cr,
                                              const std::string& text, PlotFont font) {
    const unsigned number = SettingsOf(cr);
    key.assign(reinterpret_cast<const char*>(&number), sizeof number);
    key += Description(panel, font);
    key += '\0';
    key += text;
    if (const auto* known = kept.Find(key)) return known->get();
    const wxFont f = panel.FontOf(font);
    const wxNativeFontInfo* info = f.GetNativeFontInfo();
    if (!info || !info->description || f.GetUnderlined() || f.GetStrikethrough()) return nullptr;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, info->description);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return kept.Keep(key, std::unique_ptr<PangoLayout, UnrefLayout>(layout)).get();
}

// Pango is asked to set the overlay's texts only where it sets them as the
// DC's own calls do: a sample line in each of the plot's fonts must measure
// what the DC measures (where the desktop scales its fonts, wx sets them
// larger than their descriptions say, and the DC draws them all).
bool WaveformPanel::BeginOverlayText(wxDC& dc, const std::array<std::string, 3>& fonts) {
    if (!m_textLayouts) m_textLayouts = std::make_unique<TextLayouts>();
    TextLayouts& layouts = *m_textLayouts;
    layouts.fonts = fonts;
    cairo_t* cr = PlainCairoContext(dc);
    if (!cr) return layouts.agrees = false;
    std::string on = std::to_string(reinterpret_cast<std::uintptr_t>(cairo_get_target(cr)));
    for (const PlotFont font : {PlotFont::Labels, PlotFont::ScaleLabels, PlotFont::Banner}) {
        on += '|' + layouts.Description(*this, font);
    }
    // The overlay draws its texts with the DC's antialiasing off, and
    // measures them from the layouts it draws them with: made for the DC as
    // it draws, one layout serves both.
    if (on == layouts.checkedOn) {
        if (layouts.agrees) DisableAntialiasing(dc);
        return layouts.agrees;
    }
    layouts.checkedOn = std::move(on);
    static constexpr char kSample[] = "Vpp 999.9mV  Freq 1.000kHz  CH1 peak -9.0dBV";
    constexpr std::array<PlotFont, 3> kFonts{PlotFont::Labels, PlotFont::ScaleLabels,
                                             PlotFont::Banner};
    std::array<wxSize, kFonts.size()> byDc;
    for (std::size_t i = 0; i < kFonts.size(); ++i) {
        dc.SetFont(FontOf(kFonts[i]));
        byDc[i] = dc.GetTextExtent(kSample);
    }
    DisableAntialiasing(dc);
    layouts.agrees = true;
    for (std::size_t i = 0; i < kFonts.size(); ++i) {
        PangoLayout* layout = layouts.Kept(*this, cr, kSample, kFonts[i]);
        int pw = -1, ph = -1;
        if (layout) pango_layout_get_pixel_size(layout, &pw, &ph);
        if (pw != byDc[i].x || ph != byDc[i].y) layouts.agrees = false;
    }
    // Elsewhere the DC measures the texts, as it came.
    if (!layouts.agrees) dc.GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    return layouts.agrees;
}

bool WaveformPanel::MeasureFromLayout(wxDC& dc, const std::string& text, PlotFont font,
                                      TextSize& size) {
    cairo_t* cr = PlainCairoContext(dc);
    if (!cr || !m_textLayouts || !m_textLayouts->agrees) return false;
    PangoLayout* layout = m_textLayouts->Kept(*this, cr, text, font);
    if (!layout) return false;
    pango_layout_get_pixel_size(layout, &size.width, &size.height);
    return true;
}

bool WaveformPanel::DrawTextFromLayout(wxDC& dc, const PlotStroke& stroke) {
    cairo_t* cr = PlainCairoContext(dc);
    if (!cr || !m_textLayouts || !m_textLayouts->replaying || !m_textLayouts->agrees) return false;
    PangoLayout* layout = m_textLayouts->Kept(*this, cr, stroke.text, stroke.font);
    if (!layout) return false;
    cairo_set_source_rgba(cr, stroke.colour.r / 255.0, stroke.colour.g / 255.0,
                          stroke.colour.b / 255.0, 1.0);
    cairo_move_to(cr, stroke.x0, stroke.y0);
    pango_cairo_show_layout(cr, layout);
    return true;
}

// The overlay's kept images: a strip of a box's inside for each of its
// lines, and each line of the overlay, drawn once while what it shows stays
// (its size, colours, text, font and the font options of the DC) and copied
// onto the picture on every paint. A null image is one that cannot be made
// (a line's glyphs reach past its strip); its box is drawn stroke by stroke.
struct WaveformPanel::BoxImages {
    ~BoxImages() {
        if (options) cairo_font_options_destroy(options);
    }
    void EndPaint() {
        if (options) cairo_font_options_destroy(options);
        options = nullptr;
    }
    RecentCache<std::unique_ptr<cairo_surface_t, DestroySurface>> kept{kKeptImages};
    // The font options the DC's texts are set with this paint, as Pango
    // takes them from the context and its surface.
    cairo_font_options_t* options = nullptr;
    std::string key;  // reused
};

namespace {

void AppendInt(std::string& key, int v) {
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void AppendRgb(std::string& key, const Rgb& c) {
    key += static_cast<char>(c.r);
    key += static_cast<char>(c.g);
    key += static_cast<char>(c.b);
}

void SetSource(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0);
}

// Whether the strip's outermost columns, and its first and last rows where
// `top` and `bottom` say they border the frame, are the fill alone: the
// glyphs' smoothing never reaches the frame, which is drawn under them.
bool GlyphsClearOfEdges(cairo_surface_t* image, Rgb fill, bool top, bool bottom) {
    cairo_surface_flush(image);
    const std::uint8_t* data = cairo_image_surface_get_data(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const std::uint32_t want =
        (std::uint32_t{fill.r} << 16) | (std::uint32_t{fill.g} << 8) | fill.b;
    const auto at = [&](int x, int y) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
        return (v & 0x00FFFFFFu) == want;
    };
    for (int y = 0; y < h; ++y) {
        if (!at(0, y) || !at(w - 1, y)) return false;
    }
    for (int x = 0; x < w; ++x) {
        if ((top && !at(x, 0)) || (bottom && !at(x, h - 1))) return false;
    }
    return true;
}

// One line of a box on the box's fill, over its strip of the box's inside:
// `width` x `height` pixels, the line's corner at `x`, `y` in it, set as
// DrawText sets it, from the line's kept layout as set for the DC's own
// context: setting it for the strip's would shape the same glyphs a second
// time. Null where the line's glyphs would reach past the strip.
cairo_surface_t* DrawStripImage(PangoLayout* layout, const PlotStroke& line, Rgb fill, int x, int y,
                                int width, int height, const cairo_font_options_t* options) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_t* cr = cairo_create(image);
    cairo_set_font_options(cr, options);
    SetSource(cr, fill);
    cairo_paint(cr);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    const bool inside = ink.width <= 0 || ink.height <= 0 ||
                        (x + ink.x >= 0 && y + ink.y >= 0 && x + ink.x + ink.width <= width &&
                         y + ink.y + ink.height <= height);
    if (inside) {
        SetSource(cr, line.colour);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_destroy(cr);
    if (!inside) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_surface_flush(image);
    return image;
}

}  // namespace

namespace {

// An overlay line's image cut to the pixels the line drew, its place in
// the image it was drawn on kept as its device offset: laid over the picture
// on every paint, the image's transparent margins cost as much as the line
// (a dotted one leaves four fifths of its image untouched).
cairo_surface_t* TrimToDrawnPixels(cairo_surface_t* image) {
    const std::uint8_t* data = cairo_image_surface_get_data(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = 0;
            std::memcpy(&v, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
            if ((v >> 24) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0 || (x0 == 0 && y0 == 0 && x1 == w - 1 && y1 == h - 1)) return image;
    cairo_surface_t* cut =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0 + 1, y1 - y0 + 1);
    if (cairo_surface_status(cut) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(cut);
        return image;
    }
    cairo_surface_flush(cut);
    std::uint8_t* to = cairo_image_surface_get_data(cut);
    const int cutStride = cairo_image_surface_get_stride(cut);
    for (int y = y0; y <= y1; ++y) {
        std::memcpy(to + static_cast<std::ptrdiff_t>(y - y0) * cutStride,
                    data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x0,
                    static_cast<std::size_t>(x1 - x0 + 1) * 4);
    }
    cairo_surface_mark_dirty(cut);
    cairo_surface_set_device_offset(cut, -x0, -y0);
    cairo_surface_destroy(image);
    return cut;
}

}  // namespace

// A box is drawn as its frame and, inside it, one strip a line: from the
// line's top to the next line's (the first from the inside's top, the last
// to its bottom), the inside's width. Each strip's image holds the fill and
// its line, so a readout whose figures change draws again only the lines
// that changed. The strips are opaque and each line's glyphs lie inside its
// own, so they make the picture drawing the box and its lines there gives.
bool WaveformPanel::DrawBoxFromImage(wxDC& dc, const PlotStroke* box, std::size_t lines) {
    cairo_t* cr = PlainCairoContext(dc);
    if (!cr || !m_textLayouts || !m_textLayouts->agrees || lines == 0 || !WholePixels(cr)) {
        return false;
    }
    const int left = box->x0 + 1;
    const int width = box->x1 - box->x0 - 2;
    if (width <= 0 || box->y1 - box->y0 <= 2) return false;
    for (std::size_t i = 1; i < lines; ++i) {
        if (box[i + 1].y0 <= box[i].y0) return false;
    }
    if (box[1].y0 < box->y0 + 1 || box[lines].y0 >= box->y1 - 1) return false;
    if (!m_boxImages) m_boxImages = std::make_unique<BoxImages>();
    BoxImages& images = *m_boxImages;
    if (!images.options) {
        images.options = cairo_font_options_create();
        cairo_surface_get_font_options(cairo_get_target(cr), images.options);
        cairo_font_options_t* own = cairo_font_options_create();
        cairo_get_font_options(cr, own);
        cairo_font_options_merge(images.options, own);
        cairo_font_options_destroy(own);
    }
    std::array<cairo_surface_t*, 32> strips{};
    if (lines > strips.size()) return false;
    for (std::size_t i = 1; i <= lines; ++i) {
        const PlotStroke& line = box[i];
        const int top = i == 1 ? box->y0 + 1 : line.y0;
        const int bottom = i == lines ? box->y1 - 1 : box[i + 1].y0;
        const int x = line.x0 - left;
        std::string& key = images.key;
        key.assign(1, 'S');
        AppendInt(key, width);
        AppendInt(key, bottom - top);
        AppendInt(key, x);
        AppendInt(key, line.y0 - top);
        AppendInt(key, i == 1);
        AppendInt(key, i == lines);
        AppendRgb(key, box->fill);
        AppendRgb(key, line.colour);
        AppendInt(key, static_cast<int>(cairo_font_options_hash(images.options)));
        key += m_textLayouts->Description(*this, line.font);
        key += '\0';
        key += line.text;
        const auto* kept = images.kept.Find(key);
        if (!kept) {
            cairo_surface_t* image = nullptr;
            PangoLayout* layout = m_textLayouts->Kept(*this, cr, line.text, line.font);
            if (layout) {
                image = DrawStripImage(layout, line, box->fill, x, line.y0 - top, width,
                                       bottom - top, images.options);
            }
            if (image && !GlyphsClearOfEdges(image, box->fill, i == 1, i == lines)) {
                cairo_surface_destroy(image);
                image = nullptr;
            }
            kept = &images.kept.Keep(key, std::unique_ptr<cairo_surface_t, DestroySurface>(image));
        }
        if (!*kept) return false;
        // Held until the box is drawn: its other lines are far fewer than
        // the images kept, so none of them drops this one.
        strips[i - 1] = kept->get();
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetSource(cr, box->colour);
    cairo_rectangle(cr, box->x0, box->y0, box->x1 - box->x0, box->y1 - box->y0);
    cairo_fill(cr);
    for (std::size_t i = 1; i <= lines; ++i) {
        const int top = i == 1 ? box->y0 + 1 : box[i].y0;
        const int bottom = i == lines ? box->y1 - 1 : box[i + 1].y0;
        cairo_set_source_surface(cr, strips[i - 1], left, top);
        cairo_rectangle(cr, left, top, width, bottom - top);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    return true;
}

// A line of the overlay (a cursor, the level line) as an image of the
// pixels it covers, transparent elsewhere: drawn once by the DC's own line
// call on an image of its own, without antialiasing, so each pixel is the
// line's colour or untouched, and laid over the picture on every paint.
bool WaveformPanel::DrawLineFromImage(wxDC& dc, const PlotStroke& line) {
    cairo_t* cr = PlainCairoContext(dc);
    if (!cr || !WholePixels(cr)) return false;
    // Room for the pen's caps beyond the ends and its width beside the line.
    constexpr int kMargin = 2;
    const int left = std::min(line.x0, line.x1) - kMargin;
    const int top = std::min(line.y0, line.y1) - kMargin;
    const int w = std::abs(line.x1 - line.x0) + 2 * kMargin + 1;
    const int h = std::abs(line.y1 - line.y0) + 2 * kMargin + 1;
    if (!m_boxImages) m_boxImages = std::make_unique<BoxImages>();
    BoxImages& images = *m_boxImages;
    PlotStroke there = line;
    there.x0 -= left;
    there.x1 -= left;
    there.y0 -= top;
    there.y1 -= top;
    std::string& key = images.key;
    key.assign(1, 'L');
    key += static_cast<char>(line.kind);
    AppendRgb(key, line.colour);
    for (const int v : {there.x0, there.y0, there.x1, there.y1}) AppendInt(key, v);
    cairo_surface_t* image = nullptr;
    if (const auto* kept = images.kept.Find(key)) {
        image = kept->get();
    } else {
        image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            cairo_t* own = cairo_create(image);
            // wx may or may not take a reference of its own to a context it
            // is handed; one more of ours keeps it alive to the end either way.
            cairo_reference(own);
            {
                wxGraphicsContext* gc =
                    wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(own);
                // As on the DC's own context: one-pixel pens through the pixels' centres.
                gc->EnableOffset(true);
                wxGCDC imageDc(gc);
                DisableAntialiasing(imageDc);
                int font = -1;
                ReplayStroke(imageDc, there, font);
            }
            for (unsigned n = cairo_get_reference_count(own); n > 0; --n) cairo_destroy(own);
            cairo_surface_flush(image);
            image = TrimToDrawnPixels(image);
        } else {
            cairo_surface_destroy(image);
            image = nullptr;
        }
        images.kept.Keep(key, std::unique_ptr<cairo_surface_t, DestroySurface>(image));
    }
    if (!image) return false;
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(image, &dx, &dy);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, image, left, top);
    cairo_rectangle(cr, left - dx, top - dy, cairo_image_surface_get_width(image),
                    cairo_image_surface_get_height(image));
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

void WaveformPanel::ReplayOverlay(wxDC& dc) {
    if (!m_textLayouts) m_textLayouts = std::make_unique<TextLayouts>();
    m_textLayouts->replaying = true;
    if (!m_scene.empty()) {
        DisableAntialiasing(dc);
        int font = -1;
        for (std::size_t i = 0; i < m_scene.size(); ++i) {
            const PlotStroke& s = m_scene[i];
            if (s.kind == PlotStroke::Kind::Box) {
                const std::size_t lines = BoxLineCount(m_scene, i);
                if (DrawBoxFromImage(dc, &s, lines)) {
                    i += lines;
                    continue;
                }
            } else if (s.kind != PlotStroke::Kind::Text && DrawLineFromImage(dc, s)) {
                continue;
            }
            ReplayStroke(dc, s, font);
        }
    }
    m_textLayouts->replaying = false;
    if (m_boxImages) m_boxImages->EndPaint();
}

// RGB24 keeps each pixel as a native-endian 32-bit 0x00RRGGBB.
WaveformPanel::LayerFormat WaveformPanel::CairoPixelFormat() {
    const std::uint32_t probe = 0x00010203u;
    std::uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    LayerFormat format;
    format.bytesPerPixel = 4;
    format.red = first == 0x03 ? 2 : 1;
    format.green = first == 0x03 ? 1 : 2;
    format.blue = first == 0x03 ? 0 : 3;
    return format;
}

// Where the DC drew with Cairo into an image surface of the layer's own
// pixel form, its rows are the grid layer as they are: going through
// wxNativePixelData would convert the picture to a GdkPixbuf and then pixel
// by pixel, a third of the cost of a new grid (Defaults, a preset).
bool WaveformPanel::CopyDrawnPixels(wxDC& dc, const wxSize& device, const LayerFormat& format) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return false;
    cairo_t* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cr) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t kind = cairo_image_surface_get_format(target);
    if ((kind != CAIRO_FORMAT_RGB24 && kind != CAIRO_FORMAT_ARGB32) ||
        cairo_image_surface_get_width(target) != device.x ||
        cairo_image_surface_get_height(target) != device.y || !(format == CairoPixelFormat())) {
        return false;
    }
    cairo_surface_flush(target);
    const std::uint8_t* data = cairo_image_surface_get_data(target);
    if (!data) return false;
    const std::ptrdiff_t stride = cairo_image_surface_get_stride(target);
    const std::size_t rowBytes = static_cast<std::size_t>(device.x) * 4;
    m_gridPixels.resize(rowBytes * device.y);
    for (int y = 0; y < device.y; ++y) {
        std::memcpy(m_gridPixels.data() + rowBytes * y, data + stride * y, rowBytes);
    }
    return true;
}

namespace {

// The image surface's pixels as a layer; `Format` is the panel's LayerFormat.
template <class Format>
PixelLayer SurfaceLayer(cairo_surface_t* surface, const Format& format) {
    PixelLayer layer;
    layer.pixels = cairo_image_surface_get_data(surface);
    layer.width = cairo_image_surface_get_width(surface);
    layer.height = cairo_image_surface_get_height(surface);
    layer.stride = cairo_image_surface_get_stride(surface);
    layer.bytesPerPixel = format.bytesPerPixel;
    layer.redOffset = format.red;
    layer.greenOffset = format.green;
    layer.blueOffset = format.blue;
    return layer;
}

}  // namespace

bool WaveformPanel::RefreshWhatChanged() {
    // A frame at 20 a second changes a band of traces and the readouts; the
    // rest of the window is the same picture, and copying it to the screen
    // again was the largest part of a paint.
    if (!m_cairoLayer || !m_cairoLayer->surface || m_screenScale < 1) return false;
    if (m_persistence.On() || m_persistenceShown || !m_drawnValid || !m_gridValid) return false;
    const wxSize size = PlotSize();
    if (size != m_screenSize) return false;
    cairo_surface_t* surface = m_cairoLayer->surface;
    if (cairo_image_surface_get_width(surface) != size.x * m_screenScale ||
        cairo_image_surface_get_height(surface) != size.y * m_screenScale) {
        return false;
    }
    const LayerFormat format = CairoPixelFormat();
    // A frame of another length or interval moves the grid's labels.
    if (!(CurrentGridKey(size, m_screenScale, format) == m_gridKey) || !(m_drawnGrid == m_gridKey))
        return false;
    cairo_surface_flush(surface);
    const PixelLayer layer = SurfaceLayer(surface, format);
    if (layer.pixels != m_drawnLayer.pixels) return false;

    // What changes: the grid back under the last lines, the new lines, and
    // the overlay where it lay (a readout grown beyond that is found as the
    // overlay is drawn).
    DirtyRegion region(size.x, size.y);
    region.AddScaled(m_drawn, m_screenScale);
    ComposeLayer(layer, m_screenScale);
    cairo_surface_mark_dirty(surface);
    region.AddScaled(m_drawn, m_screenScale);
    AddFrameOverlay(region, m_overlayScene, m_overlayExtents);
    m_composedAhead = true;
    const int units = WindowUnitsPerPlotPixel(*this);
    m_refreshingChanged = true;
    for (const PixelRect& r : region.Rects()) RefreshRect(InWindowUnits(r, units), false);
    m_refreshingChanged = false;
    return true;
}

bool WaveformPanel::DrawThroughCairo(wxDC& dc, const wxSize& size, int scale) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return false;
    cairo_t* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cr) return false;

    if (!m_cairoLayer) m_cairoLayer = std::make_unique<CairoLayer>();
    cairo_surface_t*& surface = m_cairoLayer->surface;
    const wxSize device = size * scale;
    if (surface && (cairo_image_surface_get_width(surface) != device.x ||
                    cairo_image_surface_get_height(surface) != device.y)) {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    if (!surface) {
        m_drawnValid = false;
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, device.x, device.y);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
            return false;
        }
        // Painted one to one onto the window's device pixels, in its plot units.
        cairo_surface_set_device_scale(surface, scale, scale);
    }
    const LayerFormat format = CairoPixelFormat();
    if (!UpdateGridLayer(size, scale, format)) return false;

    cairo_surface_flush(surface);
    const PixelLayer layer = SurfaceLayer(surface, format);
    // A frame composed ahead of this paint is in the layer already, unless
    // the layer or its grid has changed since.
    const bool ahead = m_composedAhead && m_drawnValid && m_drawnLayer.pixels == layer.pixels &&
                       m_drawnGrid == m_gridKey;
    m_composedAhead = false;
    if (!ahead) ComposeLayer(layer, scale);
    cairo_surface_mark_dirty(surface);
    if (m_drawingOnScreen) {
        m_screenSize = size;
        m_screenScale = scale;
        // wxGTK's update region is the box round the rectangles the toolkit
        // paints; the clip holds the rectangles themselves.
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        if (clip->status == CAIRO_STATUS_SUCCESS) {
            m_painted.clear();
            for (int i = 0; i < clip->num_rectangles; ++i) {
                const cairo_rectangle_t& r = clip->rectangles[i];
                m_painted.push_back({int(std::floor(r.x)), int(std::floor(r.y)),
                                     int(std::ceil(r.x + r.width)) - 1,
                                     int(std::ceil(r.y + r.height)) - 1});
            }
        }
        cairo_rectangle_list_destroy(clip);
    }

    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_rectangle(cr, 0, 0, size.x, size.y);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}
#else
struct WaveformPanel::CairoLayer {};
struct WaveformPanel::TextLayouts {};
struct WaveformPanel::BoxImages {};

bool WaveformPanel::BeginOverlayText(wxDC&, const std::array<std::string, 3>&) {
    return false;
}

bool WaveformPanel::MeasureFromLayout(wxDC&, const std::string&, PlotFont, TextSize&) {
    return false;
}

bool WaveformPanel::DrawTextFromLayout(wxDC&, const PlotStroke&) {
    return false;
}

void WaveformPanel::ReplayOverlay(wxDC& dc) {
    Replay(dc, m_scene);
}

bool WaveformPanel::CopyDrawnPixels(wxDC&, const wxSize&, const LayerFormat&) {
    return false;
}

bool WaveformPanel::DrawThroughCairo(wxDC&, const wxSize&, int) {
    return false;
}

bool WaveformPanel::RefreshWhatChanged() {
    return false;
}
#endif

// Elsewhere (Windows DIBs) the bitmap's pixels are reached directly; a
// bitmap of the dense screen's device pixels is the layer there.
bool WaveformPanel::DrawThroughBitmap(wxDC& dc, const wxSize& size, int scale) {
    const wxSize device = size * scale;
    // A plain bitmap of the device's pixels: a memory DC on a bitmap with a
    // scale factor of its own (wxMSW) sizes its fonts for that factor too,
    // which over the user scale below set the readouts at twice their size.
    if (!m_plotBitmap.IsOk() || m_plotBitmap.GetWidth() != device.x ||
        m_plotBitmap.GetHeight() != device.y) {
        m_drawnValid = false;
        if (!m_plotBitmap.Create(device.x, device.y, 24)) return false;
    }
    LayerFormat format;
    format.bytesPerPixel = wxNativePixelFormat::SizePixel;
    format.red = wxNativePixelFormat::RED;
    format.green = wxNativePixelFormat::GREEN;
    format.blue = wxNativePixelFormat::BLUE;
    if (!UpdateGridLayer(size, scale, format)) return false;
    {
        wxNativePixelData data(m_plotBitmap);
        if (!data) return false;
        PixelLayer layer;
        layer.pixels = reinterpret_cast<std::uint8_t*>(wxNativePixelData::Iterator(data).m_ptr);
        layer.width = device.x;
        layer.height = device.y;
        layer.stride = data.GetRowStride();
        layer.bytesPerPixel = format.bytesPerPixel;
        layer.redOffset = format.red;
        layer.greenOffset = format.green;
        layer.blueOffset = format.blue;
        ComposeLayer(layer, scale);
    }
    {
        // Readouts and banner go into the layer too, in plot pixels, so the
        // DC gets the finished picture in one blit whatever its own units.
        wxMemoryDC layerDc(m_plotBitmap);
        const int units = DeviceScaleOf(dc).dcUnits;
        layerDc.SetUserScale(units, units);
        DrawOverlayLayer(layerDc, size);
    }
    // The layer now holds pixels the raster did not note: the next paint
    // must put the whole grid back.
    if (!m_scene.empty()) m_drawnValid = false;
    dc.DrawBitmap(m_plotBitmap, 0, 0, false);
    return true;
}

}  // namespace Varnel
