#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/FrameAssembler.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTarget.h"
#include "remote/ScpiSession.h"

namespace Varnel {

class MainFrame;

// The window's side of the remote control: the server's lines are taken on
// the window's thread (woken through the event queue, never waited for), run
// by the session against the window's controls, and the answers handed back
// to the server. Each RemoteTarget call sets the control it stands for and
// runs that control's own handler, so a script and a hand do the same.
class RemoteControl final : public RemoteTarget {
public:
    explicit RemoteControl(MainFrame& frame);
    ~RemoteControl() override;

    bool StartServer(int port, std::string& error);
    void StopServer();
    bool Running() const { return m_server.Running(); }
    int Port() const { return m_server.Port(); }
    bool ListensOnIpv6() const { return m_server.ListensOnIpv6(); }
    bool HasClient() const { return m_client != 0; }
    // "Off", "Listening on 127.0.0.1:5025", "1 client".
    std::string StatusText() const;

    // From the window: a frame was shown; the timer ticked (waits that
    // ran out are answered); the server has something for the window, or a
    // waiting line may go on (Pump runs it).
    void FrameShown();
    void Tick();
    void Pump();

    PanelState Panel() const override;
    bool PortOpen() const override;
    bool Acquiring() const override;
    bool Settling() const override;
    const DecodedFrame* FrameOnScreen() const override;
    std::uint64_t FramesShown() const override { return m_framesShown; }
    void SetScale(int channel, int index) override;
    void SetProbe(int channel, int index) override;
    void SetDisplay(int channel, bool on) override;
    void SetSweep(int index) override;
    void SetSyncSource(int index) override;
    void SetSyncPolarity(int index) override;
    void SetSyncLevel(int slider) override;
    void SetSyncPosition(int slider) override;
    void SetGeneratorWave(int generator, int index) override;
    void SetGeneratorFrequency(int generator, const std::string& text) override;
    void SetGeneratorAmplitude(int generator, int slider) override;
    std::string ApplyGenerator(int generator) override;
    void Defaults() override;
    bool Run() override;
    bool Stop() override;
    bool Single() override;
    bool Autoscale() override;
    std::optional<std::string> TriggerStatus() const override;

private:
    void SetHoldBox(bool hold);  // as a click on the Hold box
    void RunSession();

    MainFrame& m_frame;
    RemoteServer m_server;
    ScpiSession m_session;
    std::uint64_t m_client = 0;
    std::uint64_t m_framesShown = 0;
    mutable DecodedFrame m_frameCopy;
};

}  // namespace Varnel
