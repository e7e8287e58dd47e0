// Port discovery and connection: which serial port the app talks to.
#include <wx/wx.h>

#include "app/MainFrame.h"
#include "protocol/BoardSetup.h"
#include "serial/SerialPort.h"

namespace Varnel {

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
    if (m_serialPort->Open(savedPortName) && ConfigureForBoard(*m_serialPort)) {
        int selection = n - 1;
        for (int i = 0; i < n - 1; ++i) {
            if (m_portList->GetString(i) == wxString(savedPortName)) {
                selection = i;
                break;
            }
        }
        m_portList->SetSelection(selection);
        Log("Auto-connected to " + wxString(savedPortName) + "\n");
        InitializeHardware();
        return;
    }

    for (int i = n - 1; i >= 0; --i) {
        m_framePending = false;
        m_pendingTicks = 0;
        m_serialPort->Close();
        const std::string name = m_portList->GetString(i).ToStdString();
        if (m_serialPort->Open(name) && ConfigureForBoard(*m_serialPort)) {
            m_portList->SetSelection(i);
            Log("Auto-connected to " + wxString(name) + "\n");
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

    m_timer.Stop();
    m_framePending = false;
    m_pendingTicks = 0;
    m_rxBuffer.Clear();

    m_serialPort->Close();
    if (!m_serialPort->Open(name)) {
        Log("Failed to open " + wxString(name) + "\n");
        return;
    }
    if (!ConfigureForBoard(*m_serialPort)) {
        Log("Failed to configure " + wxString(name) + "\n");
        return;
    }
    Log("Opened " + wxString(name) + "\n");
    InitializeHardware();
    m_timer.Start(50, wxTIMER_CONTINUOUS);
    savedPortName = name;
}

void MainFrame::OnRefreshPorts(wxCommandEvent&) {
    RefreshPortList();
}

void MainFrame::OnPortSelected(wxCommandEvent&) {
    OpenSelectedPort();
}

}  // namespace Varnel
