/*
 * Averages two-channel frames sample by sample. Storage is sized only in Add, on the first frame
 * after Restart or when the shape changes, so SetCount and Restart merely empty it. In each ring
 * slot and in the sum, channel 1's n values come first and channel 2's follow.
 */
#include "analysis/Averaging.h"

#include <algorithm>

namespace Varnel {

void FrameAverager::SetCount(int frames) {
    const int n = std::clamp(frames, 1, 128);
    // An unchanged count returns early, so the frames gathered so far are kept.
    if (n == m_count) return;
    m_count = n;
    Restart();
}

void FrameAverager::Restart() {
    m_filled = 0;
    m_next = 0;
    m_points = 0;
    m_ring.clear();
    m_sum.clear();
}

bool FrameAverager::SameShape(const FrameHeader& h, std::size_t points) const {
    return points == m_points && h.SampleInterval() == m_shape.SampleInterval() &&
           h.UvPerCnt1() == m_shape.UvPerCnt1() && h.UvPerCnt2() == m_shape.UvPerCnt2();
}

void FrameAverager::Add(const DecodedFrame& frame, DecodedFrame& out) {
    const std::size_t n = std::min(frame.channel1.size(), frame.channel2.size());
    if (m_count <= 1) {
        out = frame;
        m_filled = 1;
        return;
    }
    // The pass-through above sets m_filled to 1 without a ring; SetCount's Restart zeroes it
    // again, so the ring exists before it is used.
    if (m_filled == 0 || !SameShape(frame.header, n)) {
        Restart();
        m_points = n;
        m_shape = frame.header;
        m_ring.assign(static_cast<std::size_t>(m_count) * 2 * n, 0);
        m_sum.assign(2 * n, 0);
    }
    std::int16_t* slot = m_ring.data() + static_cast<std::size_t>(m_next) * 2 * n;
    // When full, the slot holds the oldest frame, which must leave the sum before the copy
    // overwrites it.
    const bool full = m_filled == m_count;
    const std::int16_t* in[2] = {frame.channel1.data(), frame.channel2.data()};
    for (int c = 0; c < 2; ++c) {
        std::int32_t* sum = m_sum.data() + c * n;
        std::int16_t* old = slot + c * n;
        const std::int16_t* s = in[c];
        if (full) {
            for (std::size_t i = 0; i < n; ++i) sum[i] += s[i] - old[i];
        } else {
            for (std::size_t i = 0; i < n; ++i) sum[i] += s[i];
        }
        std::copy(s, s + n, old);
    }
    m_next = (m_next + 1) % m_count;
    if (!full) ++m_filled;

    out.header = frame.header;
    out.channel1.resize(n);
    out.channel2.resize(n);
    std::int16_t* dst[2] = {out.channel1.data(), out.channel2.data()};
    const std::int32_t k = m_filled;
    for (int c = 0; c < 2; ++c) {
        const std::int32_t* sum = m_sum.data() + c * n;
        for (std::size_t i = 0; i < n; ++i) {
            // Rounded to nearest, halves away from zero, in integers.
            const std::int32_t v = sum[i];
            // Sums of 5 and -5 over two frames give 12 / 4 = 3 and -3.
            dst[c][i] = static_cast<std::int16_t>(v >= 0 ? (2 * v + k) / (2 * k)
                                                         : -((-2 * v + k) / (2 * k)));
        }
    }
}

}  // namespace Varnel
