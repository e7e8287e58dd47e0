// The View menu: measuring aids on the plot, each off until the user turns it
// on, and the small options file that remembers them. The same items appear
// in the plot's context menu.
#include <wx/choicdlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/Languages.h"
#include "app/MainFrame.h"
#include "app/Translations.h"
#include "display/WaveformPanel.h"
#include "settings/AtomicFile.h"
#include "settings/FsPath.h"

namespace Varnel {

namespace {

static_assert(ID_ViewSpanFirst + int(kSpectrumZoomSteps.size()) - 1 == ID_ViewSpanLast,
              "one span item per zoom step");
static_assert(ID_ViewTraceWidthLast - ID_ViewTraceWidthFirst + 1 == kMaxTraceWidth,
              "one width item per trace width");

wxString SpanLabel(int zoom) {
    return zoom == 1 ? _("Full Spectrum Span") : wxString::Format(_("Spectrum Span 1/%d"), zoom);
}

}  // namespace

void MainFrame::AppendViewItems(wxMenu& menu) const {
    menu.AppendCheckItem(ID_ViewMeasurements, _("Measurements") + "\tCtrl+M",
                         _("Show each channel's measurements on the plot"));
    menu.AppendCheckItem(ID_ViewCursors, _("Cursors") + "\tCtrl+K",
                         _("Two time and two voltage cursors: drag them, or move them with the "
                           "arrow keys (Tab picks the other pair)"));
    menu.AppendCheckItem(ID_ViewCursorsOnChannel2, _("Voltage Cursors on Channel 2"),
                         _("Read the voltage cursors in channel 2's volts"));
    menu.AppendCheckItem(ID_ViewSpectrumDb, _("Spectrum in dB") + "\tCtrl+D",
                         _("Draw the spectrum on a decibel scale"));
    // The time plot's zoom; its keys (+, -, Home) are the plot's own, so that
    // typing in a field is never taken for them.
    menu.AppendSeparator();
    menu.Append(ID_ZoomIn, _("Zoom In"),
                _("Show half as much of the frame, twice as wide (+ on the plot, or Ctrl+wheel)"));
    menu.Append(ID_ZoomOut, _("Zoom Out"), _("Show twice as much of the frame (- on the plot)"));
    menu.Append(ID_ZoomReset, _("Whole Frame"), _("Show the whole frame again (Home on the plot)"));
    menu.AppendSeparator();
    for (int i = 0; ID_ViewSpanFirst + i <= ID_ViewSpanLast; ++i) {
        menu.AppendRadioItem(ID_ViewSpanFirst + i, SpanLabel(kSpectrumZoomSteps[i]),
                             _("Spread the lower part of the spectrum over the width"));
    }
    // For a projector: thicker traces and larger labels read from the back of a room.
    menu.AppendSeparator();
    for (int width = 1; width <= kMaxTraceWidth; ++width) {
        menu.AppendRadioItem(
            ID_ViewTraceWidthFirst + width - 1,
            wxString::Format(wxPLURAL("Trace Width %d Pixel", "Trace Width %d Pixels", width),
                             width),
            _("Draw the traces and spectra this many pixels wide"));
    }
    menu.AppendCheckItem(ID_ViewLargeLabels, _("Large Labels"),
                         _("Draw the plot's labels and readouts larger"));
    // For colour-blind eyes, washed-out projectors and printed reports.
    menu.AppendSeparator();
    menu.AppendCheckItem(ID_ViewSafeColours, _("Colour-blind-safe colours"),
                         _("Orange and sky blue traces, each named at its left end"));
    menu.AppendCheckItem(ID_ViewLightPlot, _("Light plot"),
                         _("A white plot with a dark grid and dark traces, for printing"));
    menu.AppendSeparator();
    AppendMathSubmenu(menu);
    CheckViewItems(menu);
}

// The check marks of the View items in a menu (the menu bar's or the plot's).
template <class Menu>
void MainFrame::CheckViewItems(Menu& menu) const {
    menu.Check(ID_ViewMeasurements, m_viewOptions.measurements);
    menu.Check(ID_ViewCursors, m_viewOptions.cursors);
    menu.Check(ID_ViewCursorsOnChannel2, m_viewOptions.cursorChannel == 1);
    menu.Check(ID_ViewSpectrumDb, m_viewOptions.spectrumDb);
    for (int i = 0; ID_ViewSpanFirst + i <= ID_ViewSpanLast; ++i) {
        if (kSpectrumZoomSteps[i] == m_viewOptions.spectrumZoom)
            menu.Check(ID_ViewSpanFirst + i, true);
    }
    menu.Check(ID_ViewTraceWidthFirst + m_viewOptions.traceWidth - 1, true);
    menu.Check(ID_ViewLargeLabels, m_viewOptions.largeLabels);
    menu.Check(ID_ViewSafeColours, m_viewOptions.safeColours);
    menu.Check(ID_ViewLightPlot, m_viewOptions.lightPlot);
}

wxMenu* MainFrame::CreateViewMenu() {
    auto* menu = new wxMenu;
    AppendViewItems(*menu);
    Bind(wxEVT_MENU, &MainFrame::OnViewItem, this, ID_ViewTraceWidthFirst, ID_ViewLargeLabels);
    Bind(wxEVT_MENU, &MainFrame::OnViewItem, this, ID_ViewSafeColours, ID_ViewLightPlot);
    BindMathCommands();
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            if (!m_waveformPanel) return;
            if (event.GetId() == ID_ZoomReset) {
                m_waveformPanel->ZoomReset();
            } else {
                m_waveformPanel->ZoomBy(event.GetId() == ID_ZoomIn ? 1 : -1);
            }
        },
        ID_ZoomIn, ID_ZoomReset);
    // The window's language is the menu bar's only: the plot's menu is for the plot.
    menu->AppendSeparator();
    menu->Append(ID_Language, _("Language..."), _("Choose the language of the window"));
    Bind(wxEVT_MENU, &MainFrame::OnLanguage, this, ID_Language);
    return menu;
}

// The languages each in its own name; the choice is kept in language.cfg and
// takes effect at the next start, when every window is built in it.
void MainFrame::OnLanguage(wxCommandEvent&) {
    wxArrayString names;
    std::vector<std::string> codes;
    int current = 0;
    for (const Language& language : Languages()) {
        if (!language.listed) continue;
        if (language.code == CurrentLanguage()) current = static_cast<int>(codes.size());
        names.Add(wxString::FromUTF8(language.ownName));
        codes.emplace_back(language.code);
    }
    wxSingleChoiceDialog dialog(
        this, _("The window will be in the chosen language after a restart of Varnel."),
        _("Language"), names);
    dialog.SetSelection(current);
    if (dialog.ShowModal() != wxID_OK) return;
    const int chosen = dialog.GetSelection();
    if (chosen < 0 || chosen >= static_cast<int>(codes.size())) return;
    const std::string& code = codes[static_cast<std::size_t>(chosen)];
    if (!KeepLanguageChoice(GetSettingsFolder(), code)) {
        wxMessageBox(_("The choice could not be saved: the settings folder cannot be written."),
                     _("Language"), wxOK | wxICON_ERROR, this);
        return;
    }
    wxMessageBox(wxString::Format(_("Varnel will be in %s when it starts again."), names[chosen]),
                 _("Language"), wxOK | wxICON_INFORMATION, this);
}

void MainFrame::OnViewItem(wxCommandEvent& event) {
    const int id = event.GetId();
    switch (id) {
        case ID_ViewMeasurements:
            m_viewOptions.measurements = !m_viewOptions.measurements;
            break;
        case ID_ViewCursors:
            m_viewOptions.cursors = !m_viewOptions.cursors;
            break;
        case ID_ViewSpectrumDb:
            m_viewOptions.spectrumDb = !m_viewOptions.spectrumDb;
            break;
        case ID_ViewCursorsOnChannel2:
            m_viewOptions.cursorChannel = m_viewOptions.cursorChannel == 1 ? 0 : 1;
            break;
        case ID_ViewLargeLabels:
            m_viewOptions.largeLabels = !m_viewOptions.largeLabels;
            break;
        case ID_ViewSafeColours:
            m_viewOptions.safeColours = !m_viewOptions.safeColours;
            break;
        case ID_ViewLightPlot:
            m_viewOptions.lightPlot = !m_viewOptions.lightPlot;
            break;
        default:
            if (id >= ID_ViewSpanFirst && id <= ID_ViewSpanLast) {
                m_viewOptions.spectrumZoom = kSpectrumZoomSteps[id - ID_ViewSpanFirst];
            }
            if (id >= ID_ViewTraceWidthFirst && id <= ID_ViewTraceWidthLast) {
                m_viewOptions.traceWidth = id - ID_ViewTraceWidthFirst + 1;
            }
            break;
    }
    ApplyViewOptions();
    SaveViewOptions();
}

// Brings the menu bar's items and the plot in line with the options; the
// context menu reads them each time it opens.
void MainFrame::ApplyViewOptions() {
    if (wxMenuBar* bar = GetMenuBar()) CheckViewItems(*bar);
    ColourChannelLabels();
    if (!m_waveformPanel) return;
    PlotView view = m_waveformPanel->View();
    view.options = m_viewOptions;
    m_waveformPanel->SetView(view);
}

// The strip's channel names in the colours of their traces, darkened for the
// window's light background: the scope's own teal and ochre, or with the
// colour-blind-safe option Okabe-Ito's vermillion and blue.
void MainFrame::ColourChannelLabels() {
    const wxColour classic[2] = {wxColour(0, 140, 140), wxColour(180, 140, 0)};
    const wxColour safe[2] = {wxColour(0xD5, 0x5E, 0x00), wxColour(0x00, 0x72, 0xB2)};
    for (int c = 0; c < 2; ++c) {
        wxStaticText* label = m_channelLabels[static_cast<std::size_t>(c)];
        if (!label) continue;
        label->SetForegroundColour(m_viewOptions.safeColours ? safe[c] : classic[c]);
        label->Refresh();
    }
}

wxString MainFrame::ViewOptionsPath() const {
    return GetSettingsFolder() + PathSeparator() + kViewOptionsFileName;
}

// A missing or unreadable file leaves every aid off, as a first start does.
void MainFrame::LoadViewOptions() {
    if (const std::optional<std::string> text = ReadWholeFile(ToFsPath(ViewOptionsPath()))) {
        // The channel the cursors read is the session's, not the file's.
        const int cursorChannel = m_viewOptions.cursorChannel;
        m_viewOptions = ReadViewOptions(*text);
        m_viewOptions.cursorChannel = cursorChannel;
    }
    ApplyViewOptions();
}

// Written on every change, so the choice survives however the program ends;
// like config.cfg, a file that cannot be written fails silently.
void MainFrame::SaveViewOptions() {
    WriteFileAtomically(ToFsPath(ViewOptionsPath()), WriteViewOptions(m_viewOptions));
}

}  // namespace Varnel
