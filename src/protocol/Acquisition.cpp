// The acquisition tick: the timer drives the AcquisitionCycle one step and
// passes on what it produced (a frame for the panel, lines for the log). The
// cycle never waits on the line, so a tick costs a few milliseconds however
// the line behaves, and the window stays responsive.
#include <cstdint>

#include <wx/wx.h>

#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"
#include "serial/SerialPort.h"

namespace Varnel {

namespace {

wxString SamplesLine(const std::vector<std::int16_t>& s) {
    auto at = [&](std::size_t i) { return i < s.size() ? int(s[i]) : 0; };
    return wxString::Format("Pts: %d %d %d %d %d %d\n", at(0), at(1), at(2), at(3), at(4), at(5));
}

}  // namespace

void MainFrame::OnTimer(wxTimerEvent&) {
    // Waiting for a lost port to come back goes on under Hold: the board
    // should be found again whether or not the picture is frozen.
    if (IsWaitingForLostPort()) {
        TryReconnect();
        return;
    }
    if (m_hold) return;
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    ProcessIncomingData();
    ReportLineErrors();
    CheckLineHealth();
}

void MainFrame::RequestFrame() {
    if (!m_serialPort || !m_serialPort->IsOpen()) {
        Log("Port not open\n");
        return;
    }
    m_acquisition.Request();
    LogFrameRequest();
    CheckLineHealth();
}

void MainFrame::LogFrameRequest() {
    if (m_logTx) Log(wxString(kFrameRequest.data(), kFrameRequest.size()));
}

void MainFrame::ProcessIncomingData() {
    try {
        const TickOutcome outcome = m_acquisition.Tick();
        if (outcome.frameReady) ShowFrame(m_acquisition.Frame());
        if (outcome.requestSent) LogFrameRequest();
        for (const std::string& line : outcome.log) Log(wxString::FromUTF8(line));
    } catch (...) {
        // Whatever was buffered stays; the next ticks carry on from there.
        Log("Error: Exception in ProcessIncomingData\n");
    }
}

void MainFrame::ShowFrame(const DecodedFrame& frame) {
    const FrameHeader& h = frame.header;
    if (m_logTx) {
        Log(wxString::Format("RX: Points=%u SyncPos=%i uV/cnt=%u,%u Range=%u,%u Pts=%d\n",
                             h.Points(), h.SyncPos(), h.UvPerCnt1(), h.UvPerCnt2(), h.Range1(),
                             h.Range2(), int(frame.channel1.size())));
        Log(SamplesLine(frame.channel1));
        Log(SamplesLine(frame.channel2));
    }
    if (m_waveformPanel) m_waveformPanel->SetFrameData(frame.channel1, frame.channel2, h);
    if (m_recorder.IsRecording()) RecordFrame(frame);
}

}  // namespace Varnel
