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
// never keeps or redraws old frames. Composed over the grid in the traces'
// colours, each pixel mixed with what is under it by its brightness.
//
// The window paints over a copy of the grid with the layer already mixed in
// (`ComposeOver`), kept from frame to frame in the screen's own pixel form, so
// a paint copies back only where it changed, like the grid itself. What a
// frame costs follows what changed: Infinite never dims, so only the columns
// the new traces ran through are mixed again; Short and Long dim every lit
// pixel, so the rows and columns anything is lit in (the lit box) are.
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
    // The channels' colours (the View menu's palette); classic until told.
    void SetColours(Rgb channel1, Rgb channel2);

    // One frame: dims everything, then lights the channel's trace.
    void Fade();
    void AddTrace(int channel, const std::vector<PlotPoint>& points, int lineWidth = 1);

    // Over `layer` (the grid already in it), same size.
    void Compose(const PixelLayer& layer) const;

    // Brings ComposedPixels up to date: `grid` (rows of `shape.width` pixels
    // in `shape`'s form, no padding, as the grid layer keeps them) with the
    // layer mixed over it, as Compose would leave `grid`. Adds to `changed`
    // the rectangles where it differs from what it held after the last call;
    // all of it when `gridChanged`, the size, the form or the colours are new.
    void ComposeOver(const std::uint8_t* grid, const PixelLayer& shape, bool gridChanged,
                     std::vector<PixelRect>& changed);
    const std::uint8_t* ComposedPixels() const { return m_composed.data(); }

    std::uint8_t Brightness(int channel, int x, int y) const {
        return m_light[channel][static_cast<std::size_t>(y) * m_width + x];
    }

    // Brightness kept per frame, out of 256.
    static int KeepPerFrame(PersistenceLevel level);

private:
    // Mixes the channels over `layer` in the rectangle (inside both).
    void MixRect(const PixelLayer& layer, const PixelRect& r) const;
    void GrowBox(const PixelRect& r);

    PersistenceLevel m_level = PersistenceLevel::Off;
    int m_width = 0;
    int m_height = 0;
    std::array<std::vector<std::uint8_t>, 2> m_light;
    std::array<bool, 2> m_lit{false, false};  // anything above zero in the channel
    std::array<Rgb, 2> m_colours{Channel1Colour, Channel2Colour};
    // Where anything may be lit, both channels: empty when x1 < x0.
    PixelRect m_box{0, 0, -1, -1};
    // What ComposeOver has to make again: the columns the new traces lit, and
    // the box that a Clear put out or a Fade dimmed.
    std::vector<PixelRect> m_newRects;
    PixelRect m_dirty{0, 0, -1, -1};
    // Infinite's trace of this frame before it joins the layer, kept zero
    // between frames, and the columns it ran through.
    std::vector<std::uint8_t> m_scratch;
    std::vector<PixelRect> m_scratchRects;
    // The composed picture and the form it was made in.
    std::vector<std::uint8_t> m_composed;
    PixelLayer m_composedShape;
    bool m_composedValid = false;
};

}  // namespace Varnel
