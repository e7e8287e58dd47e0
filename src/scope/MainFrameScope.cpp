// Autoset, Run/Stop and Single, the trigger mode, and what the plot says about
// them: the Scope menu and group, their keys, and the frames' way through the
// run control. The decisions are the core's (AutosetSession, RunControl,
// DecideTrigger); this file shows them and sends what they say.
#include <chrono>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/slider.h>

#include "analysis/Trigger.h"
#include "app/ControlIds.h"
#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"
#include "serial/SerialPort.h"
#include "text/Translate.h"

namespace Varnel {

namespace {

static_assert(SameText(kAutosetRunningText, "Autoset…"), "the running text is the catalog's key");

// "Autoset…" holds more than ASCII: looked up as the UTF-8 it is.
wxString TrText(const char* english) {
    return wxString::FromUTF8(Tr(english));
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// How long the level line stays after the slider stops.
constexpr std::chrono::seconds kLevelLineFor{2};

bool IsScopeControl(int id) {
    return id >= ID_Autoset && id <= ID_TriggerNormal;
}

}  // namespace

wxMenu* MainFrame::CreateScopeMenu() {
    auto* menu = new wxMenu;
    menu->Append(ID_Autoset, _("Autoset") + "\tCtrl+Shift+A",
                 _("Find the scales, sweep and sync that show the signals"));
    menu->Append(ID_UndoAutoset, _("Undo Autoset") + "\tCtrl+Z",
                 _("Put the panel back as before Autoset"));
    menu->AppendSeparator();
    menu->Append(ID_RunStop, _("Run/Stop"),
                 _("Stop or resume the acquisition (Space on the plot)"));
    menu->Append(ID_Single, _("Single") + "\tCtrl+Shift+S",
                 _("Take the next triggered frame and stop"));
    menu->AppendSeparator();
    menu->AppendRadioItem(ID_TriggerAuto, _("Trigger Auto"), _("Show every frame"));
    menu->AppendRadioItem(ID_TriggerNormal, _("Trigger Normal"), _("Show only triggered frames"));
    menu->AppendSeparator();
    auto* averaging = new wxMenu;
    for (int i = 0; i <= ID_AverageLast - ID_AverageFirst; ++i) {
        const int n = kAveragingCounts[i];
        averaging->AppendRadioItem(
            ID_AverageFirst + i,
            n == 1 ? _("Off") : wxString::Format(wxPLURAL("%d frames", "%d frames", n), n));
    }
    menu->AppendSubMenu(averaging, _("Averaging"), _("Show the mean of the last frames"));
    Bind(wxEVT_MENU, &MainFrame::OnAveraging, this, ID_AverageFirst, ID_AverageLast);
    auto* persistence = new wxMenu;
    const char* levels[] = {wxTRANSLATE("Off"), wxTRANSLATE("Short"), wxTRANSLATE("Long"),
                            wxTRANSLATE("Infinite")};
    for (int i = 0; i <= ID_PersistenceLast - ID_PersistenceFirst; ++i)
        persistence->AppendRadioItem(ID_PersistenceFirst + i, wxGetTranslation(levels[i]));
    menu->AppendSubMenu(persistence, _("Persistence"), _("Keep older traces on screen, fading"));
    menu->Append(ID_ClearPersistence, _("Clear Persistence") + "\tCtrl+Shift+C",
                 _("Empty the screen of older traces"));
    Bind(wxEVT_MENU, &MainFrame::OnPersistence, this, ID_PersistenceFirst, ID_PersistenceLast);
    Bind(wxEVT_MENU, &MainFrame::OnClearPersistence, this, ID_ClearPersistence);
    m_scopeMenu = menu;
    Bind(wxEVT_MENU, &MainFrame::OnAutoset, this, ID_Autoset);
    Bind(wxEVT_MENU, &MainFrame::OnUndoAutoset, this, ID_UndoAutoset);
    Bind(wxEVT_MENU, &MainFrame::OnRunStop, this, ID_RunStop);
    Bind(wxEVT_MENU, &MainFrame::OnSingle, this, ID_Single);
    Bind(wxEVT_MENU, &MainFrame::OnTriggerModeMenu, this, ID_TriggerAuto, ID_TriggerNormal);
    return menu;
}

void MainFrame::BindScopeCommands() {
    if (m_waveformPanel) {
        m_waveformPanel->SetSpaceHandler([this] { ToggleRunStop(); });
        m_waveformPanel->SetButtonHandler([this](int button) {
            wxCommandEvent event(wxEVT_MENU, button == 0 ? ID_Autoset : ID_Single);
            if (button == 0) {
                OnAutoset(event);
            } else {
                OnSingle(event);
            }
        });
    }
    // Any other control touched while Autoset runs cancels it first (the
    // panel goes back), then does what it does. Bound here, these run before
    // the controls' own handlers.
    for (const auto type : {wxEVT_COMBOBOX, wxEVT_CHECKBOX, wxEVT_BUTTON, wxEVT_MENU})
        Bind(type, &MainFrame::CancelAutosetOnControl, this);
    for (const auto type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(type, &MainFrame::OnScopeScroll, this);
    ShowScopeState();
}

void MainFrame::CancelAutosetOnControl(wxEvent& event) {
    event.Skip();
    if (!m_autoset.Running() || IsScopeControl(event.GetId())) return;
    ApplyAutoset(m_autoset.Cancel());
    // The panel from before is back on every control, the one touched
    // included; give that one the user's value again for its own handler.
    wxObject* source = event.GetEventObject();
    if (auto* combo = wxDynamicCast(source, wxComboBox)) {
        combo->SetSelection(static_cast<wxCommandEvent&>(event).GetInt());
    } else if (auto* box = wxDynamicCast(source, wxCheckBox)) {
        box->SetValue(static_cast<wxCommandEvent&>(event).GetInt() != 0);
    } else if (auto* slider = wxDynamicCast(source, wxSlider)) {
        slider->SetValue(static_cast<wxScrollEvent&>(event).GetPosition());
    }
}

void MainFrame::OnScopeScroll(wxScrollEvent& event) {
    CancelAutosetOnControl(event);
    // The slider's own handler runs after this one, stores the level and
    // shows it, with the line.
    if (event.GetId() == ID_SyncLevel) m_levelLineUntil = Clock::now() + kLevelLineFor;
}

bool MainFrame::AcquisitionHeld() const {
    if (m_autoset.Running()) return false;
    return m_panel.hold || m_run.GetState() == RunControl::State::Single;
}

void MainFrame::OnAutoset(wxCommandEvent&) {
    if (m_autoset.Running()) return;
    if (!m_serialPort || !m_serialPort->IsOpen()) {
        Log(_("Port not open") + "\n");
        SetNotice(_("Autoset: port not open").utf8_string());
        return;
    }
    Log(TrText("Autoset…") + "\n");
    m_acquisition.SetManualRequests(true);
    ApplyAutoset(m_autoset.Start(m_panel, m_acquisition.FramePending(), Clock::now()));
}

void MainFrame::OnUndoAutoset(wxCommandEvent&) {
    if (m_autoset.Running()) {
        ApplyAutoset(m_autoset.Cancel());
        return;
    }
    if (!m_autoset.CanUndo()) return;
    ApplyAutoset(m_autoset.Undo(m_panel));
    Log(_("Autoset undone") + "\n");
}

void MainFrame::ApplyAutoset(const AutosetSession::Action& a) {
    using Kind = AutosetSession::Action::Kind;
    if (a.kind == Kind::None) return;
    // Autoset's panels differ from the panel only in what it sets; Hold,
    // generators, probes and boxes are the user's.
    PanelState next = a.panel;
    next.hold = m_panel.hold;
    ShowPanel(next);
    for (const std::string& command : a.commands) SendCommand(command);
    if (a.kind == Kind::Measure) {
        SetNotice(Tr("Autoset…"));
        if (a.request) RequestFrame();
    } else {
        m_acquisition.SetManualRequests(m_run.ManualRequests());
        if (!a.message.empty()) Log(wxString::FromUTF8(a.message + "\n"));
        if (a.kind == Kind::Failed) {
            // Kept over the frames that follow for a while, or it would go with the next.
            m_scopeNotice = a.message;
            m_scopeNoticeUntil = Clock::now() + std::chrono::seconds(5);
        }
        SetNotice(ScopeNotice());
        if (a.kind == Kind::Done && !AcquisitionHeld()) RequestFrame();
    }
    if (m_scopeMenu) m_scopeMenu->Enable(ID_UndoAutoset, m_autoset.CanUndo());
    ShowScopeState();
}

void MainFrame::OnRunStop(wxCommandEvent&) {
    ToggleRunStop();
}

void MainFrame::ToggleRunStop() {
    // Run/Stop is the Hold box; a single shot, armed or taken, ends in RUN.
    const bool running = m_run.GetState() == RunControl::State::Run;
    const bool hold = running;
    m_holdCheck->SetValue(hold);
    wxCommandEvent event(wxEVT_CHECKBOX, ID_Hold);
    event.SetEventObject(m_holdCheck);
    event.SetInt(hold ? 1 : 0);
    m_holdCheck->ProcessWindowEvent(event);
}

void MainFrame::HoldChanged() {
    m_run.SetHold(m_panel.hold);
    m_acquisition.SetManualRequests(m_autoset.Running());
    ShowScopeState();
}

void MainFrame::OnSingle(wxCommandEvent&) {
    if (!m_serialPort || !m_serialPort->IsOpen()) {
        Log(_("Port not open") + "\n");
        SetNotice(_("Single: port not open").utf8_string());
        return;
    }
    if (m_autoset.Running()) ApplyAutoset(m_autoset.Cancel());
    // Single arms from any state; Hold goes off, as a bench scope's Single
    // leaves Stop.
    if (m_panel.hold) {
        m_panel.hold = false;
        m_holdCheck->SetValue(false);
    }
    const bool stale = m_acquisition.FramePending();
    m_run.ArmSingle(Clock::now(), stale, m_frameTime);
    m_acquisition.SetManualRequests(true);
    if (!stale) RequestFrame();
    ShowScopeState();
}

void MainFrame::OnTriggerModeMenu(wxCommandEvent& event) {
    m_run.SetMode(event.GetId() == ID_TriggerNormal ? RunControl::Mode::Normal
                                                    : RunControl::Mode::Auto);
    ShowScopeState();
}

void MainFrame::OnAveraging(wxCommandEvent& event) {
    m_averager.SetCount(kAveragingCounts[event.GetId() - ID_AverageFirst]);
    ShowScopeState();
}

void MainFrame::OnPersistence(wxCommandEvent& event) {
    if (m_waveformPanel)
        m_waveformPanel->SetPersistence(
            static_cast<PersistenceLevel>(event.GetId() - ID_PersistenceFirst));
}

void MainFrame::OnClearPersistence(wxCommandEvent&) {
    if (m_waveformPanel) m_waveformPanel->ClearPersistence();
}

const DecodedFrame& MainFrame::AveragedFrame(const DecodedFrame& frame) {
    // Any change of what the frames are taken with starts the average and
    // the persistence layer again: scales, sweep, sync, probes, generators.
    // The shape of the frames is checked by the averager itself.
    PanelState settings = m_panel;
    settings.hold = m_averagedPanel.hold;
    settings.fft = m_averagedPanel.fft;
    settings.scope = m_averagedPanel.scope;
    if (!(settings == m_averagedPanel)) {
        m_averager.Restart();
        if (m_waveformPanel) m_waveformPanel->ClearPersistence();
        m_averagedPanel = settings;
    }
    if (!m_averager.On()) {
        m_shownAveraged = 0;
        return frame;
    }
    m_averager.Add(frame, m_averaged);
    m_shownAveraged = m_averager.Filled();
    return m_averaged;
}

bool MainFrame::PassFrameThroughScope(const DecodedFrame& frame) {
    const Clock::time_point now = Clock::now();
    if (m_lastFrameAt)
        m_frameTime = std::max<Clock::duration>(now - *m_lastFrameAt, m_frameTime / 4);
    m_lastFrameAt = now;
    if (m_autoset.Running()) {
        if (m_waveformPanel)
            m_waveformPanel->SetFrameData(frame.channel1, frame.channel2, frame.header);
        ApplyAutoset(m_autoset.OnFrame(frame, now));
        return false;
    }
    // X-Y has no time axis and so no trigger to tell about.
    m_triggered.reset();
    if (m_panel.sweep != 0) {
        const std::vector<std::int16_t>& source =
            m_panel.syncSource == 1 ? frame.channel2 : frame.channel1;
        m_triggered = DecideTrigger(source.data(), source.size(),
                                    {m_panel.syncPolarity, m_panel.syncPosition, m_panel.syncLevel})
                          .triggered;
    }
    const RunControl::State before = m_run.GetState();
    const RunControl::Verdict verdict = m_run.OnFrame(m_triggered.value_or(true), now);
    if (before == RunControl::State::Wait && m_run.GetState() == RunControl::State::Single)
        m_acquisition.SetManualRequests(false);  // held now: nothing more is asked for
    ShowScopeState();
    switch (verdict) {
        case RunControl::Verdict::Show:
            return true;
        case RunControl::Verdict::KeepLast:
            return false;
        case RunControl::Verdict::Drop:
            if (m_run.GetState() == RunControl::State::Wait) RequestFrame();
            return false;
    }
    return false;
}

void MainFrame::ShowScopeState() {
    if (!m_waveformPanel) return;
    if (m_run.GetState() == RunControl::State::Run && m_panel.hold) m_run.SetHold(true);
    if (m_run.GetState() == RunControl::State::Stop && !m_panel.hold) m_run.SetHold(false);
    std::string status = Tr(RunControl::StateText(m_run.GetState())) + "  " +
                         Tr(RunControl::ModeText(m_run.GetMode()));
    if (m_triggered) status += "  " + (*m_triggered ? Tr("Trig'd") : Tr("Untriggered"));
    if (m_averager.On())
        status += "  " + Fill(Tr("Avg %s/%s"), {std::to_string(m_shownAveraged),
                                                std::to_string(m_averager.Count())});
    m_waveformPanel->SetStatus(status);

    std::string level;
    if (m_levelLineUntil && Clock::now() < *m_levelLineUntil) {
        const int source = m_panel.syncSource == 1 ? 1 : 0;
        if (const auto mv = ScaleMillivolts(m_panel.scale[source]))
            level = TriggerLevelText(m_panel.syncLevel, *mv);
    } else {
        m_levelLineUntil.reset();
    }
    m_waveformPanel->SetLevelLine(level);

    if (m_scopeMenu) {
        m_scopeMenu->Check(
            m_run.GetMode() == RunControl::Mode::Normal ? ID_TriggerNormal : ID_TriggerAuto, true);
        m_scopeMenu->Enable(ID_UndoAutoset, m_autoset.CanUndo() || m_autoset.Running());
    }
}

std::string MainFrame::ScopeNotice() const {
    return Clock::now() < m_scopeNoticeUntil ? m_scopeNotice : std::string();
}

void MainFrame::ScopeTick() {
    if (m_autoset.Running()) ApplyAutoset(m_autoset.OnTick(Clock::now()));
    if (m_levelLineUntil && Clock::now() >= *m_levelLineUntil) ShowScopeState();
}

}  // namespace Varnel
