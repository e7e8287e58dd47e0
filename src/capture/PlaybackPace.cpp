/*
 * Works out from the clock and the frames' recorded times which frame to show and how long to
 * wait. Start ties a frame to a moment and each Next goes on from there, so Start comes first, and
 * again after a jump. In paced play m_due advances by the recorded gaps, not to the current time,
 * so late calls do not add up to a delay.
 */
#include "capture/PlaybackPace.h"

namespace Varnel {

void PlaybackPace::Start(std::size_t frame, Clock::time_point now) {
    m_frame = frame;
    m_due = now;
}

PlaybackPace::Clock::duration PlaybackPace::Gap(std::size_t from, const TimeOf& timeOf) const {
    const std::optional<std::int64_t> a = timeOf ? timeOf(from) : std::nullopt;
    const std::optional<std::int64_t> b = timeOf ? timeOf(from + 1) : std::nullopt;
    // Times that go backwards are no pace to keep.
    if (!a || !b || *b < *a) return kUntimedBeat;
    const std::chrono::microseconds gap(*b - *a);
    return gap < kLongestGap ? Clock::duration(gap) : Clock::duration(kLongestGap);
}

PlaybackPace::Step PlaybackPace::Next(Clock::time_point now, std::size_t frames,
                                      const TimeOf& timeOf) {
    using std::chrono::milliseconds;
    if (m_frame + 1 >= frames) return {m_frame, true, milliseconds(0)};
    if (m_fast) {
        ++m_frame;
        m_due = now;
        return {m_frame, m_frame + 1 >= frames, milliseconds(1)};
    }
    // Every frame already due is passed, up to the latest of them.
    for (;;) {
        const Clock::time_point due = m_due + Gap(m_frame, timeOf);
        if (due > now) {
            const auto left = due - now;
            // The cast truncates: 1.2 ms left gives 1, raised to 2 below.
            milliseconds wait = std::chrono::duration_cast<milliseconds>(left);
            if (wait < left) ++wait;  // never early
            return {m_frame, false, wait};
        }
        ++m_frame;
        m_due = due;
        if (m_frame + 1 >= frames) return {m_frame, true, milliseconds(0)};
    }
}

}  // namespace Varnel
