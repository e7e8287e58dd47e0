// GTK 3 adjustments, through GTK's own headers: wxGTK already links GTK, and a
// call the compiler checks cannot go wrong the way a hand-typed signature can.
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/window.h>

#include "app/NativeLook.h"

namespace Varnel {

namespace {

// GTK's selectors carry a wide arrow button and generous padding; the strip
// holds ten of them. Check boxes and buttons inside the strip's groups (GTK
// frames) lose some padding too, so the whole strip fits a 1320-pixel window.
// Application priority so themes cannot undo it.
constexpr const char* kCompactCss =
    "combobox button.combo { padding-left: 2px; padding-right: 2px; min-width: 0; }\n"
    "combobox entry.combo { padding-left: 4px; padding-right: 0px; min-width: 0; }\n"
    "frame checkbutton check { margin-left: 0; margin-right: 3px; }\n"
    "frame button.text-button { padding-left: 4px; padding-right: 4px; }\n";

// Adwaita draws no focus on a slider; a ring in the theme's selection colour
// round the trough (the whole length the handle travels) shows it.
constexpr const char* kFocusCss =
    "scale:focus trough { box-shadow: 0 0 0 2px @theme_selected_bg_color; }\n";

void AddScreenCss(const char* css) {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    if (gtk_css_provider_load_from_data(provider, css, -1, nullptr)) {
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // The screen keeps its own reference for as long as it uses the provider.
    g_object_unref(provider);
}

}  // namespace

void ShowThemeBackgroundOnly(wxWindow* window) {
    // An erase event nobody handles falls through to the system background,
    // which this style draws straight away: the same pixels, without the DC.
    window->SetBackgroundStyle(wxBG_STYLE_SYSTEM);
}

bool StartToolkitWithoutOpenGL(const std::function<bool()>& start) {
    // GDK reads GDK_GL once, as the display opens: with "disable" it asks no
    // GLX questions, so libGL, the DRI driver and LLVM are never loaded. The
    // visuals it picks then are the screen's own, which is all wx draws on.
    constexpr const char* kName = "GDK_GL";
    if (std::getenv(kName) != nullptr) return start();
    setenv(kName, "disable", 1);
    const bool started = start();
    unsetenv(kName);
    return started;
}

void FitSelectorToChoices(wxComboBox* combo) {
    // At the widths that suit the native Windows control, GTK would show "4."
    // for "4.8V" and nothing at all for "10x".
    const wxSize natural = combo->GetBestSize();
    if (natural.x > combo->GetMinSize().x) combo->SetMinSize(wxSize(natural.x, -1));
}

void UseClassicScrollBars(wxWindow* scrolledWindow) {
    GtkWidget* widget = scrolledWindow->GetHandle();
    if (widget && GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
}

// wxGTK widens every button to the 85-pixel stock size unless told to fit.
void FitButtonToLabel(wxButton* button) {
    button->SetWindowStyleFlag(button->GetWindowStyleFlag() | wxBU_EXACTFIT);
    button->InvalidateBestSize();
}

// GTK's default font is a point larger than the Windows one the strip's sizes
// were drawn for; its labels, selectors and check boxes grow with it.
void UseCompactStrip(wxWindow* strip) {
    wxFont font = strip->GetFont();
    font.SetPointSize(font.GetPointSize() - 1);
    strip->SetFont(font);
}

void UseCompactSelectors() {
    static bool done = false;
    if (done) return;
    done = true;
    AddScreenCss(kCompactCss);
}

void ShowKeyboardFocus() {
    static bool done = false;
    if (done) return;
    done = true;
    AddScreenCss(kFocusCss);
}

void RequestUserPosition(wxWindow* topLevel, int x, int y) {
    GtkWidget* widget = topLevel ? topLevel->GetHandle() : nullptr;
    if (!widget || !GTK_IS_WINDOW(widget) || x < 0 || y < 0) return;
    // The one call of GTK 3 that marks a position as the user's (USPosition);
    // a program's own (PPosition) is what such window managers ignore.
    const std::string geometry = "+" + std::to_string(x) + "+" + std::to_string(y);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_parse_geometry(GTK_WINDOW(widget), geometry.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace Varnel
