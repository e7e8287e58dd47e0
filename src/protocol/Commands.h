#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Varnel {

// Volts-per-division steps of the two scale selectors. Entry n / 5 is the
// millivolts per division the plot is given for selector index n.
inline constexpr std::array<float, 8> ScaleTable = {24000.0f, 20000.0f, 16000.0f, 12000.0f,
                                                    8000.0f,  4000.0f,  2000.0f,  1000.0f};

// Millivolts per division for a scale index, or nothing when n is not 0..7.
std::optional<float> ScaleMillivolts(int n);

// The frame request: "%z" and a carriage return, written without a terminator.
inline constexpr std::string_view kFrameRequest = "%z\r";

// Each formatter returns the exact bytes that go on the wire, ending in CR.
// Values outside the controls' ranges are formatted as the printf format would
// do it, into buffers large enough for any value of the argument types.
std::string FormatScaleCommand(int channel, int scaleIndex);  // channel 0: "%X", 1: "%Y"
std::string FormatSweepCommand(int sweepIndex);               // "%H<n>\r"

// Sync command from the front-panel state. `xyMode` (sweep on X-Y) replaces
// the level by 2000; `positionSlider` is halved here (0..4000 -> 0..2000).
std::string FormatSyncCommand(int source, int polarity, int positionSlider, int levelSlider,
                              bool xyMode);

// Generator command. `frequencyHz` is clamped to 1..40000 here; the amplitude
// is the slider value (0..150) divided by 100.
std::string FormatSigGenCommand(int generator, int waveformIndex, double frequencyHz,
                                int amplitudeSlider);

// Generator waveforms by index (the selector's order, "Off" .. "Y") as typed on
// a command line: the selector texts in lower case without blanks or '%'
// ("off", "sine", "cosine", "sawrise", "sawfall", "triangle", "square",
// "sq10", "sq90", "dc", "x", "y"), case-insensitive, or
// the index 0..11, or the command character '0'..';'.
inline constexpr int kWaveformCount = 12;
std::optional<int> ParseWaveformName(std::string_view text);
const char* WaveformWord(int index);  // "sine" for 1; index must be 0..11

// Clamp applied to generator frequencies before they are sent.
double ClampFrequency(double hz);

// Parses a generator frequency field: one finite decimal number, optionally
// preceded by blanks, with nothing after it. Independent of the C locale.
std::optional<double> ParseFrequency(std::string_view text);

}  // namespace Varnel
