// The front panel: what each control does to the plot and to the board, and
// the command sequence that brings a freshly opened board in line with it.
// Selectors are read by index; an index of -1 (no selection) changes nothing
// and sends nothing, so the board never gets a command for a value no control
// shows.
#include <algorithm>
#include <optional>
#include <string>

#include <wx/wx.h>

#include "app/ControlIds.h"
#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/BoardSetup.h"
#include "protocol/Commands.h"
#include "serial/SerialPort.h"
#include "settings/SettingsFile.h"

namespace Varnel {

namespace {

int SelectionOf(const wxComboBox* combo) {
    return combo ? combo->GetSelection() : wxNOT_FOUND;
}

// The scale entry that "Defaults" selects on both channels; the plot gets the
// same entry's millivolts, so selector and plot agree.
constexpr int kDefaultScaleIndex = 0;
constexpr int kDefaultSweepIndex = 1;  // "62.5 uSec/div"
constexpr int kDefaultSyncSliderValue = 50;
constexpr int kDefaultAmplitudeSlider = 50;
const char* const kDefaultFrequency = "1000";

}  // namespace

void MainFrame::InitializeHardware() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    Log("Initializing hardware...\n");
    SendWholePanel();
    Log("Hardware initialized\n");
}

BoardSetup MainFrame::PanelBoardSetup() const {
    BoardSetup setup;
    setup.scale1 = SelectionOf(m_scale1Combo);
    setup.scale2 = SelectionOf(m_scale2Combo);
    setup.syncSource = m_syncSource;
    setup.syncPolarity = m_syncPolarity;
    setup.syncPosition = m_syncPosition;
    setup.syncLevel = m_syncLevel;
    setup.sweep = SelectionOf(m_sweepCombo);
    setup.xyMode = setup.sweep == 0;
    return setup;
}

// Scales, sweep and sync as the controls show them, then a fresh request: a
// board that kept other settings (a reset, another program, a panel loaded as
// a whole) would otherwise draw a trace the labels do not describe.
void MainFrame::SendWholePanel() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    for (const std::string& command : InitializationCommands(PanelBoardSetup())) {
        SendCommand(command);
    }
    RequestFrame();
}

// After the panel was set as a whole (Defaults, a preset, a settings file):
// the frame on screen goes when it was taken under other settings, since its
// labels would now misread it, and the board follows the panel.
void MainFrame::PanelSetAsWhole(const BoardSetup& before) {
    if (PanelBoardSetup() != before) m_waveformPanel->ClearFrame();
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
    if (const std::optional<float> mv = ScaleMillivolts(n)) {
        m_waveformPanel->SetChannelScale(channel, *mv);
        if (m_serialPort && m_serialPort->IsOpen()) SendCommand(FormatScaleCommand(channel, n));
    }
    // Whatever was received so far was measured on the old range.
    RequestFrame();
}

void MainFrame::OnSweep(wxCommandEvent&) {
    const int n = SelectionOf(m_sweepCombo);
    if (n < 0) return;
    m_waveformPanel->m_xyMode = n == 0;
    m_waveformPanel->Refresh();
    // Written even on a closed port (where it goes nowhere), so that Log TX
    // shows it; the sync command follows because its level depends on X-Y.
    SendCommand(FormatSweepCommand(n));
    SendSyncCommand();
}

void MainFrame::OnProbe(wxCommandEvent&) {
    // The probe choice is only kept with the settings.
}

void MainFrame::OnSyncSource(wxCommandEvent&) {
    const int n = SelectionOf(m_syncSourceCombo);
    if (n < 0) return;
    m_syncSource = n;
    SendSyncCommand();
}

void MainFrame::OnSyncPolarity(wxCommandEvent&) {
    const int n = SelectionOf(m_syncPolarityCombo);
    if (n < 0) return;
    m_syncPolarity = n;
    SendSyncCommand();
}

// Every scroll event of every slider lands here, each step of a drag included.
// A sync slider sends one command per change of its value: GTK raises two
// events for one arrow-key press (the step, then "changed"), and the board
// must not get the same command twice.
void MainFrame::OnSliderScroll(wxScrollEvent& event) {
    switch (event.GetId()) {
        case ID_SyncPos:
            if (m_syncPosSlider->GetValue() == m_syncPosition) break;
            m_syncPosition = m_syncPosSlider->GetValue();
            m_waveformPanel->m_syncPosition = m_syncPosition;
            m_waveformPanel->Refresh();
            SendSyncCommand();
            break;
        case ID_SyncLevel:
            if (m_syncLevelSlider->GetValue() == m_syncLevel) break;
            m_syncLevel = m_syncLevelSlider->GetValue();
            m_waveformPanel->m_syncLevel = m_syncLevel;
            m_waveformPanel->Refresh();
            SendSyncCommand();
            break;
        case ID_SigGen1Ampl:
            // The board's generator changes only when "Set" is pressed.
            m_sigGen1AmplLabel->SetLabel(
                FormatAmplitudeLabel(m_sigGen1AmplSlider->GetValue() / 100.0));
            break;
        case ID_SigGen2Ampl:
            m_sigGen2AmplLabel->SetLabel(
                FormatAmplitudeLabel(m_sigGen2AmplSlider->GetValue() / 100.0));
            break;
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
    m_hold = m_holdCheck->GetValue();
    if (!m_hold) ForgetOpenedCapture();
}

void MainFrame::OnFFT1(wxCommandEvent&) {
    m_waveformPanel->m_showSpectrum[0] = m_fft1Check->GetValue();
    m_waveformPanel->Refresh();
    RefreshOpenedSpectra();
}

void MainFrame::OnFFT2(wxCommandEvent&) {
    m_waveformPanel->m_showSpectrum[1] = m_fft2Check->GetValue();
    m_waveformPanel->Refresh();
    RefreshOpenedSpectra();
}

void MainFrame::OnScope1(wxCommandEvent&) {
    m_waveformPanel->m_showTrace[0] = m_scope1Check->GetValue();
    m_waveformPanel->Refresh();
}

void MainFrame::OnScope2(wxCommandEvent&) {
    m_waveformPanel->m_showTrace[1] = m_scope2Check->GetValue();
    m_waveformPanel->Refresh();
}

void MainFrame::OnLogTX(wxCommandEvent&) {
    m_logTx = m_logTxCheck->GetValue();
}

void MainFrame::OnSigGen1Set(wxCommandEvent&) {
    SendSigGenCommand(0);
}

void MainFrame::OnSigGen2Set(wxCommandEvent&) {
    SendSigGenCommand(1);
}

// Puts controls and view back to a fixed state, then the board in line with
// them. Every setter used here raises no event, so no handler runs and the
// board gets the whole panel once. Log TX is left alone; the generators keep
// their output until their "Set" is pressed.
void MainFrame::OnDefaults(wxCommandEvent&) {
    const BoardSetup before = PanelBoardSetup();
    const float scaleMv = *ScaleMillivolts(kDefaultScaleIndex);
    m_scale1Combo->SetSelection(kDefaultScaleIndex);
    m_scale2Combo->SetSelection(kDefaultScaleIndex);
    m_waveformPanel->SetChannelScale(0, scaleMv);
    m_waveformPanel->SetChannelScale(1, scaleMv);

    m_sweepCombo->SetSelection(kDefaultSweepIndex);

    m_probe1Combo->SetSelection(0);
    m_probe2Combo->SetSelection(0);
    m_syncSourceCombo->SetSelection(0);
    m_syncPolarityCombo->SetSelection(0);

    m_syncPosSlider->SetValue(kDefaultSyncSliderValue);
    m_syncLevelSlider->SetValue(kDefaultSyncSliderValue);
    m_syncSource = 0;
    m_syncPolarity = 0;
    m_syncPosition = kDefaultSyncSliderValue;
    m_syncLevel = kDefaultSyncSliderValue;
    m_waveformPanel->m_syncPosition = kDefaultSyncSliderValue;
    m_waveformPanel->Refresh();
    m_waveformPanel->m_syncLevel = kDefaultSyncSliderValue;
    m_waveformPanel->Refresh();

    m_holdCheck->SetValue(false);
    m_fft1Check->SetValue(false);
    m_fft2Check->SetValue(false);
    m_scope1Check->SetValue(true);
    m_scope2Check->SetValue(true);

    const wxString amplitudeLabel = FormatAmplitudeLabel(kDefaultAmplitudeSlider / 100.0);
    for (wxComboBox* wave : {m_sigGen1WaveCombo, m_sigGen2WaveCombo}) wave->SetSelection(0);
    for (wxTextCtrl* freq : {m_sigGen1FreqText, m_sigGen2FreqText}) {
        freq->ChangeValue(kDefaultFrequency);
    }
    for (wxSlider* ampl : {m_sigGen1AmplSlider, m_sigGen2AmplSlider}) {
        ampl->SetValue(kDefaultAmplitudeSlider);
    }
    for (wxStaticText* label : {m_sigGen1AmplLabel, m_sigGen2AmplLabel}) {
        label->SetLabel(amplitudeLabel);
    }

    m_hold = false;
    ForgetOpenedCapture();

    for (int channel = 0; channel < 2; ++channel) {
        m_waveformPanel->m_showTrace[channel] = true;
        m_waveformPanel->Refresh();
        m_waveformPanel->m_showSpectrum[channel] = false;
        m_waveformPanel->Refresh();
    }
    m_waveformPanel->m_xyMode = false;
    m_waveformPanel->Refresh();
    PanelSetAsWhole(before);
}

}  // namespace Varnel
