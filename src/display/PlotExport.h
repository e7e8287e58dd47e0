#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>

class wxFont;
class wxImage;

namespace Varnel {

class WaveformPanel;

// The plot as the panel draws it now, at the panel's size; not Ok while the
// panel has no size.
wxBitmap PlotPicture(WaveformPanel& panel);

// `plot` with `lines` under it, dark text on white in `font`: it prints, and
// reads on any page. As wide as the widest line, so a narrow plot does not cut
// the caption.
wxBitmap CaptionedPicture(const wxBitmap& plot, const std::vector<std::string>& lines,
                          const wxFont& font);

// The bytes of a PNG file of `picture`; nothing when it cannot be encoded.
// Touches no window or bitmap, so a thread other than the window's may run it
// on an image of its own.
std::optional<std::string> PngBytes(const wxImage& picture);

}  // namespace Varnel
