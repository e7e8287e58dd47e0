// wxMSW with per-monitor DPI: windows and DCs address device pixels, a DC's
// content scale is its window's DPI over 96 (or its bitmap's own factor), and
// fonts come sized for the screen's DPI.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/window.h>
// After wx, whose headers bring in the parts of <windows.h> in their order.
#include <windows.h>

#include "display/DeviceScale.h"

namespace Varnel {

namespace {

int Whole(double factor) {
    // Fractional factors (125 %, 150 %) round: the plot's one-pixel lines stay
    // whole device pixels rather than smearing over two.
    return std::max(1, static_cast<int>(std::lround(factor)));
}

// The rows of the DIB section a memory DC draws on; the grid layer's bitmap
// is one (24 bits), so its lines are written as plain memory.
struct DibRows {
    std::uint8_t* top = nullptr;  // the first byte of the top row
    std::ptrdiff_t stride = 0;    // from a row to the one below it
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
};

std::optional<DibRows> RowsOf(wxDC& dc) {
    const HDC hdc = static_cast<HDC>(dc.GetHandle());
    if (!hdc) return std::nullopt;
    const HGDIOBJ bitmap = ::GetCurrentObject(hdc, OBJ_BITMAP);
    DIBSECTION dib{};
    if (!bitmap || ::GetObject(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits ||
        (dib.dsBm.bmBitsPixel != 24 && dib.dsBm.bmBitsPixel != 32)) {
        return std::nullopt;
    }
    DibRows rows;
    rows.width = dib.dsBm.bmWidth;
    rows.height = dib.dsBm.bmHeight;
    rows.bytesPerPixel = dib.dsBm.bmBitsPixel / 8;
    // DIB rows are padded to whole 32-bit words; a positive height in the
    // header means the bottom row comes first.
    const std::ptrdiff_t rowBytes =
        (static_cast<std::ptrdiff_t>(rows.width) * dib.dsBm.bmBitsPixel + 31) / 32 * 4;
    auto* bits = static_cast<std::uint8_t*>(dib.dsBm.bmBits);
    if (dib.dsBmih.biHeight < 0) {
        rows.top = bits;
        rows.stride = rowBytes;
    } else {
        rows.top = bits + rowBytes * (rows.height - 1);
        rows.stride = -rowBytes;
    }
    return rows;
}

// Puts a scene laid out in plot pixels on an unscaled DC at `scale` device
// pixels per plot pixel. GDI cannot be asked for it through the DC's user
// scale: its scaled one-pixel pens draw one device pixel thin, its scaled
// dotted pens not at all. So every pixel a line covers at one device pixel
// per plot pixel becomes its block of scale x scale device pixels, the same
// pixels GDI draws unscaled: a solid line from its first pixel up to, not
// including, its last; a dotted one every other pixel of that, from the first
// (a geometric dotted pen one pixel wide). The grid has no dashed lines; one
// would get three on, one off, the geometric dash, not held to GDI's pixels.
// Texts are set in their fonts at `scale` times the height, at the device's
// resolution.
class DeviceReplay {
public:
    DeviceReplay(wxDC& dc, int scale, GridLayerSource& source)
        : m_dc(dc), m_scale(scale), m_source(source), m_rows(RowsOf(dc)) {}

    // Texts are laid out by their sizes at the device's resolution, in plot
    // pixels (rounded up): small glyphs are hinted wider, and a label set to
    // end at the plot's edge must end there in the font it is drawn in.
    class DeviceMeasure : public TextMeasure {
    public:
        explicit DeviceMeasure(DeviceReplay& replay) : m_replay(replay) {}
        TextSize Measure(const std::string& text, PlotFont font) const override {
            m_replay.m_dc.SetFont(m_replay.DeviceFont(font));
            const wxSize extent = m_replay.m_dc.GetTextExtent(wxString::FromUTF8(text));
            const int s = m_replay.m_scale;
            return {(extent.x + s - 1) / s, (extent.y + s - 1) / s};
        }

    private:
        DeviceReplay& m_replay;
    };

    void Background(Rgb colour) {
        const wxSize size = m_dc.GetSize();
        FillDevice(0, 0, size.x, size.y, colour);
    }

    void Replay(const PlotScene& scene) {
        for (const PlotStroke& s : scene) {
            switch (s.kind) {
                case PlotStroke::Kind::Text:
                    Text(s);
                    break;
                case PlotStroke::Kind::Box:
                    Fill(s.x0, s.y0, s.x1, s.y1, s.colour);
                    Fill(s.x0 + 1, s.y0 + 1, s.x1 - 1, s.y1 - 1, s.fill);
                    break;
                case PlotStroke::Kind::Line:
                    Line(s, 1, 0);
                    break;
                case PlotStroke::Kind::DottedLine:
                    Line(s, 1, 1);
                    break;
                case PlotStroke::Kind::DashedLine:
                    Line(s, 3, 1);
                    break;
            }
        }
    }

private:
    // The pixels of a line, without its last one, `on` of them drawn and
    // then `off` left out, over and over.
    void Line(const PlotStroke& s, int on, int off) {
        const int dx = std::abs(s.x1 - s.x0);
        const int dy = std::abs(s.y1 - s.y0);
        if (dx == 0 && dy == 0) return;
        if (off == 0 && (dx == 0 || dy == 0)) {
            // A solid line along the grid is one rectangle.
            Fill(std::min(s.x0, s.x1), std::min(s.y0, s.y1), std::max(s.x0, s.x1) + (dx == 0),
                 std::max(s.y0, s.y1) + (dy == 0), s.colour);
            return;
        }
        const int stepX = s.x1 > s.x0 ? 1 : -1;
        const int stepY = s.y1 > s.y0 ? 1 : -1;
        int x = s.x0;
        int y = s.y0;
        int error = dx - dy;
        for (int k = 0; x != s.x1 || y != s.y1; ++k) {
            if (k % (on + off) < on) Fill(x, y, x + 1, y + 1, s.colour);
            const int twice = 2 * error;
            if (twice > -dy) {
                error -= dy;
                x += stepX;
            }
            if (twice < dx) {
                error += dx;
                y += stepY;
            }
        }
    }

    void Text(const PlotStroke& s) {
        m_dc.SetFont(DeviceFont(s.font));
        m_dc.SetTextForeground(wxColour(s.colour.r, s.colour.g, s.colour.b));
        m_dc.DrawText(wxString::FromUTF8(s.text), s.x0 * m_scale, s.y0 * m_scale);
        // GDI may hold the text back; the next block written as memory must
        // come after it.
        m_gdiPending = true;
    }

    const wxFont& DeviceFont(PlotFont which) {
        std::optional<wxFont>& font = m_fonts[static_cast<std::size_t>(which)];
        if (!font) {
            // Exactly `scale` times the plain font's height in pixels. wxMSW's
            // DCs size a font anew from its point size at their own PPI, so
            // that is where the height goes.
            wxNativeFontInfo info = *m_source.Font(which).GetNativeFontInfo();
            info.lf.lfHeight *= m_scale;
            info.lf.lfWidth *= m_scale;
            info.pointSize = std::abs(info.lf.lfHeight) * 72.0 / m_dc.GetPPI().y;
            font = wxFont(info);
        }
        return *font;
    }

    // Plot pixels [x0, x1) x [y0, y1).
    void Fill(int x0, int y0, int x1, int y1, Rgb colour) {
        FillDevice(x0 * m_scale, y0 * m_scale, x1 * m_scale, y1 * m_scale, colour);
    }

    // Device pixels [x0, x1) x [y0, y1), cut to the bitmap.
    void FillDevice(int x0, int y0, int x1, int y1, Rgb colour) {
        if (!m_rows) {
            // Not a DIB section: GDI fills it, a rectangle drawn without an
            // outline covering exactly these pixels.
            if (x1 <= x0 || y1 <= y0) return;
            m_dc.SetPen(*wxTRANSPARENT_PEN);
            m_dc.SetBrush(wxBrush(wxColour(colour.r, colour.g, colour.b)));
            m_dc.DrawRectangle(x0, y0, x1 - x0, y1 - y0);
            return;
        }
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_rows->width);
        y1 = std::min(y1, m_rows->height);
        if (x1 <= x0 || y1 <= y0) return;
        if (m_gdiPending) {
            ::GdiFlush();
            m_gdiPending = false;
        }
        const int bpp = m_rows->bytesPerPixel;
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p =
                m_rows->top + m_rows->stride * y + static_cast<std::ptrdiff_t>(x0) * bpp;
            for (int x = x0; x < x1; ++x, p += bpp) {
                p[0] = colour.b;
                p[1] = colour.g;
                p[2] = colour.r;
            }
        }
    }

    wxDC& m_dc;
    int m_scale;
    GridLayerSource& m_source;
    std::optional<DibRows> m_rows;
    bool m_gdiPending = true;  // whatever the DC drew before
    std::array<std::optional<wxFont>, 3> m_fonts;
};

}  // namespace

DeviceScale DeviceScaleOf(const wxDC& dc) {
    DeviceScale scale;
    scale.devicePixels = Whole(dc.GetContentScaleFactor());
    scale.dcUnits = scale.devicePixels;
    return scale;
}

int WindowUnitsPerPlotPixel(const wxWindow& window) {
    return Whole(window.GetDPIScaleFactor());
}

wxFont InPlotPixels(const wxFont& font, const wxWindow& window) {
    wxFont f(font);
    f.WXAdjustToPPI(window.GetDPI() / WindowUnitsPerPlotPixel(window));
    return f;
}

void DrawScaledGridLayer(wxDC& dc, int scale, GridLayerSource& source) {
    if (scale == 1) {
        source.DrawInPlotPixels(dc);
        return;
    }
    DeviceReplay replay(dc, scale, source);
    const PlotScene& scene = source.Compose(DeviceReplay::DeviceMeasure(replay));
    replay.Background(source.Background());
    replay.Replay(scene);
    ::GdiFlush();
}

}  // namespace Varnel
