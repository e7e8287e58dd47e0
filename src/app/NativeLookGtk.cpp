// GTK 3 adjustments. The few GTK calls are looked up at run time, so building
// needs no GTK headers beyond what wxWidgets itself brings.
#include <dlfcn.h>

#include <cstring>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/window.h>

#include "app/NativeLook.h"

namespace Varnel {

namespace {

template <typename Fn>
Fn Lookup(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

// GTK's selectors carry a wide arrow button and generous padding; the strip
// holds ten of them. Check boxes and buttons inside the strip's groups (GTK
// frames) lose some padding too, so the whole strip fits a 1320-pixel window.
// Application priority (600) so themes cannot undo it.
constexpr const char* kCompactCss =
    "combobox button.combo { padding-left: 2px; padding-right: 2px; min-width: 0; }\n"
    "combobox entry.combo { padding-left: 4px; padding-right: 0px; min-width: 0; }\n"
    "frame checkbutton check { margin-left: 0; margin-right: 3px; }\n"
    "frame button.text-button { padding-left: 4px; padding-right: 4px; }\n";

}  // namespace

void FitSelectorToChoices(wxComboBox* combo) {
    // At the widths that suit the native Windows control, GTK would show "4."
    // for "4.8V" and nothing at all for "10x".
    const wxSize natural = combo->GetBestSize();
    if (natural.x > combo->GetMinSize().x) combo->SetMinSize(wxSize(natural.x, -1));
}

void UseClassicScrollBars(wxWindow* scrolledWindow) {
    using SetOverlayScrolling = void (*)(void*, int);
    const auto set = Lookup<SetOverlayScrolling>("gtk_scrolled_window_set_overlay_scrolling");
    if (set && scrolledWindow->GetHandle()) set(scrolledWindow->GetHandle(), 0);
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
    using NewProvider = void* (*)();
    using LoadFromData = int (*)(void*, const char*, long, void**);
    using DefaultScreen = void* (*)();
    using AddProvider = void (*)(void*, void*, unsigned);
    const auto newProvider = Lookup<NewProvider>("gtk_css_provider_new");
    const auto load = Lookup<LoadFromData>("gtk_css_provider_load_from_data");
    const auto screen = Lookup<DefaultScreen>("gdk_screen_get_default");
    const auto add = Lookup<AddProvider>("gtk_style_context_add_provider_for_screen");
    if (!newProvider || !load || !screen || !add || !screen()) return;
    void* provider = newProvider();
    if (load(provider, kCompactCss, static_cast<long>(std::strlen(kCompactCss)), nullptr))
        add(screen(), provider, 600);
}

}  // namespace Varnel
