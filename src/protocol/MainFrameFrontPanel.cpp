// The front panel: what each control does to the panel value, the plot and
// the board, and the command sequence that brings a freshly opened board in
// line with it. `m_panel` is the panel: a handler learns the user's input
// from the control that moved, writes it into the value, and everything else
// (the board set-up, the plot, captures, the settings file) reads the value,
// never a control. Selectors are read by index; an index of -1 (no selection)
// changes nothing and sends nothing, so the board never gets a command for a
// value no control shows.
#include <algorithm>
#include <optional>
#include <string>

#include <wx/wx.h>

#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "app/Translations.h"
#include "display/PanelView.h"
#include "display/WaveformPanel.h"
#include "protocol/BoardSetup.h"
#include "protocol/Commands.h"
#include "protocol/GeneratorRow.h"
#include "serial/SerialPort.h"
#include "settings/SettingsFile.h"
#include "text/Translate.h"

namespace Varnel {

void MainFrame::InitializeHardware() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    Log(_("Initializing hardware...") + "\n");
    SendWholePanel();
    Log(_("Hardware initialized") + "\n");
}

// Every setter used here raises no event, so no handler runs: the caller
// decides what the board gets.
void MainFrame::ShowPanel(const PanelState& panel) {
    m_panel = panel;
    wxComboBox* scales[2] = {m_scale1Combo, m_scale2Combo};
    wxComboBox* probes[2] = {m_probe1Combo, m_probe2Combo};
    wxCheckBox* ffts[2] = {m_fft1Check, m_fft2Check};
    wxCheckBox* scopes[2] = {m_scope1Check, m_scope2Check};
    wxComboBox* waves[2] = {m_sigGen1WaveCombo, m_sigGen2WaveCombo};
    wxTextCtrl* freqs[2] = {m_sigGen1FreqText, m_sigGen2FreqText};
    wxSlider* ampls[2] = {m_sigGen1AmplSlider, m_sigGen2AmplSlider};
    wxStaticText* amplLabels[2] = {m_sigGen1AmplLabel, m_sigGen2AmplLabel};
    for (int i = 0; i < 2; ++i) {
        scales[i]->SetSelection(panel.scale[i]);
        probes[i]->SetSelection(panel.probe[i]);
        ffts[i]->SetValue(panel.fft[i]);
        scopes[i]->SetValue(panel.scope[i]);
        waves[i]->SetSelection(panel.genWave[i]);
        freqs[i]->ChangeValue(FromNarrow(panel.genFreq[i]));
        ampls[i]->SetValue(panel.genAmpl[i]);
        m_sigGenAmplText[i]->ChangeValue(FormatAmplitudeField(panel.genVolts[i]));
        (void)amplLabels[i];
    }
    m_sweepCombo->SetSelection(panel.sweep);
    m_syncSourceCombo->SetSelection(panel.syncSource);
    m_syncPolarityCombo->SetSelection(panel.syncPolarity);
    m_syncPosSlider->SetValue(panel.syncPosition);
    m_syncLevelSlider->SetValue(panel.syncLevel);
    m_holdCheck->SetValue(panel.hold);
    ShowPlotView();
}

void MainFrame::ShowPlotView() {
    m_waveformPanel->SetView(PlotViewOf(m_panel, m_waveformPanel->View()));
    ShowScopeState();  // the level line follows the level
}

// Scales, sweep and sync as the panel holds them, then a fresh request: a
// board that kept other settings (a reset, another program, a panel loaded as
// a whole) would otherwise draw a trace the labels do not describe.
void MainFrame::SendWholePanel() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    for (const std::string& command : InitializationCommands(BoardSetupOf(m_panel))) {
        SendCommand(command);
    }
    RequestFrame();
}

// After the panel was set as a whole (Defaults, a preset, a settings file):
// the frame on screen goes when it was taken under other settings, since its
// labels would now misread it, and the board follows the panel.
void MainFrame::PanelSetAsWhole(const BoardSetup& before) {
    if (BoardSetupOf(m_panel) != before) m_waveformPanel->ClearFrame();
    SendWholePanel();
}

void MainFrame::OnScale1(wxCommandEvent&) {
    OnScaleChanged(0, m_scale1Combo);
}

void MainFrame::OnScale2(wxCommandEvent&) {
    OnScaleChanged(1, m_scale2Combo);
}

void MainFrame::OnScaleChanged(int channel, wxComboBox* combo) {
    const int n = SelectionOf(combo);
    m_panel.scale[static_cast<std::size_t>(channel)] = n;
    if (ScaleMillivolts(n)) {
        ShowPlotView();
        if (m_serialPort && m_serialPort->IsOpen()) SendCommand(FormatScaleCommand(channel, n));
    }
    // Whatever was received so far was measured on the old range.
    RequestFrame();
}

void MainFrame::OnSweep(wxCommandEvent&) {
    const int n = SelectionOf(m_sweepCombo);
    if (n < 0) return;
    m_panel.sweep = n;
    ShowPlotView();
    // Written even on a closed port (where it goes nowhere), so that Log TX
    // shows it; the sync command follows because its level depends on X-Y.
    SendCommand(FormatSweepCommand(n));
    SendSyncCommand();
}

// The probe changes no command and no trace: only what captures, pictures
// and the settings file say about the volts at the tip.
void MainFrame::OnProbe(wxCommandEvent& event) {
    const int channel = event.GetId() == ID_Probe2 ? 1 : 0;
    m_panel.probe[static_cast<std::size_t>(channel)] =
        SelectionOf(channel == 0 ? m_probe1Combo : m_probe2Combo);
}

void MainFrame::OnSyncSource(wxCommandEvent&) {
    const int n = SelectionOf(m_syncSourceCombo);
    if (n < 0) return;
    m_panel.syncSource = n;
    SendSyncCommand();
}

void MainFrame::OnSyncPolarity(wxCommandEvent&) {
    const int n = SelectionOf(m_syncPolarityCombo);
    if (n < 0) return;
    m_panel.syncPolarity = n;
    SendSyncCommand();
}

// Every scroll event of every slider lands here, each step of a drag included.
// A sync slider sends one command per change of its value: GTK raises two
// events for one arrow-key press (the step, then "changed"), and the board
// must not get the same command twice.
void MainFrame::OnSliderScroll(wxScrollEvent& event) {
    switch (event.GetId()) {
        case ID_SyncPos:
            if (event.GetPosition() == m_panel.syncPosition) break;
            m_panel.syncPosition = event.GetPosition();
            ShowPlotView();
            SendSyncCommand();
            break;
        case ID_SyncLevel:
            if (event.GetPosition() == m_panel.syncLevel) break;
            m_panel.syncLevel = event.GetPosition();
            ShowPlotView();
            SendSyncCommand();
            break;
        case ID_SigGen1Ampl:
        case ID_SigGen2Ampl: {
            // The board's generator changes only when "Set" is pressed.
            const std::size_t g = event.GetId() == ID_SigGen1Ampl ? 0 : 1;
            m_panel.genAmpl[g] = event.GetPosition();
            m_panel.genVolts[g] = event.GetPosition() / 100.0;
            m_sigGenAmplText[g]->ChangeValue(FormatAmplitudeField(m_panel.genVolts[g]));
            SetGeneratorNote(g, kGeneratorChanged);
            break;
        }
        default:
            break;
    }
}

// GTK's horizontal sliders take Page Up as a step to the left, so the
// amplitude and position sliders went down where the level slider goes up.
// Here Page Up raises every slider by a page and Page Down lowers it; the
// step reaches OnSliderScroll as the toolkit's own page event would.
void MainFrame::OnSliderKey(wxKeyEvent& event) {
    auto* slider = dynamic_cast<wxSlider*>(event.GetEventObject());
    const int key = event.GetKeyCode();
    const bool up = key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP;
    const bool down = key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN;
    if (!slider || (!up && !down) || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    const int step = up ? slider->GetPageSize() : -slider->GetPageSize();
    const int value = std::clamp(slider->GetValue() + step, slider->GetMin(), slider->GetMax());
    if (value == slider->GetValue()) return;
    slider->SetValue(value);
    wxScrollEvent scroll(up ? wxEVT_SCROLL_PAGEUP : wxEVT_SCROLL_PAGEDOWN, slider->GetId(), value,
                         wxHORIZONTAL);
    scroll.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(scroll);
}

void MainFrame::OnHold(wxCommandEvent&) {
    m_panel.hold = m_holdCheck->GetValue();
    if (!m_panel.hold) ForgetOpenedCapture();
    HoldChanged();
}

void MainFrame::OnFFT1(wxCommandEvent&) {
    m_panel.fft[0] = m_fft1Check->GetValue();
    ShowPlotView();
}

void MainFrame::OnFFT2(wxCommandEvent&) {
    m_panel.fft[1] = m_fft2Check->GetValue();
    ShowPlotView();
}

void MainFrame::OnScope1(wxCommandEvent&) {
    m_panel.scope[0] = m_scope1Check->GetValue();
    ShowPlotView();
}

void MainFrame::OnScope2(wxCommandEvent&) {
    m_panel.scope[1] = m_scope2Check->GetValue();
    ShowPlotView();
}

// The generator rows: the board hears of them only when "Set" is pressed.
void MainFrame::OnSigGenWave(wxCommandEvent& event) {
    const std::size_t g = event.GetId() == ID_SigGen1Wave ? 0 : 1;
    m_panel.genWave[g] = SelectionOf(g == 0 ? m_sigGen1WaveCombo : m_sigGen2WaveCombo);
    SetGeneratorNote(g, kGeneratorChanged);
}

// The field keeps what the user typed, in the settings file's encoding.
void MainFrame::OnSigGenFreq(wxCommandEvent& event) {
    const std::size_t g = event.GetId() == ID_SigGen1Freq ? 0 : 1;
    m_panel.genFreq[g] = ToNarrow(event.GetString());
    SetGeneratorNote(g, kGeneratorChanged);
}

// A typed amplitude the generator makes is the panel's at once, as a slider
// step is, and the slider follows; the board hears of it at Set, which
// refuses (with a message) a text that is not one.
void MainFrame::OnSigGenAmplText(wxCommandEvent& event) {
    const std::size_t g = event.GetId() == ID_SigGen1AmplText ? 0 : 1;
    if (const std::optional<int> hundredths = ParseAmplitudeVolts(ToNarrow(event.GetString()))) {
        m_panel.genAmpl[g] = *hundredths;
        m_panel.genVolts[g] = *hundredths / 100.0;
        (g == 0 ? m_sigGen1AmplSlider : m_sigGen2AmplSlider)->SetValue(*hundredths);
    }
    SetGeneratorNote(g, kGeneratorChanged);
}

bool MainFrame::TakeTypedAmplitude(std::size_t g) {
    const std::string typed = ToNarrow(m_sigGenAmplText[g]->GetValue());
    // Untouched, the field shows the panel's own value, which may be one a
    // settings file gave beyond the slider: the panel stands as it is.
    if (typed == FormatAmplitudeField(m_panel.genVolts[g])) return true;
    const std::optional<int> hundredths = ParseAmplitudeVolts(typed);
    if (!hundredths) {
        wxMessageBox(wxString::Format(_("Generator %d: \"%s\" is not an amplitude."),
                                      static_cast<int>(g) + 1, FromNarrow(typed)) +
                         "\n" + wxGetTranslation(kAmplitudeRange),
                     _("Signal Gen"), wxOK | wxICON_ERROR, this);
        return false;
    }
    m_panel.genAmpl[g] = *hundredths;
    m_panel.genVolts[g] = *hundredths / 100.0;
    (g == 0 ? m_sigGen1AmplSlider : m_sigGen2AmplSlider)->SetValue(*hundredths);
    m_sigGenAmplText[g]->ChangeValue(FormatAmplitudeField(m_panel.genVolts[g]));
    return true;
}

void MainFrame::SetGeneratorNote(std::size_t g, const std::string& note) {
    // A row never Set since the connection stays "not known" whatever is typed.
    if (note == kGeneratorChanged && m_genNote[g] == kGeneratorNotKnown) return;
    m_genNote[g] = note;
    if (!m_sigGenNote) return;
    // The two fixed notes are the catalog's keys; a note of what was sent
    // comes composed in the window's language.
    const auto shown = [](const std::string& n) {
        return n == kGeneratorNotKnown || n == kGeneratorChanged ? wxGetTranslation(n)
                                                                 : wxString::FromUTF8(n);
    };
    const wxString text = "1: " + shown(m_genNote[0]) + "    2: " + shown(m_genNote[1]);
    if (m_sigGenNote->GetLabel() != text) m_sigGenNote->SetLabel(text);
}

// GeneratorRow.h is the core's and holds no marks for the message extractor.
[[maybe_unused]] constexpr const char* kGeneratorTexts[] = {
    wxTRANSLATE("setting not known yet"), wxTRANSLATE("changed, not Set"),
    wxTRANSLATE("The amplitude is 0.00 to 1.50 V, at most two decimals.")};
static_assert(SameText(kGeneratorTexts[0], kGeneratorNotKnown) &&
                  SameText(kGeneratorTexts[1], kGeneratorChanged) &&
                  SameText(kGeneratorTexts[2], kAmplitudeRange),
              "the notes are the catalog's keys");

void MainFrame::OnLogTX(wxCommandEvent&) {
    m_logTx = m_logTxCheck->GetValue();
    // What was echoed before the box was cleared is not left waiting.
    if (!m_logTx) FlushLog();
}

void MainFrame::OnSigGen1Set(wxCommandEvent&) {
    if (TakeTypedAmplitude(0)) SendSigGenCommand(0);
}

void MainFrame::OnSigGen2Set(wxCommandEvent&) {
    if (TakeTypedAmplitude(1)) SendSigGenCommand(1);
}

// Puts controls and view back to a fixed state, then the board in line with
// them: it gets the whole panel once. Log TX is left alone; the generators
// keep their output until their "Set" is pressed.
void MainFrame::OnDefaults(wxCommandEvent&) {
    const BoardSetup before = BoardSetupOf(m_panel);
    ShowPanel(PanelState::Defaults());
    ForgetOpenedCapture();
    PanelSetAsWhole(before);
}

}  // namespace Varnel
