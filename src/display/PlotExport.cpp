// The plot as a picture for the clipboard and for files: drawn by the same
// code as the screen, optionally captioned, encoded as PNG. Where the picture
// goes, and what the user is told, is the window's business.
#include "display/PlotExport.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "display/WaveformPanel.h"

namespace Varnel {

wxBitmap PlotPicture(WaveformPanel& panel) {
    const wxSize size = panel.PlotSize();
    if (size.x < 1 || size.y < 1) return wxBitmap();
    wxBitmap picture(size, 24);
    wxMemoryDC dc(picture);
    panel.Draw(dc, size);
    dc.SelectObject(wxNullBitmap);
    return picture;
}

wxBitmap CaptionedPicture(const wxBitmap& plot, const std::vector<std::string>& lines,
                          const wxFont& font) {
    if (!plot.IsOk()) return plot;
    wxMemoryDC dc;
    dc.SetFont(font);
    const int lineHeight = dc.GetCharHeight() + 2;
    const int margin = 6;
    int width = plot.GetWidth();
    for (const std::string& line : lines) {
        width = std::max(width, dc.GetTextExtent(wxString::FromUTF8(line)).x + 2 * margin);
    }
    wxBitmap picture(width, plot.GetHeight() + 2 * margin + lineHeight * int(lines.size()), 24);
    dc.SelectObject(picture);
    dc.SetFont(font);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.DrawBitmap(plot, 0, 0);
    dc.SetTextForeground(*wxBLACK);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        dc.DrawText(wxString::FromUTF8(lines[i]), margin,
                    plot.GetHeight() + margin + lineHeight * int(i));
    }
    dc.SelectObject(wxNullBitmap);
    return picture;
}

std::optional<std::string> PngBytes(const wxImage& picture) {
    wxMemoryOutputStream png;
    if (!picture.IsOk() || !picture.SaveFile(png, wxBITMAP_TYPE_PNG)) {
        return std::nullopt;
    }
    std::string bytes(png.GetLength(), '\0');
    png.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace Varnel
