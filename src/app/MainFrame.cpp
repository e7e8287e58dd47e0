#include "app/MainFrame.h"

#include <wx/display.h>

#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include "app/AboutDialog.h"
#include "app/AppIcon.h"
#include "app/Branding.h"
#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/NativeLook.h"
#include "display/WaveformPanel.h"
#include "remote/RemoteControl.h"
#include "serial/SerialPort.h"

namespace Varnel {

std::string savedPortName;

// clang-format off
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_CLOSE(MainFrame::OnCloseWindow)
    EVT_TIMER(ID_Timer, MainFrame::OnTimer)
    EVT_LISTBOX(ID_PortList, MainFrame::OnPortSelected)
    EVT_LISTBOX_DCLICK(ID_PortList, MainFrame::OnPortDoubleClicked)
    EVT_BUTTON(ID_Refresh, MainFrame::OnRefreshPorts)
    EVT_COMBOBOX(ID_Scale1, MainFrame::OnScale1)
    EVT_COMBOBOX(ID_Scale2, MainFrame::OnScale2)
    EVT_COMBOBOX(ID_Sweep, MainFrame::OnSweep)
    EVT_COMBOBOX(ID_Probe1, MainFrame::OnProbe)
    EVT_COMBOBOX(ID_Probe2, MainFrame::OnProbe)
    EVT_COMBOBOX(ID_SyncSource, MainFrame::OnSyncSource)
    EVT_COMBOBOX(ID_SyncPolarity, MainFrame::OnSyncPolarity)
    EVT_SCROLL(MainFrame::OnSliderScroll)
    EVT_CHECKBOX(ID_Hold, MainFrame::OnHold)
    EVT_CHECKBOX(ID_FFT1, MainFrame::OnFFT1)
    EVT_CHECKBOX(ID_FFT2, MainFrame::OnFFT2)
    EVT_CHECKBOX(ID_Scope1, MainFrame::OnScope1)
    EVT_CHECKBOX(ID_Scope2, MainFrame::OnScope2)
    EVT_BUTTON(ID_Defaults, MainFrame::OnDefaults)
    EVT_COMBOBOX(ID_SigGen1Wave, MainFrame::OnSigGenWave)
    EVT_COMBOBOX(ID_SigGen2Wave, MainFrame::OnSigGenWave)
    EVT_TEXT(ID_SigGen1Freq, MainFrame::OnSigGenFreq)
    EVT_TEXT(ID_SigGen2Freq, MainFrame::OnSigGenFreq)
    EVT_TEXT(ID_SigGen1AmplText, MainFrame::OnSigGenAmplText)
    EVT_TEXT(ID_SigGen2AmplText, MainFrame::OnSigGenAmplText)
    EVT_BUTTON(ID_SigGen1Set, MainFrame::OnSigGen1Set)
    EVT_BUTTON(ID_SigGen2Set, MainFrame::OnSigGen2Set)
    EVT_MENU(ID_Close, MainFrame::OnMenuClose)
    EVT_MENU(ID_About, MainFrame::OnAbout)
    EVT_MENU(ID_Website, MainFrame::OnWebsite)
    EVT_MENU(ID_RemoteControl, MainFrame::OnRemoteControl)
    EVT_CHECKBOX(ID_LogTX, MainFrame::OnLogTX)
    EVT_MENU(ID_SavePreset, MainFrame::OnSavePreset)
    EVT_MENU(ID_BrowsePreset, MainFrame::OnBrowsePreset)
    EVT_MENU(ID_DeletePreset, MainFrame::OnDeletePreset)
    EVT_CONTEXT_MENU(MainFrame::OnContextMenu)
    EVT_MENU(ID_CopyPicture, MainFrame::OnCopyPicture)
    EVT_MENU(ID_SavePicture, MainFrame::OnSavePicture)
    EVT_MENU(ID_ExportSamples, MainFrame::OnExportSamples)
    EVT_MENU_RANGE(ID_ViewMeasurements, ID_ViewSpanLast, MainFrame::OnViewItem)
wxEND_EVENT_TABLE()
// clang-format on

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, "Varnel", wxDefaultPosition, FromDIP(wxSize(1320, 800), nullptr),
              wxDEFAULT_FRAME_STYLE),
      m_timer(this, ID_Timer),
      m_serialPort(std::make_unique<SerialPort>()),
      m_acquisition(*m_serialPort, [] { return AcquisitionCycle::Clock::now(); }) {
    SetIcons(LoadAppIcons());
    ShowThemeBackgroundOnly(this);
    // A folder that cannot be made is told in the log once the pane exists.
    const wxString settingsFolder = GetSettingsFolder();
    const wxString folderProblem = MakeSettingsFolders();

    // On POSIX a COMn entry in this folder names the device behind that port,
    // the way a Windows compatibility layer keeps its device links.
    SerialPort::SetPortsDirectory(
        wxFileName(settingsFolder, wxEmptyString).GetPathWithSep().utf8_string() + "ports");

    MigrateOldSettings();
    CreateControls();
    // Mouse events do not travel up to the frame's event table.
    m_portList->Bind(wxEVT_LEFT_DOWN, &MainFrame::OnPortListClick, this);
    for (wxSlider* slider : {m_syncPosSlider, m_sigGen1AmplSlider, m_sigGen2AmplSlider}) {
        slider->Bind(wxEVT_KEY_DOWN, &MainFrame::OnSliderKey, this);
    }
    if (!folderProblem.empty()) Log(folderProblem);
    RefreshPortList();
    Centre(wxBOTH);
    // Without a settings file the window still fits its screen.
    if (!LoadSettings(settingsFolder + PathSeparator() + "config.cfg")) PlaceWindow({});
    m_timer.Start(kTimerPeriodMs, wxTIMER_CONTINUOUS);
    AutoConnect();
    m_lateKit.Start(m_clock(), SerialPort::PresentPorts());
    StartRemoteAtLaunch();
}

// Defined here, where SerialPort is a complete type, as destroying m_serialPort requires.
MainFrame::~MainFrame() = default;

// The whole window on one display, at every scale: the stored size and
// position, or the first size centred, clamped to the work area of the
// display it opens on (the primary one when the stored place is on none).
namespace {

// The work areas of the displays connected now, the primary one first. On a
// dense screen a window manager that knows nothing of the toolkit's scale
// draws its borders in device pixels, which the toolkit's logical pixels
// cannot express: a logical pixel is kept free all round for them.
std::vector<ScreenRect> WorkAreas(double contentScale) {
    const int margin = contentScale > 1.0 ? 1 : 0;
    std::vector<ScreenRect> areas;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxDisplay display(i);
        const wxRect a = display.GetClientArea().Deflate(margin);
        const ScreenRect area{a.x, a.y, a.width, a.height};
        if (display.IsPrimary()) {
            areas.insert(areas.begin(), area);
        } else {
            areas.push_back(area);
        }
    }
    return areas;
}

}  // namespace

void MainFrame::OnShownPlace(wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown() || !m_placeOnceShown) return;
    const ScreenRect fit = *m_placeOnceShown;
    m_placeOnceShown.reset();
    CallAfter([this, fit] {
        // The frame's decorations are known now: the size is fitted again
        // to include them.
        const wxSize outer = GetSize();
        const ScreenRect again = FitWindow({fit.x, fit.y, outer.x, outer.y}, fit.width, fit.height,
                                           WorkAreas(GetContentScaleFactor()));
        SetSize(again.x, again.y, again.width, again.height, wxSIZE_FORCE);
    });
}

void MainFrame::PlaceWindow(const StoredGeometry& stored) {
    const std::vector<ScreenRect> areas = WorkAreas(GetContentScaleFactor());
    // A coordinate not stored is the window's own (-1 keeps it, by the
    // toolkit's rule): centred at first, as the constructor put it.
    StoredGeometry wanted = stored;
    const wxRect now = GetRect();
    if (wanted.x == -1) wanted.x = now.x;
    if (wanted.y == -1) wanted.y = now.y;
    if (wanted.width <= 0) wanted.width = now.width;
    if (wanted.height <= 0) wanted.height = now.height;
    const wxSize first = FromDIP(wxSize(1320, 800), nullptr);
    const ScreenRect fit = FitWindow(wanted, first.x, first.y, areas);
    SetSize(fit.x, fit.y, fit.width, fit.height, wxSIZE_FORCE);
    // A window manager places a new window by its own rule (openbox: the
    // top left of the free space) unless the place is marked as the user's.
    if (!IsShown()) {
        RequestUserPosition(this, fit.x, fit.y);
        // And where that is not enough, the place is asked for again once
        // the window is on screen, when every window manager honours a move.
        m_placeOnceShown = fit;
        if (!m_placeHandlerBound) {
            Bind(wxEVT_SHOW, &MainFrame::OnShownPlace, this);
            m_placeHandlerBound = true;
        }
    }
}

void MainFrame::Log(const wxString& text) {
    Gather(text, false);
}

void MainFrame::LogTraffic(const wxString& text) {
    Gather(text, true);
}

void MainFrame::Gather(const wxString& text, bool traffic) {
    if (!m_logText || text.empty()) return;
    m_logGathered += text;
    m_logPace.Gathered(traffic);
    if (!m_logGathering) FlushLog();
}

void MainFrame::FlushLog() {
    if (m_logGathered.empty()) return;
    wxString text;
    text.swap(m_logGathered);
    m_logPace.Handed(m_clock());
    AppendToLogPane(text);
}

void MainFrame::FlushLogIfDue() {
    if (m_logPace.Due(m_clock())) FlushLog();
}

void MainFrame::AppendToLogPane(const wxString& text) {
    if (!m_logText) return;
    m_logText->AppendText(text);
    if (const int drop = m_logLines.Append(text.utf8_string())) {
        const long end = m_logText->XYToPosition(0, drop);
        if (end > 0) m_logText->Remove(0, end);
    }
}

void MainFrame::OnCloseWindow(wxCloseEvent& event) {
    SaveSettings(GetSettingsFolder() + PathSeparator() + "config.cfg");
    // A picture or capture still being written is finished, not lost.
    FinishFileWrites();
    // No script may change the panel once the settings are saved.
    if (m_remote) m_remote->StopServer();
    ResponseBeforeClose();
    m_timer.Stop();
    FlushLog();  // no tick is left to hand it over
    m_serialPort->Close();
    event.Skip();
}

void MainFrame::OnMenuClose(wxCommandEvent&) {
    // Forced, so the close cannot be vetoed, yet it still goes through OnCloseWindow and saves the
    // settings.
    Close(true);
}

void MainFrame::OnAbout(wxCommandEvent&) {
    ShowAboutDialog(this);
}

void MainFrame::OnWebsite(wxCommandEvent&) {
    wxLaunchDefaultBrowser(Branding::kMakerUrl, 0);
}

}  // namespace Varnel
