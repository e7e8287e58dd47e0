#pragma once

#include <chrono>
#include <optional>

namespace Varnel {

// Run/Stop and Single, and what the trigger mode does with each frame: the
// state a bench scope shows in its corner, without a window or a line.
//
// RUN: every frame is shown (Auto) or only the triggered ones (Normal: an
// untriggered frame is not shown; the last triggered one stays, marked).
// STOP: Hold is on; nothing is acquired. WAIT: a single shot is armed: the
// answer to a request made before arming is thrown away, and the next
// triggered frame is shown and held (Auto also takes an untriggered one once
// twice a frame's time has passed without a trigger). SINGLE: held after the
// single shot, until Run.
//
// The caller asks for frames in manual-request mode while waiting
// (AcquisitionCycle::SetManualRequests), so that it knows which request each
// frame answers: it tells ArmSingle whether a request was in flight, and
// asks for the next frame after each that OnFrame did not keep.
class RunControl {
public:
    using Clock = std::chrono::steady_clock;
    enum class State { Run, Stop, Wait, Single };
    enum class Mode { Auto, Normal };
    enum class Verdict {
        Show,      // show the frame (and, after a single shot, hold it)
        KeepLast,  // not shown: the last shown frame stays, marked untriggered
        Drop,      // thrown away unseen: it answers a request made before arming
    };

    State GetState() const { return m_state; }
    Mode GetMode() const { return m_mode; }
    void SetMode(Mode mode) { m_mode = mode; }

    // Hold on or off: STOP, or RUN again (which also ends a single shot).
    void SetHold(bool hold);
    // Arms a single shot. `staleInFlight`: a request made before now has not
    // been answered yet. `frameTime`: how long a frame takes on this line.
    void ArmSingle(Clock::time_point now, bool staleInFlight, Clock::duration frameTime);

    // Decides about one decoded frame; the state moves on (WAIT -> SINGLE).
    Verdict OnFrame(bool triggered, Clock::time_point now);

    // Acquisition runs in RUN and WAIT; STOP and SINGLE hold it.
    bool Acquiring() const { return m_state == State::Run || m_state == State::Wait; }
    // One frame at a time, each asked for by the caller.
    bool ManualRequests() const { return m_state == State::Wait; }

    // The corner's words: "RUN", "STOP", "WAIT", "SINGLE"; "Auto", "Normal".
    static const char* StateText(State state);
    static const char* ModeText(Mode mode);

private:
    State m_state = State::Run;
    Mode m_mode = Mode::Auto;
    bool m_dropNext = false;
    std::optional<Clock::time_point>
        m_autoFrom;  // WAIT under Auto: untriggered frames count from then
};

}  // namespace Varnel
