#include "app/LogPace.h"

namespace Varnel {

void LogPace::Gathered(bool traffic) {
    m_waiting = true;
    if (!traffic) m_urgent = true;
}

bool LogPace::Due(Clock::time_point now) const {
    if (!m_waiting) return false;
    if (m_urgent || !m_handedAt) return true;
    // A clock set back (a test's own, swapped in) must not hold a batch for
    // as long as it was set back.
    return now < *m_handedAt || now - *m_handedAt >= kPeriod;
}

void LogPace::Handed(Clock::time_point now) {
    m_waiting = false;
    m_urgent = false;
    m_handedAt = now;
}

}  // namespace Varnel
