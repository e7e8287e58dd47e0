// The acquisition cycle: one step per 50 ms timer tick. The board sends
// samples only when asked, so the tick asks for one frame at a time, reads what
// has arrived, and asks again as soon as a frame is decoded or given up on.
#include <cstdint>

#include <wx/wx.h>

#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"
#include "serial/SerialPort.h"

namespace Varnel {

namespace {

// A request unanswered for this many ticks is sent again.
constexpr int kRetryTicks = 10;
// Consecutive empty reads allowed in one call: before any data arrives in that
// call, and after each read that brought data. A tick keeps reading for as
// long as data flows, which is what lets a 131 kB frame complete at 115200 baud.
constexpr int kEmptyReadsBeforeData = 200;
constexpr int kEmptyReadsAfterData = 100;
constexpr int kReadChunk = 128;

wxString SamplesLine(const std::vector<std::int16_t>& s) {
    auto at = [&](std::size_t i) { return i < s.size() ? int(s[i]) : 0; };
    return wxString::Format("Pts: %d %d %d %d %d %d\n", at(0), at(1), at(2), at(3), at(4), at(5));
}

}  // namespace

void MainFrame::OnTimer(wxTimerEvent&) {
    if (m_hold) return;
    if (!m_serialPort || !m_serialPort->IsOpen()) return;

    if (m_framePending) {
        ++m_pendingTicks;
        if (m_pendingTicks >= kRetryTicks) {
            m_framePending = false;
            m_pendingTicks = 0;
        }
    }
    ProcessIncomingData();
    if (!m_framePending) RequestFrame();
}

void MainFrame::RequestFrame() {
    if (!m_serialPort || !m_serialPort->IsOpen()) {
        Log("Port not open\n");
        return;
    }
    m_rxBuffer.Clear();
    m_framePending = true;
    m_pendingTicks = 0;
    m_serialPort->Write(reinterpret_cast<const std::uint8_t*>(kFrameRequest.data()),
                        static_cast<int>(kFrameRequest.size()));
    if (m_logTx) Log(wxString(kFrameRequest.data(), kFrameRequest.size()));
}

void MainFrame::ProcessIncomingData() {
    try {
        ProcessIncomingDataUnguarded();
    } catch (...) {
        // Whatever was buffered stays; the next ticks carry on from there.
        Log("Error: Exception in ProcessIncomingData\n");
    }
}

void MainFrame::ProcessIncomingDataUnguarded() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;

    int budget = kEmptyReadsBeforeData;
    std::uint8_t chunk[kReadChunk];
    while (m_framePending && budget > 0) {
        const int got = m_serialPort->Read(chunk, kReadChunk);
        if (got < 1) {
            --budget;
            continue;
        }
        budget = kEmptyReadsAfterData;
        if (m_rxBuffer.Append(chunk, static_cast<std::size_t>(got)) !=
            FrameAssembler::Status::FrameReady) {
            continue;
        }

        m_rxBuffer.TakeFrame(m_frame);
        const FrameHeader& h = m_frame.header;
        if (m_logTx) {
            Log(wxString::Format("RX: Points=%u SyncPos=%i uV/cnt=%u,%u Range=%u,%u Pts=%d\n",
                                 h.Points(), h.SyncPos(), h.UvPerCnt1(), h.UvPerCnt2(), h.Range1(),
                                 h.Range2(), int(m_frame.channel1.size())));
            Log(SamplesLine(m_frame.channel1));
            Log(SamplesLine(m_frame.channel2));
        }
        if (m_waveformPanel) m_waveformPanel->SetFrameData(m_frame.channel1, m_frame.channel2, h);
        m_framePending = false;
        m_pendingTicks = 0;
    }
}

}  // namespace Varnel
