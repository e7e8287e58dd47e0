#include "protocol/Commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "protocol/NumberText.h"

namespace Varnel {

namespace {

// Room for any command whose numbers are ints: the longest int is 11
// characters ("-2147483648"), the sync command holds two of them.
constexpr std::size_t kIntCommandSize = 64;

// "%c" of '0' + n as the board expects it for 0..9 and beyond ('0' + 10 is
// ':'), computed without signed overflow for any int.
int DigitChar(int n) {
    return static_cast<unsigned char>(static_cast<unsigned>('0') + static_cast<unsigned>(n));
}

// printf's "%6.3f", always with a full stop: the C library's %f follows
// LC_NUMERIC, to_chars does not. Both round the exact binary value to three
// decimals, so the digits are the same. A double's integer part can have 309
// digits, hence the buffer.
std::string FixedWidth6Decimals3(double value) {
    char digits[400];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
    std::string text(digits, r.ptr);
    if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
    return text;
}

const char* const kWaveformWords[kWaveformCount] = {"off",     "sine",     "cosine", "sawrise",
                                                    "sawfall", "triangle", "square", "sq10",
                                                    "sq90",    "dc",       "x",      "y"};

}  // namespace

std::optional<float> ScaleMillivolts(int n) {
    if (n < 0 || n >= static_cast<int>(ScaleTable.size())) return std::nullopt;
    return ScaleTable[static_cast<std::size_t>(n)] / 5.0f;
}

std::string FormatScaleCommand(int channel, int scaleIndex) {
    char buffer[kIntCommandSize];
    const int n =
        std::snprintf(buffer, sizeof buffer, channel == 0 ? "%%X%d\r" : "%%Y%d\r", scaleIndex);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string FormatSweepCommand(int sweepIndex) {
    char buffer[kIntCommandSize];
    const int n = std::snprintf(buffer, sizeof buffer, "%%H%d\r", sweepIndex);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string FormatSyncCommand(int source, int polarity, int positionSlider, int levelSlider,
                              bool xyMode) {
    char buffer[kIntCommandSize];
    const int n =
        std::snprintf(buffer, sizeof buffer, "%%S%c%c%5d%5d\r", DigitChar(source),
                      DigitChar(polarity), positionSlider / 2, xyMode ? 2000 : levelSlider);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string FormatSigGenCommand(int generator, int waveformIndex, double frequencyHz,
                                int amplitudeSlider) {
    const std::string frequency = FixedWidth6Decimals3(ClampFrequency(frequencyHz));
    const std::string amplitude = FixedWidth6Decimals3(amplitudeSlider / 100.0);
    char prefix[8];
    const int n = std::snprintf(prefix, sizeof prefix, "%%G%c%c", DigitChar(generator),
                                DigitChar(waveformIndex));
    std::string command(prefix, static_cast<std::size_t>(n));
    command += frequency;
    command += ',';
    command += amplitude;
    command += '\r';
    return command;
}

std::optional<int> ParseWaveformName(std::string_view text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + kWaveformCount) return text[0] - '0';
    if (text == "10" || text == "11") return text == "10" ? 10 : 11;
    std::string lower;
    for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (int i = 0; i < kWaveformCount; ++i) {
        if (lower == kWaveformWords[i]) return i;
    }
    return std::nullopt;
}

const char* WaveformWord(int index) {
    return kWaveformWords[index];
}

double ClampFrequency(double hz) {
    if (hz < 1.0) return 1.0;
    if (hz > 40000.0) return 40000.0;
    return hz;
}

std::optional<double> ParseFrequency(std::string_view text) {
    const std::optional<LeadingNumber<double>> n = ReadLeadingDouble(text);
    if (!n || n->end != text.size() || !std::isfinite(n->value)) return std::nullopt;
    return n->value;
}

}  // namespace Varnel
