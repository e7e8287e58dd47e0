#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Varnel {

// Which frame of a recording is on screen while it plays, and when the next
// one is due: at the pace it was recorded (the time between the frames'
// times), or, as fast as it draws, the next frame each time. A frame the
// window could not draw in time is passed over, so the playing keeps the
// recording's pace. The window only runs a one-shot timer for the wait.
class PlaybackPace {
public:
    using Clock = std::chrono::steady_clock;
    // Between frames without a time (a recording made before frames had one).
    static constexpr std::chrono::milliseconds kUntimedBeat{50};
    // A longer gap (the recording was held, the board went silent) is played
    // as this long: nobody waits minutes for the next frame.
    static constexpr std::chrono::seconds kLongestGap{2};
    // A frame's time in microseconds from the recording's start, if it has one.
    using TimeOf = std::function<std::optional<std::int64_t>(std::size_t frame)>;

    void SetAsFastAsItDraws(bool fast) { m_fast = fast; }
    bool AsFastAsItDraws() const { return m_fast; }

    // Playing starts from `frame`, on screen at `now`.
    void Start(std::size_t frame, Clock::time_point now);

    struct Step {
        std::size_t frame = 0;              // the frame to show now (may be the one shown)
        bool last = false;                  // it is the last there is: the playing ends
        std::chrono::milliseconds wait{0};  // until Next is due again
    };
    // What to show at `now`, of the `frames` there are (so far).
    Step Next(Clock::time_point now, std::size_t frames, const TimeOf& timeOf);

private:
    Clock::duration Gap(std::size_t from, const TimeOf& timeOf) const;

    bool m_fast = false;
    std::size_t m_frame = 0;
    Clock::time_point m_due{};  // when the frame shown was due
};

}  // namespace Varnel
