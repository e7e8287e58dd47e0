// Tools > Frequency Response...: the window of its own and what it needs of
// the main window. Its commands go out through the main window's transmit
// path (echoed under Log TX, in order around a generator's pause) and its
// frames are the ones ShowFrame hands on; it never touches the line.
#include <chrono>
#include <thread>

#include <wx/menu.h>
#include <wx/wx.h>

#include "app/MainFrame.h"
#include "protocol/Commands.h"
#include "response/ResponseFrame.h"
#include "response/ResponseIds.h"
#include "serial/SerialPort.h"

namespace Varnel {

class MainFrameResponseHost final : public ResponseHost, public SweepCommands {
public:
    explicit MainFrameResponseHost(MainFrame& frame) : m_frame(frame) {}
    ~MainFrameResponseHost() override {
        if (window) window->DetachHost();
    }

    SweepCommands* SweepLine() override {
        return m_frame.m_serialPort && m_frame.m_serialPort->IsOpen() ? this : nullptr;
    }
    std::string PortName() const override {
        return m_frame.m_serialPort ? m_frame.m_serialPort->Name() : std::string();
    }
    bool Held() const override { return m_frame.m_panel.hold; }
    SweepRestore PanelRestore() const override {
        SweepRestore restore;
        restore.commands = InitializationCommands(BoardSetupOf(m_frame.m_panel));
        // What generator 1 was last Set to, or else what its row shows.
        restore.generator = m_frame.m_generatorSet[0];
        if (restore.generator.empty()) {
            const PanelState& panel = m_frame.m_panel;
            const std::optional<double> hz = ParseFrequency(panel.genFreq[0]);
            restore.generator = hz ? FormatSigGenCommand(0, panel.genWave[0], *hz, panel.genAmpl[0])
                                   : FormatSigGenCommand(0, 0, 1000.0, panel.genAmpl[0]);
        }
        return restore;
    }
    std::array<int, 2> ProbeFactors() const override {
        return Varnel::ProbeFactors(m_frame.m_panel);
    }
    void WindowGone() override { window = nullptr; }

    void Send(const std::string& command) override { m_frame.SendCommand(command); }
    void SendGenerator(const std::string& command) override {
        m_frame.SendGeneratorCommand(command);
    }
    void RequestFrame() override {
        m_frame.m_acquisition.Request();
        m_frame.ScheduleAcquisitionStep();
    }

    ResponseFrame* window = nullptr;

private:
    MainFrame& m_frame;
};

wxMenu* MainFrame::CreateToolsMenu() {
    auto* menu = new wxMenu;
    menu->Append(ID_FrequencyResponse, _("Frequency Response..."),
                 _("Measure a circuit's gain and phase against frequency with generator 1"));
    Bind(wxEVT_MENU, &MainFrame::OnFrequencyResponse, this, ID_FrequencyResponse);
    return menu;
}

void MainFrame::OnFrequencyResponse(wxCommandEvent&) {
    if (!m_response) m_response = std::make_shared<MainFrameResponseHost>(*this);
    if (!m_response->window) m_response->window = new ResponseFrame(this, *m_response);
    m_response->window->Show();
    m_response->window->Raise();
}

void MainFrame::ResponseSeesFrame(const DecodedFrame& frame) {
    if (m_response && m_response->window) m_response->window->OnFrame(frame);
}

void MainFrame::ResponseSeesLineLost(const std::string& why) {
    if (m_response && m_response->window) m_response->window->OnLineLost(why);
}

void MainFrame::ResponseBeforeClose() {
    if (!m_response || !m_response->window || !m_response->window->Sweeping()) return;
    m_response->window->CancelSweep();
    // The restore's generator command waits behind the pause of the sweep's
    // last one; the port is about to close, so the steps run here until it
    // is written: at most the rest of that pause and its drain.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (m_acquisition.Settling() && std::chrono::steady_clock::now() < end &&
           m_serialPort->IsOpen()) {
        const TickOutcome step = m_acquisition.Poll();
        for (const std::string& sent : step.sent)
            if (sent.rfind("%G0", 0) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void MainFrame::ResponseSeesLineBack() {
    if (m_response && m_response->window) m_response->window->OnLineBack();
}

}  // namespace Varnel
