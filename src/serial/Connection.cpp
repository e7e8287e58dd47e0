// Port discovery and connection: which serial port the app talks to, and
// riding through a device that goes away and comes back under the same name.
#include <wx/wx.h>

#include "app/MainFrame.h"
#include "protocol/BoardSetup.h"
#include "serial/SerialPort.h"

namespace Varnel {

namespace {

// Opens and configures `name`. A port that opens but does not take the line
// settings is closed at once: nothing is ever written to a device whose
// settings are unknown.
bool ConnectTo(SerialPort& port, const std::string& name) {
    if (!port.Open(name)) return false;
    if (ConfigureForBoard(port)) return true;
    port.Close();
    return false;
}

// A lost port is tried again every this many 50 ms ticks (about once a second).
constexpr int kReconnectTicks = 20;
constexpr int kTimerPeriodMs = 50;

}  // namespace

void MainFrame::RefreshPortList() {
    m_portList->Clear();
    for (const std::string& name : SerialPort::EnumeratePorts()) m_portList->Append(name);
    // The highest-numbered port is the likeliest to be a freshly plugged kit.
    if (!m_portList->IsEmpty()) m_portList->SetSelection(m_portList->GetCount() - 1);
}

void MainFrame::AutoConnect() {
    const int n = static_cast<int>(m_portList->GetCount());
    if (n == 0) return;

    // The port that worked last time comes first, even if it was busy while
    // the list was built.
    if (ConnectTo(*m_serialPort, savedPortName)) {
        int selection = n - 1;
        for (int i = 0; i < n - 1; ++i) {
            if (m_portList->GetString(i) == wxString(savedPortName)) {
                selection = i;
                break;
            }
        }
        m_portList->SetSelection(selection);
        Log("Auto-connected to " + wxString(savedPortName) + "\n");
        m_acquisition.StartConnection(savedPortName);
        InitializeHardware();
        return;
    }

    for (int i = n - 1; i >= 0; --i) {
        m_acquisition.Reset();
        m_serialPort->Close();
        const std::string name = m_portList->GetString(i).ToStdString();
        if (ConnectTo(*m_serialPort, name)) {
            m_portList->SetSelection(i);
            Log("Auto-connected to " + wxString(name) + "\n");
            m_acquisition.StartConnection(name);
            InitializeHardware();
            savedPortName = name;
            return;
        }
    }
    Log("Auto-connect failed - select port manually\n");
}

void MainFrame::OpenSelectedPort() {
    const int selection = m_portList->GetSelection();
    if (selection == wxNOT_FOUND) return;
    const std::string name = m_portList->GetString(selection).ToStdString();

    StopWaitingForLostPort();
    m_timer.Stop();
    m_acquisition.Reset();

    m_serialPort->Close();
    if (!m_serialPort->Open(name)) {
        Log("Failed to open " + wxString(name) + "\n");
        return;
    }
    if (!ConfigureForBoard(*m_serialPort)) {
        m_serialPort->Close();
        Log("Failed to configure " + wxString(name) + "\n");
        return;
    }
    Log("Opened " + wxString(name) + "\n");
    m_acquisition.StartConnection(name);
    InitializeHardware();
    m_timer.Start(kTimerPeriodMs, wxTIMER_CONTINUOUS);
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
    if (!m_serialPort || !m_serialPort->IsOpen() || !m_serialPort->DeviceGone()) return;
    const std::string name = m_serialPort->Name();
    Log("Lost " + wxString(name) + "\n");
    m_serialPort->Close();
    m_acquisition.Reset();
    m_lostPortName = name;
    m_reconnectTicks = 0;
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
    if (++m_reconnectTicks < kReconnectTicks) return;
    m_reconnectTicks = 0;
    // Opening never waits (no carrier wait, non-blocking), so a try costs
    // the tick a fraction of a millisecond.
    const std::string name = m_lostPortName;
    if (!ConnectTo(*m_serialPort, name)) return;
    StopWaitingForLostPort();
    Log("Reconnected to " + wxString(name) + "\n");
    m_acquisition.StartConnection(name);
    InitializeHardware();
}

void MainFrame::StopWaitingForLostPort() {
    m_lostPortName.clear();
    m_reconnectTicks = 0;
}

}  // namespace Varnel
