#pragma once

// Fixture for tests that run the real main window against the simulated board
// in-process. Each test gets a private settings folder (through
// XDG_CONFIG_HOME), so the ports folder, config.cfg and presets are its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "BoardSim.h"
#include "app/ControlIds.h"
#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "serial/SerialPort.h"

namespace Varnel {

// Friend of MainFrame: the tests' view of its private state and operations.
struct MainFrameTestPeer {
    explicit MainFrameTestPeer(MainFrame* f) : frame(f) {}
    MainFrame* frame;

    // The late kit's search on a clock the test moves (from now on, with the
    // ports present now as those of the start).
    LateKitSearch::Clock::time_point fakeNow{};
    void UseFakeClock() {
        frame->m_clock = [this] { return fakeNow; };
        frame->m_connectedAt = fakeNow;
        frame->m_lateKit.Start(fakeNow, SerialPort::PresentPorts());
    }
    // Moves the fake clock on in steps of a tick, ticking after each.
    void PassTime(std::chrono::milliseconds span) {
        for (auto end = fakeNow + span; fakeNow < end;) {
            fakeNow += std::chrono::milliseconds(kTimerPeriodMs());
            Tick();
        }
    }
    static int kTimerPeriodMs() { return MainFrame::kTimerPeriodMs; }

    void Tick(int count = 1) {
        wxTimerEvent event(frame->m_timer);
        for (int i = 0; i < count; ++i) frame->OnTimer(event);
    }
    // Ticks (a couple of milliseconds apart, as the board answers on its own
    // thread) until a frame has been decoded and the next request is out;
    // false when no frame came within `timeoutMs`.
    bool TickUntilFrame(int timeoutMs = 3000, int periodMs = 2);
    // Ticks every `periodMs` until `done()` holds; false after `timeoutMs`.
    bool TickUntil(const std::function<bool()>& done, int timeoutMs = 3000, int periodMs = 2);
    // Ticks until the pane holds all that was gathered for it: the echo of
    // the line's traffic may wait to be handed over in one piece.
    bool TickUntilLogShown(int timeoutMs = 3000) {
        return TickUntil([this] { return !frame->m_logPace.Waiting(); }, timeoutMs);
    }
    bool LogWaiting() const { return frame->m_logPace.Waiting(); }
    wxTimer& Timer() { return frame->m_timer; }
    void SendSigGenCommand(int generator) { frame->SendSigGenCommand(generator); }
    SerialPort& Port() { return *frame->m_serialPort; }
    WaveformPanel& Panel() { return *frame->m_waveformPanel; }
    wxString LogText() const { return frame->m_logText->GetValue(); }
    wxTextCtrl* LogPane() { return frame->m_logText; }
    AcquisitionCycle& Acquisition() { return frame->m_acquisition; }
    bool FramePending() const { return frame->m_acquisition.FramePending(); }
    int QuietTicks() const { return frame->m_acquisition.QuietTicks(); }
    std::size_t BufferedBytes() const { return frame->m_acquisition.BufferedBytes(); }
    PanelState& PanelValue() { return frame->m_panel; }
    bool& Hold() { return frame->m_panel.hold; }
    bool& LogTx() { return frame->m_logTx; }
    int& SyncSource() { return frame->m_panel.syncSource; }
    int& SyncPolarity() { return frame->m_panel.syncPolarity; }
    int& SyncPosition() { return frame->m_panel.syncPosition; }
    int& SyncLevel() { return frame->m_panel.syncLevel; }
    wxListBox* PortList() { return frame->m_portList; }
    wxCheckBox* HoldCheck() { return frame->m_holdCheck; }
    wxCheckBox* LogTxCheck() { return frame->m_logTxCheck; }
    wxComboBox* Scale1() { return frame->m_scale1Combo; }
    wxComboBox* Scale2() { return frame->m_scale2Combo; }
    wxComboBox* Sweep() { return frame->m_sweepCombo; }
    wxComboBox* Probe1() { return frame->m_probe1Combo; }
    wxComboBox* Probe2() { return frame->m_probe2Combo; }
    wxComboBox* SyncSourceCombo() { return frame->m_syncSourceCombo; }
    wxComboBox* SyncPolarityCombo() { return frame->m_syncPolarityCombo; }
    wxSlider* SyncPosSlider() { return frame->m_syncPosSlider; }
    wxSlider* SyncLevelSlider() { return frame->m_syncLevelSlider; }
    wxCheckBox* Scope1() { return frame->m_scope1Check; }
    wxCheckBox* Scope2() { return frame->m_scope2Check; }
    wxCheckBox* Fft1() { return frame->m_fft1Check; }
    wxCheckBox* Fft2() { return frame->m_fft2Check; }
    wxComboBox* SigGenWave(int g) {
        return g == 0 ? frame->m_sigGen1WaveCombo : frame->m_sigGen2WaveCombo;
    }
    wxTextCtrl* SigGenFreq(int g) {
        return g == 0 ? frame->m_sigGen1FreqText : frame->m_sigGen2FreqText;
    }
    wxSlider* SigGenAmpl(int g) {
        return g == 0 ? frame->m_sigGen1AmplSlider : frame->m_sigGen2AmplSlider;
    }
    wxTextCtrl* SigGenAmplText(int g) { return frame->m_sigGenAmplText[g]; }
    wxString SigGenNote() { return frame->m_sigGenNote->GetLabel(); }
    wxStaticText* SigGenAmplLabel(int g) {
        return g == 0 ? frame->m_sigGen1AmplLabel : frame->m_sigGen2AmplLabel;
    }
    wxMenu* LoadPresetMenu() { return frame->m_loadPresetMenu; }
    std::unique_ptr<wxMenu> PlotMenu() { return frame->CreatePlotMenu(); }
    void ResponseBeforeClose() { frame->ResponseBeforeClose(); }
    wxBitmap PlotPicture() { return frame->PlotPicture(); }

    // Saving, reopening and recording captures.
    bool StartRecording(const wxString& path) { return frame->StartRecording(path); }
    void StopRecording() { frame->StopRecording(); }
    const Recorder& Recording() const { return frame->m_recorder; }
    const std::string& RecordIndicator() { return frame->m_waveformPanel->Recording(); }
    // The frames an opened recording's index has found (0 until it is built).
    std::size_t RecordingFrames() const {
        return frame->m_recordingIndex ? frame->m_recordingIndex->Frames() : 0;
    }
    // What the plot's corner says of the frame shown; empty: nothing.
    const std::string& FrameIndicator() { return frame->m_waveformPanel->Playback(); }
    wxSlider* FrameSlider() { return frame->m_frameSlider; }
    bool Playing() const { return frame->m_playing; }
    // One beat of the playing, as its timer gives it.
    void PlaybackBeat() {
        wxTimerEvent event(*frame->m_playbackTimer);
        frame->OnPlaybackTimer(event);
    }
    bool& PictureCaption() { return frame->m_pictureCaption; }
    void RefreshPortList() { frame->RefreshPortList(); }
    void AutoConnect() { frame->AutoConnect(); }
    void RequestFrame() { frame->RequestFrame(); }
    void InitializeHardware() { frame->InitializeHardware(); }
    bool LoadSettings(const wxString& path) { return frame->LoadSettings(path); }
    bool SaveSettings(const wxString& path) { return frame->SaveSettings(path); }
    wxString SettingsFolder() const { return frame->GetSettingsFolder(); }
    wxString PresetsFolder() const { return frame->GetPresetsFolder(); }
    std::vector<wxString> ListPresets() const { return frame->ListPresets(); }
    void RebuildPresetMenu() { frame->RebuildPresetMenu(); }

    // Raises a control's event the way the toolkit does when the user acts on
    // it, after the control has taken its new value.
    void Select(wxComboBox* combo, int index);
    void SetChecked(wxCheckBox* box, bool checked);
    void Scroll(wxSlider* slider, int value, wxEventType type = wxEVT_SCROLL_THUMBTRACK);
    void Type(wxTextCtrl* field, const wxString& text);  // the field's text replaced
    void Click(int buttonId);
    void Menu(int menuId);
    // The same, then waits for the files it writes in the background and
    // tells their outcomes (log lines, message boxes) before returning.
    void MenuAndFinishWrites(int menuId) {
        Menu(menuId);
        frame->FinishFileWrites();
    }
    void PickPort(int index);

    // The remote control, as File > Remote Control... sets it.
    void ApplyRemoteOptions(const RemoteOptions& options) { frame->ApplyRemoteOptions(options); }
    std::string RemoteStatus() const { return frame->RemoteStatus(); }
    wxString RemoteOptionsPath() const { return frame->RemoteOptionsPath(); }
    // Runs what the event queue holds: the server's lines reach the window so.
    void ProcessEvents() { wxTheApp->ProcessPendingEvents(); }
    void DoubleClickPort();  // on the selected entry
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulated board on `portName`, linked in this test's ports folder.
    Sim::BoardSim& StartBoard(const std::string& portName = "COM200", Sim::SimOptions options = {});
    // Builds the main window (which loads settings, lists ports and connects)
    // and stops its timer so that only the test's own ticks drive acquisition.
    MainFrameTestPeer& MakeFrame();
    void DestroyFrame();

    std::string ConfigHome() const { return m_root + "/config"; }
    std::string SettingsFolder() const { return m_root + "/config/Varnel"; }
    std::string PortsFolder() const { return SettingsFolder() + "/ports"; }
    void WriteSettingsFile(const std::string& text);
    std::string ReadFile(const std::string& path) const;

    // Waits until the board has received `count` commands; the board answers
    // on its own thread, so no events need servicing meanwhile.
    bool WaitForCommands(std::size_t count, int timeoutMs = 3000);

    std::string m_root;
    std::unique_ptr<Sim::BoardSim> m_board;
    MainFrame* m_frame = nullptr;
    std::unique_ptr<MainFrameTestPeer> m_peer;
};

}  // namespace Varnel
