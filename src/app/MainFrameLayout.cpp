#include <wx/scrolwin.h>
#include <wx/wx.h>

#include "app/Branding.h"
#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/Languages.h"
#include "app/MainFrame.h"
#include "app/NativeLook.h"
#include "app/StripFlow.h"
#include "app/Translations.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"
#include "protocol/GeneratorRow.h"

namespace Varnel {

namespace {

// The width is in DPI-independent pixels and FromDIP scales it for the parent's display. The combo
// is read-only, so the user can only pick from the list, and `initial` has to match one of
// `choices` exactly to show up as the selection.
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
    menuBar->Append(CreateScopeMenu(), _("Scope"));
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
    // An opened recording's frames, under the plot, named so it is not taken
    // for the sync position's slider below it; hidden for anything else.
    auto* frameRow = new wxBoxSizer(wxHORIZONTAL);
    m_frameSliderLabel = new wxStaticText(this, wxID_ANY, _("Recording frame"));
    frameRow->Add(m_frameSliderLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_frameSlider = new wxSlider(this, ID_FrameSlider, 0, 0, 1, wxDefaultPosition, wxDefaultSize,
                                 wxSL_HORIZONTAL);
    m_frameSlider->SetToolTip(_("The frame of the opened recording shown on the plot"));
    frameRow->Add(m_frameSlider, 1, wxEXPAND, 0);
    m_frameSliderLabel->Hide();
    m_frameSlider->Hide();
    Bind(wxEVT_SLIDER, &MainFrame::OnFrameSlider, this, ID_FrameSlider);
    plotColumn->Add(frameRow, 0, wxEXPAND | wxTOP, 2);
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
    m_strip = strip;
    strip->SetScrollRate(10, 0);
    UseClassicScrollBars(strip);
    UseCompactStrip(strip);
    // The groups go into one row, or two on a narrower window (FlowControlStrip).
    auto* stripSizer = new wxBoxSizer(wxVERTICAL);
    m_stripRows[0] = new wxBoxSizer(wxHORIZONTAL);
    m_stripRows[1] = new wxBoxSizer(wxHORIZONTAL);
    stripSizer->Add(m_stripRows[0], 1, wxEXPAND, 0);
    stripSizer->Add(m_stripRows[1], 0, wxEXPAND, 0);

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
    m_stripGroups.push_back(channels);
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
    m_stripGroups.push_back(sync);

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
    m_stripGroups.push_back(time);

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
        // 150 steps want a slider a hand can set: 120 px at least.
        *g.ampl = new wxSlider(sigGenBox, g.amplId, 50, 0, 150, wxDefaultPosition,
                               FromDIP(wxSize(120, -1)), wxSL_HORIZONTAL);
        row->Add(*g.ampl, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
        const std::size_t index = g.amplId == ID_SigGen1Ampl ? 0 : 1;
        m_sigGenAmplText[index] =
            new wxTextCtrl(sigGenBox, index == 0 ? ID_SigGen1AmplText : ID_SigGen2AmplText, "0.50",
                           wxDefaultPosition, FromDIP(wxSize(50, -1)), 0);
        row->Add(m_sigGenAmplText[index], 0, wxRIGHT, 1);
        *g.amplLabel = new wxStaticText(sigGenBox, wxID_ANY, "V");
        row->Add(*g.amplLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
        *g.set =
            new wxButton(sigGenBox, g.setId, _("Set"), wxDefaultPosition, FromDIP(wxSize(35, -1)));
        // Wider only where the language's word needs it.
        const int setWidth = (*g.set)->GetTextExtent((*g.set)->GetLabel()).x + FromDIP(14);
        if (setWidth > (*g.set)->GetMinSize().x) (*g.set)->SetMinSize(wxSize(setWidth, -1));
        row->Add(*g.set, 0, 0, 0);
        sigGen->Add(row, 0, wxEXPAND | wxALL, 2);
    }
    // The note never widens the group (which would change the strip's flow
    // as it changes): it takes the rows' width and shortens its text to fit.
    m_sigGenNote = new wxStaticText(sigGenBox, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_sigGenNote->SetMinSize(wxSize(1, -1));
    sigGen->Add(m_sigGenNote, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    SetGeneratorNote(0, kGeneratorNotKnown);
    SetGeneratorNote(1, kGeneratorNotKnown);
    m_stripGroups.push_back(sigGen);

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
    m_stripGroups.push_back(connection);

    // Log.
    auto* log = new wxStaticBoxSizer(wxVERTICAL, strip, _("Log"));
    wxStaticBox* logBox = log->GetStaticBox();
    auto* logRow = new wxBoxSizer(wxHORIZONTAL);
    m_logTxCheck = new wxCheckBox(logBox, ID_LogTX, _("Log TX"));
    m_logTxCheck->SetToolTip(_("Log serial transmit data"));
    logRow->Add(m_logTxCheck, 0, wxALIGN_CENTER_VERTICAL, 0);
    log->Add(logRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    m_logText =
        new wxTextCtrl(logBox, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(200, -1)),
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    m_logText->SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                              false, wxEmptyString));
    // Its least width is fixed, and narrower than it is made: otherwise a text
    // control's least width follows the widest it was ever given, and a window
    // made narrower again would scroll; and the generators' typed amplitudes
    // and wider sliders take the 70 px that the one row of 1320 px needs.
    m_logText->SetMinSize(FromDIP(wxSize(130, -1)));
    log->Add(m_logText, 1, wxEXPAND | wxALL, 2);
    m_stripGroups.push_back(log);
    PutStripGroups(static_cast<int>(m_stripGroups.size()));

    strip->SetSizer(stripSizer, true);
    mainSizer->Add(strip, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FlowControlStrip();
        event.Skip();
    });
    SetSizer(mainSizer, true);
    // Controls, plot and the state commands are built from start out equal,
    // before any settings file or handler has run.
    ShowPanel(PanelState::StartUp());

    MakeControlsAccessible();
    BindKeyCommands();
    BindScopeCommands();
}

// The first `firstRow` groups in the first row, the rest in the second; the
// "Log" group, last, takes the width its row leaves.
void MainFrame::PutStripGroups(int firstRow) {
    for (wxSizer* row : m_stripRows) {
        while (!row->IsEmpty()) row->Detach(0);
    }
    const int n = static_cast<int>(m_stripGroups.size());
    for (int i = 0; i < n; ++i) {
        m_stripRows[i < firstRow ? 0 : 1]->Add(m_stripGroups[i], i == n - 1 ? 1 : 0,
                                               wxEXPAND | wxALL, 3);
    }
    m_stripFirstRow = firstRow;
    const int rows = firstRow < n ? 2 : 1;
    m_strip->SetMinSize(wxSize(-1, rows * FromDIP(125)));
}

// Below the width the strip needs in one row it flows into two, the plot
// giving up the height, so every group stays in view on a small laptop.
void MainFrame::FlowControlStrip() {
    // A window not laid out yet has no width to flow into.
    if (!m_strip || m_stripGroups.empty() || GetClientSize().x <= 0) return;
    // Under GTK a box's best size, which its group's least width takes, follows
    // the widest the box was ever given: the log group's is its pane's 130 px
    // and its frame, so a window made narrower again does not scroll.
    auto* logGroup = static_cast<wxStaticBoxSizer*>(m_stripGroups.back());
    logGroup->GetStaticBox()->CacheBestSize(
        wxSize(FromDIP(140), logGroup->GetStaticBox()->GetBestSize().y));
    std::vector<int> widths;
    for (wxSizer* group : m_stripGroups) widths.push_back(group->CalcMin().x + 6);
    const int available = GetClientSize().x - 10;

    // Where not even two rows fit, one row scrolls sideways.
    const int firstRow = GroupsInFirstRow(widths, available);
    if (firstRow != m_stripFirstRow) {
        PutStripGroups(firstRow);
        if (GetSizer()) GetSizer()->Layout();
    }
    m_strip->FitInside();
}

}  // namespace Varnel
