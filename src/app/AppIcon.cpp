#include "app/AppIcon.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "app/LogoResource.h"

namespace Varnel {

wxIconBundle LoadAppIcons() {
    wxIconBundle icons;
    // An unreadable size is skipped without a word, like a bad logo.
    wxLogNull quiet;
    for (const PngBytes& png : FindAppIconPngs()) {
        wxMemoryInputStream stream(png.data, png.size);
        wxImage image;
        if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}

}  // namespace Varnel
