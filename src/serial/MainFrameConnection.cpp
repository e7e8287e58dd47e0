// Port discovery and connection: which serial port the app talks to, and
// riding through a device that goes away and comes back under the same name.
#include <wx/wx.h>

#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/GeneratorRow.h"
#include "serial/BoardPort.h"
#include "serial/PortNames.h"
#include "serial/SerialPort.h"

namespace Varnel {

namespace {

bool ConnectTo(SerialPort& port, const std::string& name) {
    return OpenForBoard(port, name) == BoardPortOpen::Opened;
}

}  // namespace

// The list always names the port in use: the open port does not enumerate
// (it is held exclusively), so it is put back in its place and selected.
void MainFrame::RefreshPortList() {
    const std::string connected =
        m_serialPort && m_serialPort->IsOpen() ? m_serialPort->Name() : std::string();
    ShowPortList(MakePortList(SerialPort::EnumeratePorts(), connected));
}

void MainFrame::ShowPortList(const PortListView& view) {
    m_portList->Clear();
    for (const std::string& name : view.names) m_portList->Append(name);
    if (view.selection >= 0) m_portList->SetSelection(view.selection);
}

// After a connection: the entry of the port now in use, added when the list
// was built while that port was busy or gone.
void MainFrame::SelectConnectedPort(const std::string& name) {
    std::vector<std::string> shown;
    for (unsigned i = 0; i < m_portList->GetCount(); ++i) {
        shown.push_back(m_portList->GetString(i).ToStdString());
    }
    const PortListView view = MakePortList(shown, name);
    if (view.names == shown) {
        m_portList->SetSelection(view.selection);
    } else {
        ShowPortList(view);
    }
}

// Every connection ends in the same place: the list names the port, the
// banner of the trouble before goes, the board takes the whole panel and any
// generator the user has Set since the start.
void MainFrame::Connected(const std::string& name) {
    m_connectedAt = m_clock();
    m_framesAtConnect = m_acquisition.FramesDecoded();
    SelectConnectedPort(name);
    SetNotice(std::string());
    m_acquisition.StartConnection(name);
    InitializeHardware();
    ResendGenerators();
    // What a board just connected plays is not known until a Set reaches it.
    for (std::size_t g = 0; g < 2; ++g) {
        if (m_generatorSet[g].empty()) SetGeneratorNote(g, kGeneratorNotKnown);
    }
}

void MainFrame::AutoConnect() {
    const int n = static_cast<int>(m_portList->GetCount());
    if (n == 0) {
        Log(_("No port found") + "\n");
        SetNotice(_("No port found").utf8_string());
        return;
    }

    // The port that worked last time comes first, even if it was busy while
    // the list was built.
    if (ConnectTo(*m_serialPort, savedPortName)) {
        Log(wxString::Format(_("Auto-connected to %s"), savedPortName) + "\n");
        Connected(savedPortName);
        return;
    }

    for (int i = n - 1; i >= 0; --i) {
        m_acquisition.Reset();
        m_serialPort->Close();
        const std::string name = m_portList->GetString(i).ToStdString();
        if (ConnectTo(*m_serialPort, name)) {
            Log(wxString::Format(_("Auto-connected to %s"), name) + "\n");
            Connected(name);
            savedPortName = name;
            return;
        }
    }
    Log(_("Auto-connect failed - select port manually") + "\n");
    SetNotice(_("Auto-connect failed - select port manually").utf8_string());
}

void MainFrame::OpenSelectedPort() {
    const int selection = m_portList->GetSelection();
    if (selection == wxNOT_FOUND) return;
    const std::string name = m_portList->GetString(selection).ToStdString();

    StopWaitingForLostPort();
    m_lateKit.UserPicked();
    m_portHandPicked = true;
    m_timer.Stop();
    m_acquisition.Reset();

    m_serialPort->Close();
    const BoardPortOpen opened = OpenForBoard(*m_serialPort, name);
    if (opened != BoardPortOpen::Opened) {
        const wxString failed =
            wxString::Format(opened == BoardPortOpen::NotConfigured ? _("Failed to configure %s")
                                                                    : _("Failed to open %s"),
                             name);
        Log(failed + "\n");
        SetNotice(failed.utf8_string(), true);
        return;
    }
    Log(wxString::Format(_("Opened %s"), name) + "\n");
    Connected(name);
    m_timer.Start(static_cast<int>(AcquisitionCycle::kTickPeriod.count()), wxTIMER_CONTINUOUS);
    savedPortName = name;
}

void MainFrame::OnRefreshPorts(wxCommandEvent&) {
    StopWaitingForLostPort();
    RefreshPortList();
}

void MainFrame::OnPortSelected(wxCommandEvent&) {
    OpenSelectedPort();
}

// A click on the entry that is already selected raises no selection event, so
// without this a user whose only port was lost could not reconnect by hand.
void MainFrame::OnPortListClick(wxMouseEvent& event) {
    m_selectionAtClick = m_portList->GetSelection();
    const int hit = m_portList->HitTest(event.GetPosition());
    // After the list has handled the click: only a click that left the
    // selection where it was (on the selected entry) is ours to handle.
    CallAfter([this, hit] {
        if (hit != wxNOT_FOUND && hit == m_selectionAtClick &&
            m_portList->GetSelection() == m_selectionAtClick) {
            ReopenSelectedIfDisconnected();
        }
    });
    event.Skip();
}

void MainFrame::OnPortDoubleClicked(wxCommandEvent&) {
    ReopenSelectedIfDisconnected();
}

void MainFrame::ReopenSelectedIfDisconnected() {
    const int selection = m_portList->GetSelection();
    if (selection == wxNOT_FOUND) return;
    const std::string name = m_portList->GetString(selection).ToStdString();
    if (m_serialPort->IsOpen() && m_serialPort->Name() == name) return;
    OpenSelectedPort();
}

void MainFrame::CheckLineHealth() {
    if (!m_serialPort || !ReconnectState::DeviceLost(*m_serialPort)) return;
    const std::string name = m_serialPort->Name();
    Log(wxString::Format(_("Lost %s"), name) + "\n");
    m_serialPort->Close();
    m_acquisition.Reset();
    m_reconnect.Start(name);
    SetNotice(wxString::Format(_("Lost %s: waiting for it to come back"), name).utf8_string(),
              true);
    ResponseSeesLineLost(wxString::Format(_("Lost %s"), name).utf8_string());
}

// Once a tick: the driver's line errors would otherwise go unseen, because
// the reads they spoil are simply retried.
void MainFrame::ReportLineErrors() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    const std::string note =
        m_lineErrorBurst.Note(m_serialPort->Name(), m_serialPort->TakeLineErrors());
    if (!note.empty()) Log(wxString::FromUTF8(note));
}

void MainFrame::TryReconnect() {
    const std::string name = m_reconnect.PortName();
    // Opening never waits (no carrier wait, non-blocking), so a try costs
    // the tick a fraction of a millisecond.
    if (!m_reconnect.Tick([this](const std::string& n) { return ConnectTo(*m_serialPort, n); })) {
        return;
    }
    Log(wxString::Format(_("Reconnected to %s"), name) + "\n");
    Connected(name);
    ResponseSeesLineBack();
}

void MainFrame::StopWaitingForLostPort() {
    m_reconnect.Stop();
}

void MainFrame::LookForLateKit() {
    const LateKitSearch::Clock::time_point now = m_clock();
    const bool polled = m_lateKit.PollDue(now);
    if (!polled && !m_lateKit.Trying()) return;
    LineStatus line;
    if (m_serialPort->IsOpen()) {
        line.port = m_serialPort->Name();
        line.handPicked = m_portHandPicked;
        line.answered = m_acquisition.FramesDecoded() > m_framesAtConnect;
        line.noAnswer = !line.answered && now - m_connectedAt >= AcquisitionCycle::kNoAnswerNotice;
        line.receiving = m_acquisition.BufferedBytes() > 0;
    }
    const std::vector<std::string> present =
        polled ? SerialPort::PresentPorts() : std::vector<std::string>();
    ApplyLateKitStep(m_lateKit.Step(now, line, polled, present));
}

void MainFrame::ApplyLateKitStep(const SearchStep& step) {
    for (const std::string& line : step.log) Log(wxString::FromUTF8(line));
    if (step.listChanged) RefreshPortList();
    switch (step.action) {
        case SearchStep::Action::Nothing:
            return;
        case SearchStep::Action::Try: {
            m_acquisition.Reset();
            m_serialPort->Close();
            const bool opened = ConnectTo(*m_serialPort, step.port);
            if (opened) {
                m_portHandPicked = false;
                Connected(step.port);
            }
            ApplyLateKitStep(m_lateKit.Opened(opened));
            return;
        }
        case SearchStep::Action::Keep:
            // The kit is found: a port lost before is no longer waited for.
            StopWaitingForLostPort();
            savedPortName = step.port;
            SetNotice(std::string());
            return;
        case SearchStep::Action::GoBack:
            m_acquisition.Reset();
            m_serialPort->Close();
            if (!step.port.empty() && ConnectTo(*m_serialPort, step.port)) {
                Connected(step.port);
            } else {
                RefreshPortList();
            }
            return;
    }
}

void MainFrame::SetNotice(const std::string& text, bool staleFrame) {
    if (m_waveformPanel) m_waveformPanel->SetNotice(text, staleFrame);
}

}  // namespace Varnel
