// The remote control from the window's side: File > Remote Control..., the
// server started at launch when remote.cfg or --remote asks for it, the log
// lines and the plot's "Remote" corner while a script is connected.
#include <functional>
#include <optional>
#include <string>

#include <wx/spinctrl.h>
#include <wx/wx.h>

#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteOptions.h"
#include "settings/AtomicFile.h"
#include "settings/FsPath.h"

namespace Varnel {

namespace {

// On or off, the port, and the server's state as it is now (refreshed while
// the dialog is open, so a client coming or going shows).
class RemoteControlDialog : public wxDialog {
public:
    RemoteControlDialog(wxWindow* parent, const RemoteOptions& options,
                        std::function<std::string()> status)
        : wxDialog(parent, wxID_ANY, _("Remote Control")),
          m_status(std::move(status)),
          m_timer(this) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_enabled = new wxCheckBox(this, ID_RemoteEnabled,
                                   _("Let scripts on this computer control Varnel"));
        m_enabled->SetValue(options.enabled);
        sizer->Add(m_enabled, 0, wxALL, 10);

        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, _("Port:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 6);
        m_port = new wxSpinCtrl(this, ID_RemotePort, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxSP_ARROW_KEYS, 1, 65535, options.port);
        row->Add(m_port, 0, wxALIGN_CENTER_VERTICAL);
        sizer->Add(row, 0, wxLEFT | wxRIGHT, 10);

        auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
        statusRow->Add(new wxStaticText(this, wxID_ANY, _("Status:")), 0, wxRIGHT, 6);
        m_statusText = new wxStaticText(this, ID_RemoteStatus, FromNarrow(m_status()));
        statusRow->Add(m_statusText, 1);
        sizer->Add(statusRow, 0, wxEXPAND | wxALL, 10);

        sizer->Add(new wxStaticText(
                       this, wxID_ANY,
                       wxString::Format(_("Only programs on this computer can connect: the server "
                                          "listens\non 127.0.0.1 and ::1, never on a network. SCPI "
                                          "over TCP, one\nclient at a time (PyVISA: "
                                          "TCPIP0::127.0.0.1::%d::SOCKET)."),
                                        options.port)),
                   0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
        SetSizerAndFit(sizer);
        Bind(wxEVT_TIMER,
             [this](wxTimerEvent&) { m_statusText->SetLabel(FromNarrow(m_status())); });
        m_timer.Start(250);
    }

    RemoteOptions Options() const { return {m_enabled->GetValue(), m_port->GetValue()}; }

private:
    std::function<std::string()> m_status;
    wxTimer m_timer;
    wxCheckBox* m_enabled = nullptr;
    wxSpinCtrl* m_port = nullptr;
    wxStaticText* m_statusText = nullptr;
};

}  // namespace

wxString MainFrame::RemoteOptionsPath() const {
    return GetSettingsFolder() + PathSeparator() + kRemoteOptionsFileName;
}

// The file's choice, unless the command line asked for the server on a port
// of its own for this session.
void MainFrame::StartRemoteAtLaunch() {
    if (const std::optional<std::string> text = ReadWholeFile(ToFsPath(RemoteOptionsPath()))) {
        m_remoteOptions = ReadRemoteOptions(*text);
    }
    if (const std::optional<int> port = RemoteRequestedAtStart()) {
        StartRemote(*port);
    } else if (m_remoteOptions.enabled) {
        StartRemote(m_remoteOptions.port);
    }
}

bool MainFrame::StartRemote(int port) {
    if (!m_remote) m_remote = std::make_unique<RemoteControl>(*this);
    std::string error;
    if (!m_remote->StartServer(port, error)) {
        Log(wxString::Format(_("Remote control: cannot listen on 127.0.0.1:%d: %s") + "\n", port,
                             FromNarrow(error)));
        return false;
    }
    Log(wxString::Format(
        _("Remote control: listening on 127.0.0.1:%d%s (this computer only)") + "\n",
        m_remote->Port(),
        m_remote->ListensOnIpv6() ? wxString::Format(" and [::1]:%d", m_remote->Port())
                                  : wxString()));
    return true;
}

void MainFrame::StopRemote() {
    if (!m_remote || !m_remote->Running()) return;
    m_remote->StopServer();
    Log(_("Remote control: off") + "\n");
}

std::string MainFrame::RemoteStatus() const {
    return m_remote ? m_remote->StatusText() : _("Off").utf8_string();
}

void MainFrame::PumpRemote() {
    if (m_remote) m_remote->Pump();
}

void MainFrame::RemoteClientChanged(bool connected, const std::string& detail) {
    if (connected)
        Log(wxString::Format(_("Remote client connected from %s"), FromNarrow(detail)) + "\n");
    else
        Log(wxString::Format(_("Remote client gone: %s"), FromNarrow(detail)) + "\n");
    if (m_waveformPanel) m_waveformPanel->SetRemoteConnected(connected);
}

// The dialog opens on what runs now (a server started by --remote shows as
// on, at its port), so OK keeps it as it is unless the user changes it.
void MainFrame::OnRemoteControl(wxCommandEvent&) {
    RemoteOptions shown = m_remoteOptions;
    if (m_remote && m_remote->Running()) shown = {true, m_remote->Port()};
    RemoteControlDialog dialog(this, shown, [this] { return RemoteStatus(); });
    if (dialog.ShowModal() != wxID_OK) return;
    ApplyRemoteOptions(dialog.Options());
}

// The dialog's choice: kept in remote.cfg (a file that cannot be written
// fails silently, like config.cfg) and put into effect at once.
void MainFrame::ApplyRemoteOptions(const RemoteOptions& options) {
    const bool portChanged = options.port != (m_remote ? m_remote->Port() : 0);
    m_remoteOptions = options;
    WriteFileAtomically(ToFsPath(RemoteOptionsPath()), WriteRemoteOptions(options));
    if (!options.enabled) {
        StopRemote();
    } else if (!m_remote || !m_remote->Running() || portChanged) {
        StartRemote(options.port);
    }
}

}  // namespace Varnel
