#include "app/AboutDialog.h"

#include <algorithm>
#include <cstddef>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/Branding.h"
#include "app/LogoResource.h"

namespace Varnel {

namespace {

constexpr bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Branding.h is the core's and holds no marks for the message extractor.
constexpr const char* kRights =
    wxTRANSLATE("All rights reserved.\nA teaching kit, not a calibrated tool.");
static_assert(SameText(kRights, Branding::kRights), "the About box shows Branding's text");

// The logo squeezed to 100 x 100, or an invalid image when there is no logo
// or its bytes are not a PNG. A bad logo is left out without a word.
wxImage LoadLogo() {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!FindLogoPng(&data, &size) || data == nullptr || size == 0) return wxImage();
    wxLogNull quiet;
    wxMemoryInputStream stream(data, size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG, -1) || !image.IsOk()) return wxImage();
    return image.Scale(100, 100, wxIMAGE_QUALITY_HIGH);
}

wxStaticText* AddText(wxDialog* dialog, wxSizer* column, const wxString& text, int flags,
                      int border) {
    auto* label =
        new wxStaticText(dialog, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    column->Add(label, 0, flags, border);
    return label;
}

}  // namespace

void ShowAboutDialog(wxWindow* parent) {
    wxDialog dialog(parent, wxID_ANY, _("About Varnel"), wxDefaultPosition,
                    wxWindow::FromDIP(wxSize(420, 280), parent), wxDEFAULT_DIALOG_STYLE, "dialog");
    dialog.SetBackgroundColour(*wxWHITE);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxImage logo = LoadLogo();
    if (logo.IsOk()) {
        auto* bitmap = new wxStaticBitmap(&dialog, wxID_ANY, wxBitmap(logo), wxDefaultPosition,
                                          wxDefaultSize, 0, "staticBitmap");
        row->Add(bitmap, 0, wxALL | wxALIGN_CENTER_VERTICAL, 15);
    }

    auto* column = new wxBoxSizer(wxVERTICAL);
    AddText(&dialog, column, Branding::kProduct, wxTOP | wxBOTTOM, 5)
        ->SetFont(wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                         wxEmptyString, wxFONTENCODING_DEFAULT));
    AddText(&dialog, column, wxString::Format(_("Version %s"), VARNEL_VERSION), wxBOTTOM, 10);
    AddText(&dialog, column, Branding::kModel, wxBOTTOM, 15)
        ->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, false,
                         wxEmptyString, wxFONTENCODING_DEFAULT));
    AddText(&dialog, column, Branding::kCopyright, wxBOTTOM, 3);
    auto* link =
        new wxHyperlinkCtrl(&dialog, wxID_ANY, Branding::kMakerUrlShort, Branding::kMakerUrl,
                            wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
    column->Add(link, 0, wxBOTTOM, 15);
    AddText(&dialog, column, wxGetTranslation(kRights), wxBOTTOM, 10);
    row->Add(column, 1, wxALL | wxALIGN_CENTER_VERTICAL, 15);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND, 0);
    auto* ok = new wxButton(&dialog, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    outer->Add(ok, 0, wxALIGN_CENTER | wxBOTTOM, 15);
    // Enter closes the dialog: OK is the default button and holds the focus,
    // which would otherwise go to the link, the first control that takes it,
    // and Enter would open the browser.
    ok->SetDefault();
    ok->SetFocus();

    // 420 x 280, or larger where the texts need it: with the desktop's own
    // fonts the last lines would otherwise be cut off at the bottom.
    dialog.SetSizer(outer);
    // The client area the texts need is the floor: a window size alone is
    // not, since under a window manager GTK takes the frame's decorations out
    // of it by an estimate, and the last line was cut in half under openbox.
    dialog.SetMinClientSize(outer->GetMinSize());
    const wxSize needed = dialog.GetSizer()->ComputeFittingWindowSize(&dialog);
    const wxSize least = dialog.FromDIP(wxSize(420, 280));
    dialog.SetSize(wxSize(std::max(least.x, needed.x), std::max(least.y, needed.y)));
    // Once on screen the texts are measured again: GTK can give a label its
    // final style (and so its height) only when the window is mapped, and a
    // size taken before that cut the last line in half under openbox.
    dialog.CallAfter([&dialog, outer] {
        for (wxWindow* child : dialog.GetChildren()) {
            child->SetMinSize(wxDefaultSize);
            child->InvalidateBestSize();
        }
        dialog.SetMinClientSize(outer->GetMinSize());
        const wxSize client = dialog.GetClientSize();
        const wxSize want = outer->GetMinSize();
        if (want.x > client.x || want.y > client.y)
            dialog.SetClientSize(wxSize(std::max(want.x, client.x), std::max(want.y, client.y)));
        dialog.Layout();
    });
    dialog.ShowModal();
}

}  // namespace Varnel
