#include <wx/scrolwin.h>
#include <wx/wx.h>

#include "app/Branding.h"
#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/Languages.h"
#include "app/MainFrame.h"
#include "app/NativeLook.h"
#include "app/Translations.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"

namespace Varnel {

namespace {

wxComboBox* MakeSelector(wxWindow* parent, int id, int width, const wxArrayString& choices,
                         const wxString& initial) {
    auto* combo = new wxComboBox(parent, id, initial, wxDefaultPosition,
                                 parent->FromDIP(wxSize(width, -1)), choices, wxCB_READONLY);
    FitSelectorToChoices(combo);
    return combo;
}

// Entries given as wxTRANSLATE'd English: each shown in the window's language.
wxArrayString Choices(std::initializer_list<const char*> texts) {
    wxArrayString out;
    for (const char* t : texts) out.Add(wxGetTranslation(t));
    return out;
}

// Entries that are numbers with units: the same in every language but for
// the decimal mark.
wxArrayString NumberChoices(const std::vector<std::string>& names) {
    wxArrayString out;
    for (const std::string& name : names) out.Add(OnScreen(name));
    return out;
}

}  // namespace

// Builds the menus, the plot area and the control strip. Nothing here raises
// an event, so no handler runs and nothing reaches the board while it works.
void MainFrame::CreateControls() {
    UseCompactSelectors();
    // Menus.
    auto* fileMenu = new wxMenu;
    fileMenu->Append(ID_SavePreset, _("Save Preset...") + "\tCtrl+S",
                     _("Save current settings as a preset"));
    m_loadPresetMenu = new wxMenu;
    fileMenu->AppendSubMenu(m_loadPresetMenu, _("Load Preset"), _("Load a saved preset"));
    RebuildPresetMenu();
    fileMenu->Append(ID_DeletePreset, _("Delete Preset..."), _("Delete a saved preset"));
    fileMenu->AppendSeparator();
    AppendCaptureItems(*fileMenu, true);
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_RemoteControl, _("Remote Control..."),
                     _("Let scripts on this computer drive the window over SCPI"));
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_Close, _("Close") + "\tCtrl+Q", _("Close the application"));

    auto* helpMenu = new wxMenu;
    helpMenu->Append(ID_About, _("About Varnel..."), _("About this application"));
    helpMenu->AppendSeparator();
    helpMenu->Append(ID_Website, wxString::Format(_("Visit %s"), Branding::kMakerUrlShort),
                     wxString::Format(_("Open the web site of %s"), Branding::kMaker));
    helpMenu->AppendSeparator();
    helpMenu->Append(ID_UserGuide, _("User Guide") + "\tF1", _("Open the user's guide"));

    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, _("File"));
    menuBar->Append(CreateViewMenu(), _("View"));
    menuBar->Append(CreateToolsMenu(), _("Tools"));
    menuBar->Append(helpMenu, _("Help"));
    SetMenuBar(menuBar);
    BindCaptureCommands();

    // Plot area: level slider on the left, panel above the position slider.
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    auto* plotRow = new wxBoxSizer(wxHORIZONTAL);
    m_syncLevelSlider = new wxSlider(this, ID_SyncLevel, 50, -2000, 2000, wxDefaultPosition,
                                     wxDefaultSize, wxSL_VERTICAL | wxSL_INVERSE);
    plotRow->Add(m_syncLevelSlider, 0, wxEXPAND | wxRIGHT, 2);
    auto* plotColumn = new wxBoxSizer(wxVERTICAL);
    m_waveformPanel = new WaveformPanel(this, wxID_ANY);
    plotColumn->Add(m_waveformPanel, 1, wxEXPAND, 0);
    LoadViewOptions();
    LoadReferences();
    m_syncPosSlider = new wxSlider(this, ID_SyncPos, 50, 0, 4000, wxDefaultPosition, wxDefaultSize,
                                   wxSL_HORIZONTAL);
    plotColumn->Add(m_syncPosSlider, 0, wxEXPAND | wxTOP, 2);
    plotRow->Add(plotColumn, 1, wxEXPAND, 0);
    mainSizer->Add(plotRow, 1, wxEXPAND | wxALL, 5);

    // Control strip: fixed height, scrolls sideways only.
    auto* strip = new wxScrolled<wxPanel>(this, wxID_ANY, wxDefaultPosition,
                                          FromDIP(wxSize(-1, 125)), wxHSCROLL);
    strip->SetScrollRate(10, 0);
    UseClassicScrollBars(strip);
    UseCompactStrip(strip);
    auto* stripSizer = new wxBoxSizer(wxHORIZONTAL);

    // Channels.
    auto* channels = new wxStaticBoxSizer(wxVERTICAL, strip, _("Channels"));
    wxStaticBox* channelsBox = channels->GetStaticBox();
    const wxArrayString scales = NumberChoices(ScaleNames());
    const wxArrayString probes = NumberChoices({"10x", "1x"});
    struct ChannelRow {
        wxString label;
        int scaleId, probeId, showId, fftId;
        wxComboBox** scale;
        wxComboBox** probe;
        wxCheckBox** show;
        wxCheckBox** fft;
    };
    const ChannelRow rows[] = {
        {_("Ch1:"), ID_Scale1, ID_Probe1, ID_Scope1, ID_FFT1, &m_scale1Combo, &m_probe1Combo,
         &m_scope1Check, &m_fft1Check},
        {_("Ch2:"), ID_Scale2, ID_Probe2, ID_Scope2, ID_FFT2, &m_scale2Combo, &m_probe2Combo,
         &m_scope2Check, &m_fft2Check},
    };
    for (const ChannelRow& r : rows) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* label = new wxStaticText(channelsBox, wxID_ANY, r.label);
        m_channelLabels[&r == rows ? 0 : 1] = label;
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        *r.scale = MakeSelector(channelsBox, r.scaleId, 65, scales, scales[0]);
        row->Add(*r.scale, 0, wxRIGHT, 3);
        *r.probe = MakeSelector(channelsBox, r.probeId, 50, probes, probes[0]);
        row->Add(*r.probe, 0, wxRIGHT, 8);
        *r.show = new wxCheckBox(channelsBox, r.showId, _("Show"));
        (*r.show)->SetValue(true);
        row->Add(*r.show, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        *r.fft = new wxCheckBox(channelsBox, r.fftId, _("FFT"));
        row->Add(*r.fft, 0, wxALIGN_CENTER_VERTICAL, 0);
        channels->Add(row, 0, wxEXPAND | wxALL, 3);
    }
    stripSizer->Add(channels, 0, wxEXPAND | wxALL, 3);
    ColourChannelLabels();

    // Sync.
    auto* sync = new wxStaticBoxSizer(wxVERTICAL, strip, _("Sync"));
    wxStaticBox* syncBox = sync->GetStaticBox();
    auto* syncRow = new wxBoxSizer(wxHORIZONTAL);
    syncRow->Add(new wxStaticText(syncBox, wxID_ANY, _("Src:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_syncSourceCombo = MakeSelector(syncBox, ID_SyncSource, 50,
                                     Choices({wxTRANSLATE("Ch1"), wxTRANSLATE("Ch2")}), _("Ch1"));
    syncRow->Add(m_syncSourceCombo, 0, wxRIGHT, 5);
    syncRow->Add(new wxStaticText(syncBox, wxID_ANY, _("Pol:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_syncPolarityCombo =
        MakeSelector(syncBox, ID_SyncPolarity, 50,
                     Choices({wxTRANSLATE("Rise"), wxTRANSLATE("Fall")}), _("Rise"));
    syncRow->Add(m_syncPolarityCombo, 0, 0, 0);
    sync->Add(syncRow, 0, wxEXPAND | wxALL, 3);
    stripSizer->Add(sync, 0, wxEXPAND | wxALL, 3);

    // Time.
    auto* time = new wxStaticBoxSizer(wxVERTICAL, strip, _("Time"));
    wxStaticBox* timeBox = time->GetStaticBox();
    auto* timeRow = new wxBoxSizer(wxHORIZONTAL);
    timeRow->Add(new wxStaticText(timeBox, wxID_ANY, _("Sweep:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    const wxArrayString sweeps = NumberChoices(SweepNames());
    m_sweepCombo = MakeSelector(timeBox, ID_Sweep, 80, sweeps, sweeps[3]);
    timeRow->Add(m_sweepCombo, 0, 0, 0);
    time->Add(timeRow, 0, wxEXPAND | wxALL, 3);
    m_holdCheck = new wxCheckBox(timeBox, ID_Hold, _("Hold"));
    time->Add(m_holdCheck, 0, wxALL, 3);
    stripSizer->Add(time, 0, wxEXPAND | wxALL, 3);

    // Signal generators.
    auto* sigGen = new wxStaticBoxSizer(wxVERTICAL, strip, _("Signal Gen"));
    wxStaticBox* sigGenBox = sigGen->GetStaticBox();
    const wxArrayString waves =
        Choices({wxTRANSLATE("Off"), wxTRANSLATE("Sine"), wxTRANSLATE("Cosine"),
                 wxTRANSLATE("Saw Rise"), wxTRANSLATE("Saw Fall"), wxTRANSLATE("Triangle"),
                 wxTRANSLATE("Square"), wxTRANSLATE("Sq 10%"), wxTRANSLATE("Sq 90%"),
                 wxTRANSLATE("DC"), wxTRANSLATE("X"), wxTRANSLATE("Y")});
    struct GenRow {
        const char* label;
        int waveId, freqId, amplId, setId;
        wxComboBox** wave;
        wxTextCtrl** freq;
        wxSlider** ampl;
        wxStaticText** amplLabel;
        wxButton** set;
    };
    const GenRow gens[] = {
        {"1:", ID_SigGen1Wave, ID_SigGen1Freq, ID_SigGen1Ampl, ID_SigGen1Set, &m_sigGen1WaveCombo,
         &m_sigGen1FreqText, &m_sigGen1AmplSlider, &m_sigGen1AmplLabel, &m_sigGen1SetButton},
        {"2:", ID_SigGen2Wave, ID_SigGen2Freq, ID_SigGen2Ampl, ID_SigGen2Set, &m_sigGen2WaveCombo,
         &m_sigGen2FreqText, &m_sigGen2AmplSlider, &m_sigGen2AmplLabel, &m_sigGen2SetButton},
    };
    for (const GenRow& g : gens) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(sigGenBox, wxID_ANY, g.label), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
        *g.wave = MakeSelector(sigGenBox, g.waveId, 75, waves, waves[0]);
        row->Add(*g.wave, 0, wxRIGHT, 3);
        *g.freq = new wxTextCtrl(sigGenBox, g.freqId, "1000", wxDefaultPosition,
                                 FromDIP(wxSize(50, -1)), 0);
        row->Add(*g.freq, 0, wxRIGHT, 1);
        row->Add(new wxStaticText(sigGenBox, wxID_ANY, "Hz"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 3);
        *g.ampl = new wxSlider(sigGenBox, g.amplId, 50, 0, 150, wxDefaultPosition,
                               FromDIP(wxSize(80, -1)), wxSL_HORIZONTAL);
        row->Add(*g.ampl, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
        *g.amplLabel = new wxStaticText(sigGenBox, wxID_ANY, OnScreen("0.50V"));
        row->Add(*g.amplLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
        *g.set =
            new wxButton(sigGenBox, g.setId, _("Set"), wxDefaultPosition, FromDIP(wxSize(35, -1)));
        // Wider only where the language's word needs it.
        const int setWidth = (*g.set)->GetTextExtent((*g.set)->GetLabel()).x + FromDIP(14);
        if (setWidth > (*g.set)->GetMinSize().x) (*g.set)->SetMinSize(wxSize(setWidth, -1));
        row->Add(*g.set, 0, 0, 0);
        sigGen->Add(row, 0, wxEXPAND | wxALL, 2);
    }
    stripSizer->Add(sigGen, 0, wxEXPAND | wxALL, 3);

    // Connection.
    auto* connection = new wxStaticBoxSizer(wxVERTICAL, strip, _("Connection"));
    wxStaticBox* connectionBox = connection->GetStaticBox();
    m_portList = new wxListBox(connectionBox, ID_PortList, wxDefaultPosition,
                               FromDIP(wxSize(80, 50)), 0, nullptr, wxLB_SINGLE);
    connection->Add(m_portList, 1, wxEXPAND | wxALL, 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_refreshButton = new wxButton(connectionBox, ID_Refresh, _("Refresh"));
    FitButtonToLabel(m_refreshButton);
    buttons->Add(m_refreshButton, 1, wxRIGHT, 2);
    m_defaultsButton = new wxButton(connectionBox, ID_Defaults, _("Defaults"));
    FitButtonToLabel(m_defaultsButton);
    buttons->Add(m_defaultsButton, 1, 0, 0);
    connection->Add(buttons, 0, wxEXPAND | wxALL, 2);
    stripSizer->Add(connection, 0, wxEXPAND | wxALL, 3);

    // Log.
    auto* log = new wxStaticBoxSizer(wxVERTICAL, strip, _("Log"));
    wxStaticBox* logBox = log->GetStaticBox();
    auto* logRow = new wxBoxSizer(wxHORIZONTAL);
    m_logTxCheck = new wxCheckBox(logBox, ID_LogTX, _("Log TX"));
    m_logTxCheck->SetToolTip(_("Log serial transmit data"));
    logRow->Add(m_logTxCheck, 0, wxALIGN_CENTER_VERTICAL, 0);
    log->Add(logRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    // The pane takes what the groups leave. In a language whose labels are
    // longer than the English ones it gives way to them, down to under half its
    // English width, so the whole strip still fits the default window.
    const int logWidth = CurrentLanguage() == kEnglish ? 200 : 90;
    m_logText =
        new wxTextCtrl(logBox, wxID_ANY, wxEmptyString, wxDefaultPosition,
                       FromDIP(wxSize(logWidth, -1)), wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    m_logText->SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                              false, wxEmptyString));
    log->Add(m_logText, 1, wxEXPAND | wxALL, 2);
    stripSizer->Add(log, 1, wxEXPAND | wxALL, 3);

    strip->SetSizer(stripSizer, true);
    mainSizer->Add(strip, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(mainSizer, true);
    // Controls, plot and the state commands are built from start out equal,
    // before any settings file or handler has run.
    ShowPanel(PanelState::StartUp());

    MakeControlsAccessible();
    BindKeyCommands();
}

}  // namespace Varnel
