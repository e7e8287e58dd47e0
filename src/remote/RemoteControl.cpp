#include "remote/RemoteControl.h"

#include <wx/wx.h>

#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"
#include "remote/TriggerStatus.h"
#include "serial/SerialPort.h"

namespace Varnel {

RemoteControl::RemoteControl(MainFrame& frame) : m_frame(frame), m_session(*this) {}

// The window is going: nothing more to tell it.
RemoteControl::~RemoteControl() {
    m_client = 0;
    StopServer();
}

bool RemoteControl::StartServer(int port, std::string& error) {
    StopServer();
    // The server's thread only queues a call; the window takes the lines
    // when its event loop comes to it.
    MainFrame* frame = &m_frame;
    return m_server.Start(
        port, [frame] { frame->CallAfter(&MainFrame::PumpRemote); }, error);
}

void RemoteControl::StopServer() {
    if (!m_server.Running()) return;
    m_server.Stop();
    m_session.ForgetLines();
    if (m_client) {
        m_client = 0;
        m_frame.RemoteClientChanged(false, _("the server stopped").utf8_string());
    }
}

std::string RemoteControl::StatusText() const {
    if (!m_server.Running()) return _("Off").utf8_string();
    if (m_client) return _("1 client").utf8_string();
    return wxString::Format(_("Listening on 127.0.0.1:%d"), m_server.Port()).utf8_string();
}

// Both come from inside the acquisition's step or tick: a command run there
// (a scale, which requests a frame) would cut into the step. The window runs
// the waiting line as an event of its own, next.
void RemoteControl::FrameShown() {
    ++m_framesShown;
    if (m_session.Busy()) m_frame.CallAfter(&MainFrame::PumpRemote);
}

void RemoteControl::Tick() {
    if (m_session.Busy()) m_frame.CallAfter(&MainFrame::PumpRemote);
}

void RemoteControl::Pump() {
    for (RemoteServer::Event& e : m_server.TakeEvents()) {
        switch (e.kind) {
            case RemoteServer::Event::Kind::Connected:
                m_client = e.client;
                m_frame.RemoteClientChanged(true, e.text);
                break;
            case RemoteServer::Event::Kind::Line:
                if (e.client == m_client) m_session.AddLine(std::move(e.text));
                break;
            case RemoteServer::Event::Kind::Refused:
                if (e.client == m_client)
                    m_session.AddRefusal(-223, "line longer than 65536 bytes, not run");
                break;
            case RemoteServer::Event::Kind::Disconnected:
                if (e.client == m_client) {
                    m_client = 0;
                    m_session.ForgetLines();
                    m_frame.RemoteClientChanged(false, e.text);
                }
                break;
        }
    }
    RunSession();
}

void RemoteControl::RunSession() {
    std::string out;
    m_session.Run(ScpiSession::Clock::now(), out);
    if (!out.empty() && m_client) m_server.Send(m_client, std::move(out));
}

// --- the window as the commands see it ---------------------------------------

PanelState RemoteControl::Panel() const {
    return m_frame.m_panel;
}

bool RemoteControl::PortOpen() const {
    return m_frame.m_serialPort && m_frame.m_serialPort->IsOpen();
}

bool RemoteControl::Acquiring() const {
    return PortOpen() && !m_frame.m_panel.hold;
}

bool RemoteControl::Settling() const {
    // *OPC? after AUToscale waits for the search as it waits for a generator.
    return m_frame.m_acquisition.Settling() || m_frame.m_autoset.Running();
}

// Run/Stop is the Hold box, so a script's RUN and STOP are the user's click.
bool RemoteControl::Run() {
    if (m_frame.m_run.GetState() != RunControl::State::Run) SetHoldBox(false);
    return true;
}

bool RemoteControl::Stop() {
    const RunControl::State state = m_frame.m_run.GetState();
    if (state == RunControl::State::Run || state == RunControl::State::Wait) SetHoldBox(true);
    return true;
}

void RemoteControl::SetHoldBox(bool hold) {
    m_frame.m_holdCheck->SetValue(hold);
    wxCommandEvent event(wxEVT_CHECKBOX, ID_Hold);
    event.SetEventObject(m_frame.m_holdCheck);
    event.SetInt(hold ? 1 : 0);
    m_frame.m_holdCheck->ProcessWindowEvent(event);
}

bool RemoteControl::Single() {
    wxCommandEvent event(wxEVT_MENU, ID_Single);
    m_frame.OnSingle(event);
    return true;
}

bool RemoteControl::Autoscale() {
    wxCommandEvent event(wxEVT_MENU, ID_Autoset);
    m_frame.OnAutoset(event);
    return true;
}

std::optional<std::string> RemoteControl::TriggerStatus() const {
    return TriggerStatusWord(m_frame.m_run.GetState(), m_frame.m_run.GetMode(),
                             m_frame.m_triggered);
}

// The frame the plot shows, whoever put it there (the board, an opened
// capture): what a script reads is what the student sees.
const DecodedFrame* RemoteControl::FrameOnScreen() const {
    if (!m_frame.m_waveformPanel) return nullptr;
    const PlotModel& model = m_frame.m_waveformPanel->Model();
    if (!model.HasFrame()) return nullptr;
    m_frameCopy.header = model.Header();
    m_frameCopy.channel1 = model.Samples(0);
    m_frameCopy.channel2 = model.Samples(1);
    return &m_frameCopy;
}

void RemoteControl::SetScale(int channel, int index) {
    wxComboBox* combo = channel == 0 ? m_frame.m_scale1Combo : m_frame.m_scale2Combo;
    combo->SetSelection(index);
    m_frame.OnScaleChanged(channel, combo);
}

void RemoteControl::SetProbe(int channel, int index) {
    (channel == 0 ? m_frame.m_probe1Combo : m_frame.m_probe2Combo)->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, channel == 0 ? ID_Probe1 : ID_Probe2);
    m_frame.OnProbe(event);
}

void RemoteControl::SetDisplay(int channel, bool on) {
    wxCommandEvent event(wxEVT_CHECKBOX, channel == 0 ? ID_Scope1 : ID_Scope2);
    if (channel == 0) {
        m_frame.m_scope1Check->SetValue(on);
        m_frame.OnScope1(event);
    } else {
        m_frame.m_scope2Check->SetValue(on);
        m_frame.OnScope2(event);
    }
}

void RemoteControl::SetSweep(int index) {
    m_frame.m_sweepCombo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, ID_Sweep);
    m_frame.OnSweep(event);
}

void RemoteControl::SetSyncSource(int index) {
    m_frame.m_syncSourceCombo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, ID_SyncSource);
    m_frame.OnSyncSource(event);
}

void RemoteControl::SetSyncPolarity(int index) {
    m_frame.m_syncPolarityCombo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, ID_SyncPolarity);
    m_frame.OnSyncPolarity(event);
}

// A slider moved by hand raises a scroll event; the same event here.
static void MoveSlider(MainFrame& frame, wxSlider* slider, int id, int value,
                       void (MainFrame::*handler)(wxScrollEvent&)) {
    slider->SetValue(value);
    wxScrollEvent event(wxEVT_SCROLL_CHANGED, id, slider->GetValue(), wxHORIZONTAL);
    event.SetEventObject(slider);
    (frame.*handler)(event);
}

void RemoteControl::SetSyncLevel(int slider) {
    MoveSlider(m_frame, m_frame.m_syncLevelSlider, ID_SyncLevel, slider,
               &MainFrame::OnSliderScroll);
}

void RemoteControl::SetSyncPosition(int slider) {
    MoveSlider(m_frame, m_frame.m_syncPosSlider, ID_SyncPos, slider, &MainFrame::OnSliderScroll);
}

void RemoteControl::SetGeneratorWave(int generator, int index) {
    (generator == 0 ? m_frame.m_sigGen1WaveCombo : m_frame.m_sigGen2WaveCombo)->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, generator == 0 ? ID_SigGen1Wave : ID_SigGen2Wave);
    m_frame.OnSigGenWave(event);
}

// ChangeValue raises no event; the field's own handler gets the one typing
// would raise.
void RemoteControl::SetGeneratorFrequency(int generator, const std::string& text) {
    wxTextCtrl* field = generator == 0 ? m_frame.m_sigGen1FreqText : m_frame.m_sigGen2FreqText;
    field->ChangeValue(FromNarrow(text));
    wxCommandEvent event(wxEVT_TEXT, field->GetId());
    event.SetString(field->GetValue());
    m_frame.OnSigGenFreq(event);
}

void RemoteControl::SetGeneratorAmplitude(int generator, int slider) {
    MoveSlider(m_frame, generator == 0 ? m_frame.m_sigGen1AmplSlider : m_frame.m_sigGen2AmplSlider,
               generator == 0 ? ID_SigGen1Ampl : ID_SigGen2Ampl, slider,
               &MainFrame::OnSliderScroll);
}

// The Set button, with its log lines; the reason goes to the script too.
std::string RemoteControl::ApplyGenerator(int generator) {
    std::string reason;
    if (!PortOpen()) {
        reason = "serial port not open";
    } else {
        const PanelState panel = Panel();
        if (!ParseFrequency(panel.genFreq[generator]) && panel.genWave[generator] != 0)
            reason = "the frequency field does not hold a number";
    }
    wxCommandEvent event(wxEVT_BUTTON, generator == 0 ? ID_SigGen1Set : ID_SigGen2Set);
    if (generator == 0)
        m_frame.OnSigGen1Set(event);
    else
        m_frame.OnSigGen2Set(event);
    return reason;
}

void RemoteControl::Defaults() {
    wxCommandEvent event(wxEVT_BUTTON, ID_Defaults);
    m_frame.OnDefaults(event);
}

}  // namespace Varnel
