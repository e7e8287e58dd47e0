#pragma once

namespace Varnel {

// Display colours, as RGB triples so the toolkit-free layers can use them too.
struct Rgb {
    unsigned char r, g, b;
};
inline constexpr Rgb BackgroundColour{0, 0, 0};
inline constexpr Rgb Channel1Colour{0, 255, 255};
inline constexpr Rgb Channel2Colour{255, 255, 0};
inline constexpr Rgb GridColour{128, 128, 128};
inline constexpr Rgb MarkerColour{0, 255, 0};
// The trouble banner: unlike any trace, so it is not taken for a signal.
inline constexpr Rgb NoticeColour{255, 112, 64};
// Orange: none of the channels, the grid or the markers use it.
inline constexpr Rgb CursorColour{255, 160, 0};
// The record indicator's red, as a tape machine's.
inline constexpr Rgb RecordColour{255, 80, 80};

}  // namespace Varnel
