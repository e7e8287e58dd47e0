#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "analysis/Averaging.h"
#include "app/LogLines.h"
#include "app/LogPace.h"
#include "app/WindowFit.h"
#include "capture/PlaybackPace.h"
#include "capture/Recorder.h"
#include "capture/RecordingIndex.h"
#include "display/PlotExtras.h"
#include "protocol/AcquisitionCycle.h"
#include "protocol/BoardSetup.h"
#include "remote/RemoteOptions.h"
#include "scope/AutosetSession.h"
#include "scope/RunControl.h"
#include "serial/LateKitSearch.h"
#include "serial/LineErrors.h"
#include "serial/PortNames.h"
#include "serial/Reconnect.h"
#include "settings/BackgroundWriter.h"
#include "settings/PanelState.h"
#include "settings/ViewOptions.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFileDialogCustomizeHook;
class wxListBox;
class wxMenu;
class wxScrollEvent;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

namespace Varnel {

class MainFrameResponseHost;
class RemoteControl;
class SerialPort;
class WaveformPanel;

// The name of the last port connected successfully; stored as ComPort.
extern std::string savedPortName;

// The main window and owner of all program state. Its operations are spread
// over files named MainFrame<Job>.cpp, each in the folder of the subsystem it
// drives (src/*/MainFrame*.cpp; docs/architecture.md says why): lifecycle in
// app/MainFrame.cpp, layout in app/MainFrameLayout.cpp, connection in serial/,
// acquisition, commands, front panel and captures in protocol/, settings and
// presets in settings/, Autoset, Run/Stop and Single in scope/, the View
// menu and the plot's menu in app/.
class MainFrame : public wxFrame {
public:
    MainFrame();
    ~MainFrame() override;

    // Appends exact text to the log pane, the program's only console. Only
    // the newest lines are kept (LogLines), so a long session with Log TX on
    // cannot eat the machine's memory.
    void Log(const wxString& text);

private:
    friend struct MainFrameTestPeer;

    // The pane lays its text out and redraws after every append, and with
    // Log TX on the acquisition writes four messages a frame, in steps a few
    // milliseconds apart. While the acquisition runs (a tick or an extra
    // step), Log gathers what it is given; the tick, or the step that showed
    // a frame, hands all of it to the pane in one append when LogPace says
    // it is due: at once when anything but the line's echo (LogTraffic) is
    // among it, else once the pane has gone LogPace::kPeriod without. Anything
    // logged outside goes in at once, after what was gathered, so the order
    // stays as written.
    class LogGathering {
    public:
        explicit LogGathering(MainFrame& frame) : m_frame(frame), m_outer(frame.m_logGathering) {
            frame.m_logGathering = true;
        }
        ~LogGathering() { m_frame.m_logGathering = m_outer; }
        LogGathering(const LogGathering&) = delete;
        LogGathering& operator=(const LogGathering&) = delete;

    private:
        MainFrame& m_frame;
        bool m_outer;
    };
    // The echo of the line's traffic under Log TX: what may wait for the
    // pace while gathered.
    void LogTraffic(const wxString& text);
    void Gather(const wxString& text, bool traffic);
    // Hands what was gathered to the pane now: when it is due, before a
    // message box, whose loop may run for long, when Log TX is switched off
    // and when the window closes or stops its ticks.
    void FlushLog();
    void FlushLogIfDue();
    void AppendToLogPane(const wxString& text);

    // app/MainFrame.cpp
    void OnCloseWindow(wxCloseEvent& event);
    void OnMenuClose(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnWebsite(wxCommandEvent& event);

    // Size and place the window inside the work area of its display.
    void PlaceWindow(const StoredGeometry& stored);
    void OnShownPlace(wxShowEvent& event);
    std::optional<ScreenRect> m_placeOnceShown;  // asked for again once on screen
    bool m_placeHandlerBound = false;

    // app/MainFrameLayout.cpp
    void CreateControls();
    void PutStripGroups(int firstRow);
    void FlowControlStrip();

    // serial/MainFrameConnection.cpp
    void RefreshPortList();
    void AutoConnect();
    void OpenSelectedPort();
    void OnRefreshPorts(wxCommandEvent& event);
    void OnPortSelected(wxCommandEvent& event);
    void OnPortListClick(wxMouseEvent& event);
    void OnPortDoubleClicked(wxCommandEvent& event);
    void ReopenSelectedIfDisconnected();
    // A device that went away: log it once, close the port and wait for the
    // same name to come back (TryReconnect, from the timer).
    void CheckLineHealth();
    void ReportLineErrors();
    bool IsWaitingForLostPort() const { return m_reconnect.Waiting(); }
    void TryReconnect();
    void StopWaitingForLostPort();
    // The list as shown, and the steps every successful connection shares.
    void ShowPortList(const PortListView& view);
    void SelectConnectedPort(const std::string& name);
    void Connected(const std::string& name);
    // Once a tick: a kit plugged in after the start is looked for while the
    // port in use does not answer (or none is open), and tried.
    void LookForLateKit();
    void ApplyLateKitStep(const SearchStep& step);
    // The trouble banner on the plot; an empty text takes it away.
    void SetNotice(const std::string& text, bool staleFrame = false);

    // protocol/MainFrameAcquisition.cpp
    void OnTimer(wxTimerEvent& event);
    void RunTick();  // the tick's work, while its log is gathered
    void RequestFrame();
    void ProcessIncomingData();
    void ShowFrame(const DecodedFrame& frame);
    void LogFrameRequest();
    // The cycle's extra steps between ticks, on a one-shot timer of their own:
    // while a frame comes in, and when the next request is due.
    void OnAcquisitionStep();
    void StepAcquisition(bool tick);
    void ScheduleAcquisitionStep();

    // protocol/MainFrameTransmit.cpp
    void SendCommand(const std::string& text);
    void EchoCommand(const std::string& text);
    void SendSyncCommand();
    void SendSigGenCommand(int generator);
    void SendGeneratorCommand(const std::string& command);
    // Sets again, on a newly connected board, each generator Set since the start.
    void ResendGenerators();

    // protocol/MainFrameFrontPanel.cpp
    void InitializeHardware();
    void OnScale1(wxCommandEvent& event);
    void OnScale2(wxCommandEvent& event);
    void OnScaleChanged(int channel, wxComboBox* combo);
    void OnSweep(wxCommandEvent& event);
    void OnProbe(wxCommandEvent& event);
    void OnSyncSource(wxCommandEvent& event);
    void OnSyncPolarity(wxCommandEvent& event);
    void OnSliderScroll(wxScrollEvent& event);
    void OnSliderKey(wxKeyEvent& event);
    void OnHold(wxCommandEvent& event);
    void OnFFT1(wxCommandEvent& event);
    void OnFFT2(wxCommandEvent& event);
    void OnScope1(wxCommandEvent& event);
    void OnScope2(wxCommandEvent& event);
    void OnDefaults(wxCommandEvent& event);
    void OnSigGenWave(wxCommandEvent& event);
    void OnSigGenFreq(wxCommandEvent& event);
    void OnSigGenAmplText(wxCommandEvent& event);
    // The typed amplitude taken into the panel; false, with a message, when
    // it is not one the generator makes.
    bool TakeTypedAmplitude(std::size_t generator);
    void SetGeneratorNote(std::size_t generator, const std::string& note);
    void OnSigGen1Set(wxCommandEvent& event);
    void OnSigGen2Set(wxCommandEvent& event);
    void OnLogTX(wxCommandEvent& event);
    // The panel value shown as a whole on the controls and the plot; the plot
    // brought in line after one control moved.
    void ShowPanel(const PanelState& panel);
    void ShowPlotView();
    // The board told the whole panel at once.
    void SendWholePanel();
    void PanelSetAsWhole(const BoardSetup& before);

    // scope/MainFrameScope.cpp: Autoset, Run/Stop, Single, the trigger
    // mode and what the plot says about them.
    wxMenu* CreateScopeMenu();
    void BindScopeCommands();
    void OnAutoset(wxCommandEvent& event);
    void OnUndoAutoset(wxCommandEvent& event);
    void ApplyAutoset(const AutosetSession::Action& action);
    void CancelAutosetOnControl(wxEvent& event);
    void OnScopeScroll(wxScrollEvent& event);
    void OnRunStop(wxCommandEvent& event);
    void ToggleRunStop();
    void HoldChanged();  // after the Hold box changed m_panel.hold
    void OnSingle(wxCommandEvent& event);
    void OnTriggerModeMenu(wxCommandEvent& event);
    // False: the frame is not to be shown (Autoset's, a dropped or untriggered one).
    bool PassFrameThroughScope(const DecodedFrame& frame);
    void ShowScopeState();
    void ScopeTick();              // from the timer: Autoset's give-up time, the level line's end
    bool AcquisitionHeld() const;  // Hold, or a single shot taken; never while Autoset runs
    std::string ScopeNotice() const;  // Autoset's last failure, for a few seconds
    void OnAveraging(wxCommandEvent& event);
    void OnPersistence(wxCommandEvent& event);
    void OnClearPersistence(wxCommandEvent& event);
    // The frame to show: `frame` itself, or the mean of the last frames of the
    // same settings when averaging is on.
    const DecodedFrame& AveragedFrame(const DecodedFrame& frame);
    AutosetSession m_autoset;
    RunControl m_run;
    FrameAverager m_averager;
    DecodedFrame m_averaged;
    PanelState m_averagedPanel;       // the settings the frames in the average were taken with
    int m_shownAveraged = 0;          // how many frames the trace on screen is the mean of
    std::optional<bool> m_triggered;  // of the last frame; empty on X-Y
    std::optional<std::chrono::steady_clock::time_point> m_levelLineUntil;
    std::optional<std::chrono::steady_clock::time_point> m_lastFrameAt;
    std::chrono::steady_clock::duration m_frameTime = std::chrono::milliseconds(100);
    std::string m_scopeNotice;
    std::chrono::steady_clock::time_point m_scopeNoticeUntil{};
    wxMenu* m_scopeMenu = nullptr;
    // settings/MainFrameSettings.cpp
    wxString GetSettingsFolder() const;
    wxString MakeSettingsFolders();  // the log line of a failure, or empty
    void MigrateOldSettings();
    bool LoadSettings(const wxString& path);  // false: file unreadable, nothing changed
    bool SaveSettings(const wxString& path);

    // settings/MainFramePresets.cpp
    wxString GetPresetsFolder() const;
    std::vector<wxString> ListPresets() const;
    void RebuildPresetMenu();
    void OnSavePreset(wxCommandEvent& event);
    void OnLoadPresetItem(wxCommandEvent& event);
    void OnBrowsePreset(wxCommandEvent& event);
    void OnDeletePreset(wxCommandEvent& event);

    // app/MainFramePlotMenu.cpp: the plot's context menu
    void OnContextMenu(wxContextMenuEvent& event);
    std::unique_ptr<wxMenu> CreatePlotMenu() const;
    bool HasFrameOnScreen() const;
    wxBitmap PlotPicture();  // the plot as drawn now, at its current size
    void OnCopyPicture(wxCommandEvent& event);
    void OnSavePicture(wxCommandEvent& event);
    void OnExportSamples(wxCommandEvent& event);
    wxString AskExportPath(const wxString& title, const wxString& extension,
                           const wxString& wildcard, wxFileDialogCustomizeHook* hook = nullptr);
    // Both write in the background; the log or a message box tells the outcome.
    void SavePicture(const wxString& path);
    void ExportSamples(const wxString& path);
    bool ReportExportFailure(const wxString& title, const wxString& path);
    // Files the user saves are made and written on the writer's thread.
    BackgroundWriter& FileWriter();
    void WriteInBackground(const wxString& title, const wxString& path, const wxString& savedLine,
                           BackgroundWriter::Produce produce);
    void FinishFileWrites();                         // waits for them, and tells their outcomes
    std::unique_ptr<BackgroundWriter> m_fileWriter;  // made on first use

    // app/MainFrameViewMenu.cpp: the View menu, the same items in the plot's context
    // menu, and the options file they persist in.
    wxMenu* CreateViewMenu();
    void AppendViewItems(wxMenu& menu) const;
    template <class Menu>
    void CheckViewItems(Menu& menu) const;
    void OnViewItem(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);  // the Language dialog (View menu)
    void ApplyViewOptions();
    void ColourChannelLabels();  // the strip's Ch1:/Ch2: in the plot's palette
    wxString ViewOptionsPath() const;
    void LoadViewOptions();
    void SaveViewOptions();
    // The View menu's options, the one owner of them: the plot gets them whole.
    ViewOptions m_viewOptions;
    // app/MainFrameMathMenu.cpp: the math trace M, the references and the
    // phase readout; the same items in the plot's context menu.
    void AppendMathSubmenu(wxMenu& menu) const;  // at the end of the View items
    void BindMathCommands();
    void AppendMathItems(wxMenu& menu) const;
    template <class Menu>
    void CheckMathItems(Menu& menu) const;
    void OnMathItem(wxCommandEvent& event);
    void OnReferenceItem(int slot, int action);
    int FitMathScaleIndexNow() const;
    void ApplyExtras();
    bool LoadReferenceFrom(int slot, const wxString& path,
                           int channel);  // false: refused, said why
    void SaveReference(int slot);
    void LoadReferences();
    // M as an export column while it is on screen.
    std::optional<MathColumn> MathColumnOnScreen() const;
    // The Math menu's choices, the one owner of them: the plot gets them whole.
    ExtrasView m_extras;
    std::array<ReferenceTrace, kReferenceSlots> m_references;

    // capture/MainFrameCaptures.cpp: save and reopen a frame, record every frame
    void AppendCaptureItems(wxMenu& menu, bool withAccelerators) const;
    void BindCaptureCommands();
    void OnSaveCapture(wxCommandEvent& event);
    void OnOpenCapture(wxCommandEvent& event);
    void OnRecord(wxCommandEvent& event);
    void OnRecordTimer(wxTimerEvent& event);
    void SaveCapture(const wxString& path);
    bool OpenCapture(const wxString& path);  // false: refused, with a box saying why
    bool StartRecording(const wxString& path);
    void StopRecording();
    void RecordFrame(const DecodedFrame& frame);
    void ShowRecordingIndicator();
    void ForgetOpenedCapture();  // Hold cleared: the board's frames again
    Recorder m_recorder;
    std::unique_ptr<wxTimer> m_recordTimer;  // once a second while recording
    wxString m_openedCapture;                // the file whose frame is on screen, or empty
    // What that file says of its channels, saved with its frame again.
    std::array<std::string, 2> m_openedNames;
    std::optional<std::array<int, 2>> m_openedProbes;  // none: the file names no probe
    // An opened recording, stepped a frame at a time through its index,
    // which is built in the background.
    // The frames found so far can be stepped through while it is.
    void OnIndexReady();
    void OnIndexGrew();
    void OnFrameStep(wxCommandEvent& event);
    void OnFrameSlider(wxCommandEvent& event);
    bool ShowRecordingFrame(std::size_t frame);
    void ShowFrameIndicator();  // the plot's corner and the frame slider
    bool CanStepFrames() const { return m_recordingIndex && m_recordingIndex->Frames() > 1; }
    std::unique_ptr<BackgroundIndex> m_indexing;
    std::optional<RecordingIndex> m_recordingIndex;  // so far, while m_indexing runs
    std::filesystem::path m_recordingPath;
    std::size_t m_frameShown = 0;
    std::optional<std::int64_t> m_frameShownTime;  // the frame's own, from the file
    wxSlider* m_frameSlider = nullptr;             // shown only while a recording is open
    wxStaticText* m_frameSliderLabel = nullptr;
    // Playing: the pace decides which frame is due and when the next is; the
    // timer runs once for each wait.
    void StartPlayback();
    void RunPlayback();
    void OnPlaybackTimer(wxTimerEvent& event);
    void StopPlayback();
    std::unique_ptr<wxTimer> m_playbackTimer;
    PlaybackPace m_playbackPace;
    bool m_playing = false;
    // app/MainFramePlotMenu.cpp: the caption Save Picture can put under the plot
    wxBitmap CaptionedPicture();
    std::vector<std::string> CaptionMeasurementLines() const;
    bool m_pictureCaption = false;  // the dialog's choice, kept for the session

    // response/MainFrameResponse.cpp: Tools > Frequency Response..., a window
    // of its own that rides on this window's acquisition; it is handed every
    // frame and told when the line goes and comes back.
    friend class MainFrameResponseHost;
    wxMenu* CreateToolsMenu();
    void OnFrequencyResponse(wxCommandEvent& event);
    void ResponseSeesFrame(const DecodedFrame& frame);
    void ResponseSeesLineLost(const std::string& why);
    void ResponseSeesLineBack();
    // Closing during a sweep: the board is put back before the port closes.
    void ResponseBeforeClose();
    std::shared_ptr<MainFrameResponseHost> m_response;  // made on first use

    // app/Accessibility.cpp, app/KeyCommands.cpp, app/UserGuide.cpp: names
    // for screen readers and a visible focus, keys for the scope's common
    // actions, the user's guide.
    void MakeControlsAccessible();
    void BindKeyCommands();
    void OnKeyCommand(wxCommandEvent& event);
    void OnUserGuide(wxCommandEvent& event);

    // remote/MainFrameRemote.cpp: File > Remote Control..., the server that
    // lets scripts drive the window (RemoteControl runs their commands
    // through the handlers above), and its options file.
    friend class RemoteControl;
    wxString RemoteOptionsPath() const;
    void StartRemoteAtLaunch();
    bool StartRemote(int port);
    void StopRemote();
    std::string RemoteStatus() const;
    void PumpRemote();
    void RemoteClientChanged(bool connected, const std::string& detail);
    void OnRemoteControl(wxCommandEvent& event);
    void ApplyRemoteOptions(const RemoteOptions& options);
    RemoteOptions m_remoteOptions;
    std::unique_ptr<RemoteControl> m_remote;

    // Controls (set by CreateControls; owned by the window tree).
    WaveformPanel* m_waveformPanel = nullptr;
    wxSlider* m_syncLevelSlider = nullptr;
    wxSlider* m_syncPosSlider = nullptr;
    wxComboBox* m_scale1Combo = nullptr;
    wxComboBox* m_scale2Combo = nullptr;
    wxComboBox* m_probe1Combo = nullptr;
    wxComboBox* m_probe2Combo = nullptr;
    wxCheckBox* m_scope1Check = nullptr;
    wxCheckBox* m_scope2Check = nullptr;
    wxCheckBox* m_fft1Check = nullptr;
    wxCheckBox* m_fft2Check = nullptr;
    wxComboBox* m_syncSourceCombo = nullptr;
    wxComboBox* m_syncPolarityCombo = nullptr;
    wxComboBox* m_sweepCombo = nullptr;
    wxCheckBox* m_holdCheck = nullptr;
    wxComboBox* m_sigGen1WaveCombo = nullptr;
    wxComboBox* m_sigGen2WaveCombo = nullptr;
    wxTextCtrl* m_sigGen1FreqText = nullptr;
    wxTextCtrl* m_sigGen2FreqText = nullptr;
    wxSlider* m_sigGen1AmplSlider = nullptr;
    wxSlider* m_sigGen2AmplSlider = nullptr;
    wxStaticText* m_sigGen1AmplLabel = nullptr;  // the unit beside the typed amplitude
    wxStaticText* m_sigGen2AmplLabel = nullptr;
    // The amplitude typed in volts beside each slider, and the note under the
    // rows of what the board was last sent.
    std::array<wxTextCtrl*, 2> m_sigGenAmplText{};
    wxStaticText* m_sigGenNote = nullptr;
    std::array<std::string, 2> m_genNote;
    wxButton* m_sigGen1SetButton = nullptr;
    wxButton* m_sigGen2SetButton = nullptr;
    wxListBox* m_portList = nullptr;
    wxButton* m_refreshButton = nullptr;
    wxButton* m_defaultsButton = nullptr;
    wxCheckBox* m_logTxCheck = nullptr;
    wxTextCtrl* m_logText = nullptr;
    LogLines m_logLines;  // what the pane holds, so the oldest lines can go
    bool m_logGathering = false;
    wxString m_logGathered;  // gathered for the pane, in order (LogGathering)
    LogPace m_logPace;       // when the gathering is handed over
    wxMenu* m_loadPresetMenu = nullptr;
    std::array<wxStaticText*, 2> m_channelLabels{};

    // Acquisition and front-panel state. The steady timer beats with the
    // cycle's ticks.
    static constexpr int kTimerPeriodMs = static_cast<int>(AcquisitionCycle::kTickPeriod.count());
    wxTimer m_timer;
    std::unique_ptr<SerialPort> m_serialPort;
    AcquisitionCycle m_acquisition;        // reads m_serialPort: declared after it
    std::unique_ptr<wxTimer> m_stepTimer;  // the extra steps; made on first use
    // The front panel: the one owner of every control's value. Handlers write
    // it, ShowPanel puts it on the controls, and the board set-up, the plot,
    // captures, pictures and the settings file read it. A selector left
    // without a selection keeps the sync values commands are built from.
    PanelState m_panel;
    bool m_logTx = false;
    // The last command each generator's "Set" sent; empty until it is pressed.
    std::array<std::string, 2> m_generatorSet;

    // The port that went away and is tried again about once a second.
    ReconnectState m_reconnect;
    LineErrorBurst m_lineErrorBurst;
    int m_selectionAtClick = -1;
    // The late kit's search, its clock (a test's own, else the steady one),
    // and what it needs to know of the connection in use.
    LateKitSearch m_lateKit;
    std::function<LateKitSearch::Clock::time_point()> m_clock = [] {
        return LateKitSearch::Clock::now();
    };
    // The control strip's six groups and the two rows they flow into.
    wxWindow* m_strip = nullptr;
    std::vector<wxSizer*> m_stripGroups;
    std::array<wxSizer*, 2> m_stripRows{};
    int m_stripFirstRow = 0;
    bool m_portHandPicked = false;  // the user chose the port in use in the list
    LateKitSearch::Clock::time_point m_connectedAt{};
    std::uint64_t m_framesAtConnect = 0;

    // Preset items currently bound to OnLoadPresetItem (7000 .. 7000 + n - 1).
    int m_boundPresetItems = 0;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Varnel
