#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "analysis/Fft.h"
#include "analysis/Measurements.h"
#include "display/Colours.h"
#include "display/LineRaster.h"
#include "display/MeasureOverlay.h"
#include "display/Persistence.h"
#include "display/PlotGeometry.h"
#include "display/PlotModel.h"
#include "display/RecentCache.h"
#include "protocol/FrameHeader.h"
#include "settings/ViewOptions.h"

class wxDC;

namespace Varnel {

// The oscilloscope screen: the widget around a PlotModel. It takes the view
// as a whole (SetView repaints once), replays the model's grid layer, blits
// its raster layer and replays the model's overlay layer over them; it owns
// the cursors' mouse and keys.
class WaveformPanel : public wxPanel {
public:
    WaveformPanel(wxWindow* parent, wxWindowID id);
    ~WaveformPanel() override;

    // What the last paint on screen covered, in the window's units: pixel
    // rectangles (both ends included) that do not overlap.
    const std::vector<PixelRect>& PaintedRects() const { return m_painted; }
    // Any repaint asked for, but the one of the part a new frame changed,
    // has the next paint compose the pixel layer afresh.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

    void SetView(const PlotView& view);
    // M and the references, handed on to the model; each a repaint.
    void SetExtras(const ExtrasView& view);
    void SetReference(int slot, const ReferenceTrace& r);
    const PlotView& View() const { return m_model.View(); }
    const PlotModel& Model() const { return m_model; }

    void SetFrameData(const std::vector<std::int16_t>& channel1,
                      const std::vector<std::int16_t>& channel2, const FrameHeader& header,
                      const FrameOrigin& origin = {});
    // Forgets the frame on screen (its samples would be misread under new
    // scales or sweep); the plot shows the grid alone until the next frame.
    void ClearFrame();

    // Trouble the user must see without reading the log: drawn as a banner in
    // the plot's corner until replaced or cleared (an empty text). With
    // `staleFrame` the banner also says that the frame shown is from before
    // the trouble; the next frame, or ClearFrame, takes that line away.
    void SetNotice(const std::string& text, bool staleFrame = false);
    const std::string& Notice() const { return m_overlay.notice; }
    // The acquisition's state along the bottom, and the level line's label
    // (empty: none), each repainting when it changes.
    void SetStatus(const std::string& text);
    const std::string& Status() const { return m_overlay.status; }
    void SetLevelLine(const std::string& text);
    const std::string& LevelLine() const { return m_overlay.levelLine; }
    // Space on the plot: Run/Stop, which is the window's.
    void SetSpaceHandler(std::function<void()> handler) { m_onSpace = std::move(handler); }
    // Older traces fading on screen (Off: none); Clear empties the layer.
    void SetPersistence(PersistenceLevel level);
    void ClearPersistence();
    const PersistenceLayer& Persistence() const { return m_persistence; }
    // The plot's own Autoset and Single buttons: shown when a handler is set;
    // it gets the button's index (0 Autoset, 1 Single).
    void SetButtonHandler(std::function<void(int)> handler) {
        m_onButton = std::move(handler);
        m_overlay.plotButtons = static_cast<bool>(m_onButton);
    }
    bool FrameIsStale() const { return m_overlay.staleFrame; }
    // The record indicator, on screen only (pictures and exports never carry
    // it), placed where it hides no label or readout; empty: none.
    void SetRecording(const std::string& text);
    const std::string& Recording() const { return m_overlay.recording; }
    // Which frame of an opened recording is shown; empty: none.
    void SetPlayback(const std::string& text);
    const std::string& Playback() const { return m_overlay.playback; }
    // "Remote" in the corner while a script is connected.
    void SetRemoteConnected(bool connected);
    bool RemoteConnected() const { return m_overlay.remote; }

    // What OnPaint draws: Draw, and while the plot has the focus a frame
    // inside its edge that pictures and exports never carry.
    void DrawOnScreen(wxDC& dc, const wxSize& size);

    // The plot's size in its own pixels, in which all its geometry is laid out:
    // the client size, or on a toolkit that gives device pixels the client
    // size over the screen's scale.
    wxSize PlotSize() const;

    // The whole paint pipeline into any DC of the given size (in plot pixels): what OnPaint runs
    // on its buffered DC, and what tests and export run on a memory DC. The
    // grid and labels come from a cached layer; markers, traces and spectra are
    // rasterised into a pixel layer that reaches the DC in one blit.
    void Draw(wxDC& dc, const wxSize& size);

    // The same picture drawn step by step with the DC's own line calls: the
    // yardstick the fast path is checked against.
    void DrawReference(wxDC& dc, const wxSize& size);

    // The font of the plot's texts, larger for a projector.
    wxFont FontOf(PlotFont font) const;

    // The time traces' horizontal zoom, which the plot owns (the model
    // holds it): Ctrl+wheel zooms around the mouse, + and - around the
    // middle, Home goes back to x1; the middle button's drag, Shift+wheel
    // and, with the cursors off, Left and Right pan. None of it in X-Y mode.
    // Each change repaints; a change of nothing returns false.
    const TimeZoom& Zoom() const { return m_model.Zoom(); }
    bool SetZoom(const TimeZoom& zoom);
    bool ZoomBy(int steps);
    bool ZoomReset();

    // Measurements of the frame on screen; kept up to date while shown.
    const FrameMeasurements& Measurements() const { return m_model.Measurements(); }
    const CursorSet& Cursors() const { return m_overlay.cursors; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // A keyboard user must see where the focus is.
    void OnFocusChange(wxFocusEvent& event);
    void DrawFocusFrame(wxDC& dc, const wxSize& size) const;

    // A layer's strokes on a DC, in order.
    void Replay(wxDC& dc, const PlotScene& scene);
    // One stroke of a layer; `font` is the plot font the DC holds (-1: none yet).
    void ReplayStroke(wxDC& dc, const PlotStroke& stroke, int& font);
    // The model's grid layer on a DC: the background, then its strokes.
    void DrawGridLayer(wxDC& dc, const wxSize& size);
    // Last step of every paint: readouts, cursors and banner over the picture.
    void DrawOverlayLayer(wxDC& dc, const wxSize& size);

    // How the pixel layer stores a pixel; the grid layer is kept in the same form.
    struct LayerFormat {
        int bytesPerPixel = 3;
        int red = 0;
        int green = 1;
        int blue = 2;
        bool operator==(const LayerFormat& o) const;
    };
    // What the grid layer is drawn from, as the values themselves: the grid's
    // geometry (size, the frame's length and sample interval, the sync
    // position) and the view. The layer is drawn again only when one differs.
    struct GridKey {
        GridGeometry grid;
        PlotView view;
        int scale = 1;
        LayerFormat format;
        std::string math;  // PlotModel::MathGridKey
        bool operator==(const GridKey& o) const;
    };
    struct CairoLayer;
    struct TextLayouts;
    struct BoxImages;
    class GridSource;

    // `size` is in the plot's pixels; the layers hold `scale` device pixels
    // for each of them, so a high-density screen gets its own resolution.
    GridKey CurrentGridKey(const wxSize& size, int scale, const LayerFormat& format) const;
    bool UpdateGridLayer(const wxSize& size, int scale, const LayerFormat& format);
    bool CopyDrawnPixels(wxDC& dc, const wxSize& device, const LayerFormat& format);
    static LayerFormat CairoPixelFormat();
    void ComposeLayer(const PixelLayer& layer, int scale);
    // A new frame composed into the layer at once, and only the part of the
    // window it changed asked to be painted; false where that cannot be (no
    // layer of the screen's yet, another grid, persistence), and nothing done.
    bool RefreshWhatChanged();
    bool DrawThroughCairo(wxDC& dc, const wxSize& size, int scale);
    bool DrawThroughBitmap(wxDC& dc, const wxSize& size, int scale);
    // Starts a paint's overlay texts on `dc`: whether they can be measured
    // and drawn from kept Pango layouts there (MeasureFromLayout).
    // `fonts`: the descriptions of the plot's fonts, by PlotFont.
    bool BeginOverlayText(wxDC& dc, const std::array<std::string, 3>& fonts);
    // A text's size from the layout it is drawn with, where there is one.
    bool MeasureFromLayout(wxDC& dc, const std::string& text, PlotFont font, TextSize& size);
    // A text stroke from a layout kept while its text and font stay, where
    // the DC draws with Cairo at one device pixel a unit; false elsewhere.
    bool DrawTextFromLayout(wxDC& dc, const PlotStroke& stroke);
    // A box of the overlay with the `lines` text strokes after it, as one
    // image kept while they stay the same, where the DC draws with Cairo at
    // one device pixel a unit; false elsewhere, or where they cannot be.
    bool DrawBoxFromImage(wxDC& dc, const PlotStroke* box, std::size_t lines);
    // A line of the overlay the same way, as the pixels it covers.
    bool DrawLineFromImage(wxDC& dc, const PlotStroke& line);
    // The overlay's scene: its boxes from kept images, its other texts from
    // the kept layouts where they can be.
    void ReplayOverlay(wxDC& dc);
    // The overlay just drawn on screen and where it lies, kept for the next
    // frame's paint; where it differs from the last one beyond the part
    // being painted is asked for.
    void NoteOverlay(std::vector<PixelRect> extents);
    void OnDpiChanged(wxDPIChangedEvent& event);

    bool m_gridValid = false;
    GridKey m_gridKey;
    std::vector<std::uint8_t> m_gridPixels;      // the grid layer, rows of width pixels
    std::unique_ptr<CairoLayer> m_cairoLayer;    // pixel layer where the DC draws with Cairo
    std::unique_ptr<TextLayouts> m_textLayouts;  // the overlay's texts, laid out
    std::unique_ptr<BoxImages> m_boxImages;      // the overlay's boxes, drawn
    wxBitmap m_plotBitmap;                       // pixel layer elsewhere
    // What the last paint drew over the grid, and on which layer and grid:
    // while both are unchanged, only those pixels need the grid back.
    std::vector<PixelRect> m_drawn;
    PixelLayer m_drawnLayer;
    GridKey m_drawnGrid;
    bool m_drawnValid = false;
    PlotModel m_model;
    PersistenceLayer m_persistence;
    // Whether the last paint put the persistence layer under its lines, and
    // over which grid.
    bool m_persistenceShown = false;
    GridKey m_persistenceGrid;

    bool m_frameSinceCompose = false;  // a frame came that the layer has not lit yet
    // RefreshWhatChanged composed the frame into the layer: the next paint
    // only puts it on screen.
    bool m_composedAhead = false;
    bool m_refreshingChanged = false;  // its rectangles are on their way to the toolkit
    // The plot's size and scale of the last paint on screen, and where that
    // paint's overlay lay, in the plot's pixels.
    wxSize m_screenSize;
    int m_screenScale = 0;
    std::vector<PixelRect> m_painted;  // what the paint on screen covers
    PlotScene m_overlayScene;
    std::vector<PixelRect> m_overlayExtents;
    PlotScene m_scene;  // the strokes of the layer being drawn, reused
    // How many texts (sizes, layouts) and images of the overlay are kept: a
    // readout's noisy figures come back among a few values each. Against
    // varnel-sim's noise, 85 % of the lines are found kept with 256 (the
    // rest hold a figure of four noisy digits, new in every frame); 512
    // finds 1 % more for 4 MB, 128 2 % less.
    static constexpr std::size_t kKeptTexts = 256;
    static constexpr std::size_t kKeptImages = 256;
    // The sizes of the texts the overlay measured lately, under their font
    // and text, and what they were measured on (the DC's kind and scale, the
    // fonts): a readout's line is laid out for its size again only when its
    // text has not been seen for a while or those change.
    struct TextSizes {
        std::string measuredOn;
        RecentCache<TextSize> sizes{kKeptTexts};
        std::string key;  // reused
    };
    TextSizes m_textSizes;
    OverlayState m_overlay;
    bool m_drawingOnScreen = false;  // Draw is painting the window, not a picture
    std::function<void()> m_onSpace;
    std::function<void(int)> m_onButton;
    std::array<PlotButton, kPlotButtonCount> m_buttons{};
    int m_dragCursor = -1;  // display/PanelOverlay.cpp: the cursor the mouse holds
    int m_panFromX = -1;    // where the middle button's drag last was; -1: none
    int m_wheelRest = 0;    // a wheel's rotation short of a whole notch

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Varnel
