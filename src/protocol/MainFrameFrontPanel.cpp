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
#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "display/PanelView.h"
#include "display/WaveformPanel.h"
#include "protocol/BoardSetup.h"
#include "protocol/Commands.h"
#include "serial/SerialPort.h"
#include "settings/SettingsFile.h"

namespace Varnel {

void MainFrame::InitializeHardware() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    Log("Initializing hardware...\n");
    SendWholePanel();
    Log("Hardware initialized\n");
}

PanelState MainFrame::ControlsState() const {
    PanelState panel = m_panel;
    const wxComboBox* scales[2] = {m_scale1Combo, m_scale2Combo};
    const wxComboBox* probes[2] = {m_probe1Combo, m_probe2Combo};
    const wxCheckBox* ffts[2] = {m_fft1Check, m_fft2Check};
    const wxCheckBox* scopes[2] = {m_scope1Check, m_scope2Check};
    const wxComboBox* waves[2] = {m_sigGen1WaveCombo, m_sigGen2WaveCombo};
    const wxTextCtrl* freqs[2] = {m_sigGen1FreqText, m_sigGen2FreqText};
    const wxSlider* ampls[2] = {m_sigGen1AmplSlider, m_sigGen2AmplSlider};
    for (int i = 0; i < 2; ++i) {
        panel.scale[i] = SelectionOf(scales[i]);
        panel.probe[i] = SelectionOf(probes[i]);
        panel.fft[i] = ffts[i]->GetValue();
        panel.scope[i] = scopes[i]->GetValue();
        panel.genWave[i] = SelectionOf(waves[i]);
        panel.genFreq[i] = ToNarrow(freqs[i]->GetValue());
        panel.genAmpl[i] = ampls[i]->GetValue();
    }
    panel.sweep = SelectionOf(m_sweepCombo);
    panel.syncSource = SelectionOf(m_syncSourceCombo);
    panel.syncPolarity = SelectionOf(m_syncPolarityCombo);
    panel.syncPosition = m_syncPosSlider->GetValue();
    panel.syncLevel = m_syncLevelSlider->GetValue();
    return panel;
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
        amplLabels[i]->SetLabel(FormatAmplitudeLabel(panel.genVolts[i]));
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
    m_waveformPanel->SetView(PlotViewOf(ControlsState(), m_waveformPanel->View()));
}

// The board is told the sync values the handlers took (a selector without a
// selection keeps its value), and scales and sweep as the selectors show them.
BoardSetup MainFrame::PanelBoardSetup() const {
    PanelState panel = m_panel;
    panel.scale = {SelectionOf(m_scale1Combo), SelectionOf(m_scale2Combo)};
    panel.sweep = SelectionOf(m_sweepCombo);
    return BoardSetupOf(panel);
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
    ShowPlotView();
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
            if (m_syncPosSlider->GetValue() == m_panel.syncPosition) break;
            m_panel.syncPosition = m_syncPosSlider->GetValue();
            ShowPlotView();
            SendSyncCommand();
            break;
        case ID_SyncLevel:
            if (m_syncLevelSlider->GetValue() == m_panel.syncLevel) break;
            m_panel.syncLevel = m_syncLevelSlider->GetValue();
            ShowPlotView();
            SendSyncCommand();
            break;
        case ID_SigGen1Ampl:
            // The board's generator changes only when "Set" is pressed.
            m_panel.genVolts[0] = m_sigGen1AmplSlider->GetValue() / 100.0;
            m_sigGen1AmplLabel->SetLabel(FormatAmplitudeLabel(m_panel.genVolts[0]));
            break;
        case ID_SigGen2Ampl:
            m_panel.genVolts[1] = m_sigGen2AmplSlider->GetValue() / 100.0;
            m_sigGen2AmplLabel->SetLabel(FormatAmplitudeLabel(m_panel.genVolts[1]));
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
    m_panel.hold = m_holdCheck->GetValue();
    if (!m_panel.hold) ForgetOpenedCapture();
}

void MainFrame::OnFFT1(wxCommandEvent&) {
    ShowPlotView();
}

void MainFrame::OnFFT2(wxCommandEvent&) {
    ShowPlotView();
}

void MainFrame::OnScope1(wxCommandEvent&) {
    ShowPlotView();
}

void MainFrame::OnScope2(wxCommandEvent&) {
    ShowPlotView();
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
// them: it gets the whole panel once. Log TX is left alone; the generators
// keep their output until their "Set" is pressed.
void MainFrame::OnDefaults(wxCommandEvent&) {
    const BoardSetup before = PanelBoardSetup();
    ShowPanel(PanelState::Defaults());
    ForgetOpenedCapture();
    PanelSetAsWhole(before);
}

}  // namespace Varnel
