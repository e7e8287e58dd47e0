#pragma once

#include <chrono>
#include <optional>

namespace Varnel {

// When the log pane is handed what the acquisition gathered. The pane lays
// out, shapes and redraws its visible lines on every append, and Log TX
// writes four lines a frame, twenty frames a second: the echo of the line's
// traffic (requests, commands, frames received) is handed over at most once
// a kPeriod, about as often as a person can read it, in larger pieces but
// the same text in the same order. Any other line gathered with it (an error,
// a note of the cycle's) is not kept waiting: the batch goes at once. The
// first traffic after a quiet spell goes at once too, so switching Log TX on
// shows the next frame's lines without a wait. The clock is passed in.
class LogPace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPeriod = std::chrono::milliseconds(250);

    // Text was gathered for the pane; `traffic` when it is the line's echo,
    // which may wait for the period.
    void Gathered(bool traffic);
    // Whether what was gathered is to go to the pane at `now`.
    bool Due(Clock::time_point now) const;
    // The pane was handed everything gathered, at `now`.
    void Handed(Clock::time_point now);
    bool Waiting() const { return m_waiting; }

private:
    bool m_waiting = false;  // gathered, not yet handed over
    bool m_urgent = false;   // and not all of it traffic
    std::optional<Clock::time_point> m_handedAt;
};

}  // namespace Varnel
