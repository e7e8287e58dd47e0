// The acquisition steps: the timer's tick, and the extra steps between ticks
// that take a frame as soon as it is in, drive the AcquisitionCycle and pass
// on what it produced (a frame for the panel, commands and lines for the
// log). The cycle never waits on the line, so a step costs a few
// milliseconds however the line behaves, and the window stays responsive.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <wx/wx.h>

#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"
#include "protocol/FrameLogLines.h"
#include "remote/RemoteControl.h"
#include "serial/SerialPort.h"

namespace Varnel {

namespace {

// A one-shot timer that calls back instead of raising an event: the extra
// steps need no identifier and no entry in the event table.
class StepTimer final : public wxTimer {
public:
    explicit StepTimer(std::function<void()> step) : m_step(std::move(step)) {}
    void Notify() override { m_step(); }

private:
    std::function<void()> m_step;
};

}  // namespace

void MainFrame::OnTimer(wxTimerEvent&) {
    {
        const LogGathering gathering(*this);
        RunTick();
    }
    // What this tick and the steps since the last one logged, in one append,
    // when due: a batch that waits is handed over by a later tick at the
    // latest.
    FlushLogIfDue();
}

void MainFrame::RunTick() {
    // A script's wait that ran out is answered whatever the line does.
    if (m_remote) m_remote->Tick();
    LookForLateKit();
    // Waiting for a lost port to come back goes on under Hold: the board
    // should be found again whether or not the picture is frozen; not while
    // a port that has just appeared is tried, which holds the line.
    ScopeTick();
    if (IsWaitingForLostPort() && !m_lateKit.Trying()) {
        TryReconnect();
        return;
    }
    // A generator command's pause and drain go on under Hold too: the
    // commands held back behind it must reach the board.
    if (AcquisitionHeld() && !m_acquisition.Settling()) return;
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    ProcessIncomingData();
    ReportLineErrors();
    CheckLineHealth();
}

void MainFrame::OnAcquisitionStep() {
    // A step scheduled before the timer stopped (closing, a port being opened,
    // tests that tick by hand) is one too many: the steps run with the timer.
    if (!m_timer.IsRunning()) return;
    if (IsWaitingForLostPort() || !m_serialPort || !m_serialPort->IsOpen()) return;
    const std::uint64_t framesBefore = m_acquisition.FramesDecoded();
    {
        const LogGathering gathering(*this);
        StepAcquisition(false);
        ReportLineErrors();
        CheckLineHealth();
    }
    // The pane lays out and redraws after an append: handed over with the
    // frame, its lines go to the screen in the plot's redraw, not in a
    // redraw of the window of their own.
    if (m_acquisition.FramesDecoded() != framesBefore) FlushLogIfDue();
}

void MainFrame::ScheduleAcquisitionStep() {
    // Only while the timer runs: a stopped timer (closing, a port being
    // opened, tests that tick by hand) stops the extra steps with it.
    if (!m_timer.IsRunning()) return;
    const std::optional<AcquisitionCycle::Clock::duration> in =
        m_acquisition.NextStepIn(AcquisitionHeld());
    if (!in) return;
    if (!m_stepTimer) m_stepTimer = std::make_unique<StepTimer>([this] { OnAcquisitionStep(); });
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*in).count();
    m_stepTimer->StartOnce(static_cast<int>(std::clamp<decltype(ms)>(ms, 1, 60000)));
}

void MainFrame::RequestFrame() {
    if (!m_serialPort || !m_serialPort->IsOpen()) {
        Log(_("Port not open") + "\n");
        return;
    }
    // While a generator command settles, the request is left to the end of
    // the settle, which asks afresh.
    if (m_acquisition.Request()) LogFrameRequest();
    CheckLineHealth();
    ScheduleAcquisitionStep();
}

void MainFrame::LogFrameRequest() {
    if (m_logTx) LogTraffic(wxString(kFrameRequest.data(), kFrameRequest.size()));
}

void MainFrame::ProcessIncomingData() {
    StepAcquisition(true);
}

void MainFrame::StepAcquisition(bool tick) {
    try {
        const TickOutcome outcome =
            tick ? m_acquisition.Tick(AcquisitionHeld()) : m_acquisition.Poll(AcquisitionHeld());
        if (m_logTx && outcome.drained && *outcome.drained > 0) {
            LogTraffic(wxString::Format("Drained %d bytes\n", int(*outcome.drained)));
        }
        for (const std::string& command : outcome.sent) EchoCommand(command);
        if (outcome.frameReady) ShowFrame(m_acquisition.Frame());
        if (outcome.requestSent) LogFrameRequest();
        for (const std::string& line : outcome.log) Log(wxString::FromUTF8(line));
        if (!outcome.noAnswer.empty()) SetNotice(outcome.noAnswer);
    } catch (...) {
        // Whatever was buffered stays; the next steps carry on from there.
        Log("Error: Exception in ProcessIncomingData\n");
    }
    ScheduleAcquisitionStep();
}

// The one place where a decoded frame leaves the acquisition.
void MainFrame::ShowFrame(const DecodedFrame& frame) {
    const FrameHeader& h = frame.header;
    if (m_logTx) {
        const std::string lines = FrameLogLines(frame);
        LogTraffic(wxString::FromAscii(lines.data(), lines.size()));
    }
    // Autoset's frames, a single shot's stale or untriggered ones, and
    // untriggered frames in Normal mode stop here.
    if (!PassFrameThroughScope(frame)) return;
    const DecodedFrame& shown = AveragedFrame(frame);
    ShowScopeState();
    if (m_waveformPanel) m_waveformPanel->SetFrameData(shown.channel1, shown.channel2, h);
    // A frame is the end of any trouble the banner was telling about.
    SetNotice(ScopeNotice());
    // A recording holds the frames as they are shown: averaged, when on.
    if (m_recorder.IsRecording()) RecordFrame(shown);
    // A script's query for data waits for this frame.
    if (m_remote) m_remote->FrameShown();
    ResponseSeesFrame(frame);
}

}  // namespace Varnel
