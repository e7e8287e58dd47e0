#pragma once

#include <cstdint>
#include <vector>

#include "protocol/FrameAssembler.h"

namespace Varnel {

// The averaging counts a user can pick: Off (1), then 2 to 128 frames.
inline constexpr int kAveragingCounts[] = {1, 2, 4, 8, 16, 32, 64, 128};

// The mean of the last N frames taken with the same settings, sample by
// sample: a running sum over a ring of the frames, so each new frame costs
// one add and one subtract per sample whatever N is. A frame of another
// shape (point count, sample interval, volts per count) starts it again, as
// does Restart, which the window calls on any change of the settings.
class FrameAverager {
public:
    // 1 (or less): off, every frame passes through as it is.
    void SetCount(int frames);
    int Count() const { return m_count; }
    bool On() const { return m_count > 1; }

    void Restart();
    // Adds a frame; `out` becomes the mean of the frames in (at most Count()),
    // rounded to whole counts, with the newest frame's header.
    void Add(const DecodedFrame& frame, DecodedFrame& out);
    // How many frames the last result is the mean of: the "12" of "Avg 12/64".
    int Filled() const { return m_filled; }

private:
    bool SameShape(const FrameHeader& header, std::size_t points) const;

    int m_count = 1;
    int m_filled = 0;
    int m_next = 0;  // ring slot of the next frame
    std::size_t m_points = 0;
    FrameHeader m_shape;
    std::vector<std::int16_t> m_ring;  // Count() frames of 2 * points samples
    std::vector<std::int32_t> m_sum;   // 2 * points
};

}  // namespace Varnel
