#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/FrameAssembler.h"
#include "settings/PanelState.h"

namespace Varnel {

// What a remote command may do to the program, one call per control: the
// window implements each through the same path as the control's own event,
// so the panel, the board's record and the settings agree with the script.
// The values are the controls' own: selector indices, slider positions and
// the frequency field's text. Every call runs on the window's thread.
class RemoteTarget {
public:
    virtual ~RemoteTarget() = default;

    // The panel as the controls show it now.
    virtual PanelState Panel() const = 0;
    // True while a serial port to the board is open.
    virtual bool PortOpen() const = 0;
    // True while frames keep coming: the port is open and Hold is clear.
    virtual bool Acquiring() const = 0;
    // True during a generator's pause and drain, when the board takes nothing.
    virtual bool Settling() const = 0;
    // The frame on screen (nothing before the first) and the number of frames
    // the board has shown so far, which grows by one with each new frame.
    virtual const DecodedFrame* FrameOnScreen() const = 0;
    virtual std::uint64_t FramesShown() const = 0;

    virtual void SetScale(int channel, int index) = 0;
    virtual void SetProbe(int channel, int index) = 0;
    virtual void SetDisplay(int channel, bool on) = 0;
    virtual void SetSweep(int index) = 0;
    virtual void SetSyncSource(int index) = 0;
    virtual void SetSyncPolarity(int index) = 0;
    virtual void SetSyncLevel(int slider) = 0;     // -2000..2000
    virtual void SetSyncPosition(int slider) = 0;  // 0..4000
    // The generator's fields; nothing goes to the board until ApplyGenerator.
    virtual void SetGeneratorWave(int generator, int index) = 0;
    virtual void SetGeneratorFrequency(int generator, const std::string& text) = 0;
    virtual void SetGeneratorAmplitude(int generator, int slider) = 0;  // 0..150
    // The Set button. Empty when the command went out, else why it did not.
    virtual std::string ApplyGenerator(int generator) = 0;
    // The Defaults button.
    virtual void Defaults() = 0;

    // Run, stop, single shot and autoscale: false while the window has no
    // such control, so the command is refused as an undefined header.
    virtual bool Run() = 0;
    virtual bool Stop() = 0;
    virtual bool Single() = 0;
    virtual bool Autoscale() = 0;
    // The trigger's state as the answer gives it ("AUTO", "STOP", ...), or
    // nothing while the window has none.
    virtual std::optional<std::string> TriggerStatus() const = 0;
};

}  // namespace Varnel
