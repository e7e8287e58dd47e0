#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/Colours.h"
#include "display/LineRaster.h"
#include "display/PlotGeometry.h"

namespace Varnel {

// How long old traces stay on screen: each new frame dims what is there by a
// fixed factor (Short: gone in about half a second at 20 frames a second,
// Long: in about three), Infinite keeps every trace until cleared.
enum class PersistenceLevel { Off, Short, Long, Infinite };

// Older traces fading on screen: one byte of brightness per pixel and
// channel, which each frame dims and then lights where the new trace runs. It
// never keeps or redraws old frames: a frame costs one pass over the layer
// whatever the level. Composed over the grid in the traces' colours, each
// pixel mixed with what is under it by its brightness.
class PersistenceLayer {
public:
    void SetLevel(PersistenceLevel level);
    PersistenceLevel Level() const { return m_level; }
    bool On() const { return m_level != PersistenceLevel::Off; }
    // Nothing lit since the last Clear (or all of it faded to nothing).
    bool Empty() const { return !m_lit[0] && !m_lit[1]; }

    // Empties it (any change of settings, Clear); a new size also empties it.
    void Clear();
    void Resize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // One frame: dims everything, then lights the channel's trace.
    void Fade();
    void AddTrace(int channel, const std::vector<PlotPoint>& points, int lineWidth = 1);

    // Over `layer` (the grid already in it), same size.
    void Compose(const PixelLayer& layer) const;

    std::uint8_t Brightness(int channel, int x, int y) const {
        return m_light[channel][static_cast<std::size_t>(y) * m_width + x];
    }

    // Brightness kept per frame, out of 256.
    static int KeepPerFrame(PersistenceLevel level);

private:
    PersistenceLevel m_level = PersistenceLevel::Off;
    int m_width = 0;
    int m_height = 0;
    std::array<std::vector<std::uint8_t>, 2> m_light;
    std::array<bool, 2> m_lit{false, false};  // anything above zero in the channel
};

}  // namespace Varnel
