/*
 * Decides for each decoded frame whether it is shown, using a state that Hold, a single shot and
 * the frames themselves move. ArmSingle leaves a drop flag and a deadline for OnFrame to read;
 * SetHold clears both, so it also ends an armed shot.
 */
#include "scope/RunControl.h"
#include "text/Translate.h"

namespace Varnel {

void RunControl::SetHold(bool hold) {
    m_state = hold ? State::Stop : State::Run;
    m_dropNext = false;
    m_autoFrom.reset();
}

void RunControl::ArmSingle(Clock::time_point now, bool staleInFlight, Clock::duration frameTime) {
    m_state = State::Wait;
    m_dropNext = staleInFlight;
    m_autoFrom.reset();
    // With a frame time of 400 ms, untriggered frames count from 800 ms after arming; without a
    // deadline only a trigger ends the wait.
    if (m_mode == Mode::Auto) m_autoFrom = now + 2 * frameTime;
}

RunControl::Verdict RunControl::OnFrame(bool triggered, Clock::time_point now) {
    switch (m_state) {
        case State::Run:
            return triggered || m_mode == Mode::Auto ? Verdict::Show : Verdict::KeepLast;
        case State::Wait:
            // One stale answer goes before the trigger is looked at, so even a triggered one
            // cannot end the shot.
            if (m_dropNext) {
                m_dropNext = false;
                return Verdict::Drop;
            }
            if (triggered || (m_autoFrom && now >= *m_autoFrom)) {
                m_state = State::Single;
                return Verdict::Show;
            }
            return Verdict::Drop;
        case State::Stop:
        case State::Single:
            break;
    }
    // Held: a frame that still arrives is not shown.
    return Verdict::Drop;
}

const char* RunControl::StateText(State state) {
    switch (state) {
        case State::Run:
            return TrKey("RUN");
        case State::Stop:
            return TrKey("STOP");
        case State::Wait:
            return TrKey("WAIT");
        case State::Single:
            return TrKey("SINGLE");
    }
    return "";
}

const char* RunControl::ModeText(Mode mode) {
    return mode == Mode::Auto ? TrKey("Auto") : TrKey("Normal");
}

}  // namespace Varnel
