#pragma once

namespace Varnel {

// Display colours, as RGB triples so the toolkit-free layers can use them too.
struct Rgb {
    unsigned char r, g, b;
    constexpr bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Rgb& o) const { return !(*this == o); }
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

// Every colour the plot draws in, chosen as a whole by the View menu.
struct PlotPalette {
    Rgb background, grid, channel1, channel2, marker, notice, cursor;
    constexpr Rgb Channel(int c) const { return c == 0 ? channel1 : channel2; }
};

// The scope's own colours: cyan and yellow on black.
inline constexpr PlotPalette kClassicPalette{BackgroundColour, GridColour,   Channel1Colour,
                                             Channel2Colour,   MarkerColour, NoticeColour,
                                             CursorColour};
// Colour-blind-safe, on black: the Okabe-Ito orange and sky blue differ in
// lightness and in the blue-yellow axis, which protanopes, deuteranopes and
// tritanopes alike still see; the cursors take Okabe-Ito's reddish purple and
// the markers its bluish green, so no aid shares a hue with a channel, and the
// banner is white.
inline constexpr PlotPalette kSafePalette{
    BackgroundColour,   GridColour,      {0xE6, 0x9F, 0x00}, {0x56, 0xB4, 0xE9},
    {0x00, 0x9E, 0x73}, {255, 255, 255}, {0xCC, 0x79, 0xA7}};
// For printing: white paper, a dark grey grid and traces dark enough to
// read on it (the strip's own channel colours, a shade darker); the cursors
// black, dashed over the dotted grey grid.
inline constexpr PlotPalette kLightPalette{{255, 255, 255}, {96, 96, 96}, {0, 110, 130},
                                           {150, 100, 0},   {0, 120, 0},  {190, 40, 0},
                                           {0, 0, 0}};
// Both: Okabe-Ito's darker pair of the same families, vermillion and blue,
// which keep their contrast on white, where orange and sky blue fade.
inline constexpr PlotPalette kLightSafePalette{
    {255, 255, 255},    {96, 96, 96}, {0xD5, 0x5E, 0x00}, {0x00, 0x72, 0xB2},
    {0x00, 0x9E, 0x73}, {0, 0, 0},    {0xCC, 0x79, 0xA7}};

constexpr const PlotPalette& PaletteOf(bool safeColours, bool lightPlot) {
    if (lightPlot) return safeColours ? kLightSafePalette : kLightPalette;
    return safeColours ? kSafePalette : kClassicPalette;
}

}  // namespace Varnel
