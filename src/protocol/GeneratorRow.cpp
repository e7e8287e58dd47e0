/*
 * Turns typed amplitude text into integer hundredths of a volt and back into two-decimal text,
 * which the note for a generator row reuses.
 */
#include "protocol/GeneratorRow.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "text/Translate.h"

namespace Varnel {

namespace {

// The position is the waveform index, so reordering changes which name a note shows.
constexpr std::array<const char*, 12> kWaveWords = {"Off",      "Sine",     "Cosine", "Saw Rise",
                                                    "Saw Fall", "Triangle", "Square", "Sq 10%",
                                                    "Sq 90%",   "DC",       "X",      "Y"};

}  // namespace

std::optional<int> ParseAmplitudeVolts(std::string_view text) {
    std::string s;
    for (const char c : text) {
        // Whitespace goes wherever it stands, so "0. 8 V" reads as 0.8.
        if (!std::isspace(static_cast<unsigned char>(c))) s += c;
    }
    if (!s.empty() && (s.back() == 'V' || s.back() == 'v')) s.pop_back();
    int whole = 0;
    int hundredths = 0;
    int decimals = -1;  // none seen: no point yet
    bool digits = false;
    for (const char c : s) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            if (decimals < 0) {
                whole = whole * 10 + (c - '0');
                // Stopping here also keeps a long run of digits from overflowing the int; leading
                // zeros still pass.
                if (whole > 1) return std::nullopt;
            } else {
                if (++decimals > 2) return std::nullopt;
                // The first decimal counts tens: ".85" gives 80, then 85.
                hundredths += (c - '0') * (decimals == 1 ? 10 : 1);
            }
        } else {
            return std::nullopt;
        }
    }
    // Refuses empty text, "V" and "."; "1." passes as 100.
    if (!digits) return std::nullopt;
    const int value = whole * 100 + hundredths;
    // The whole part may be 1, so 1.51 gets this far as 151.
    if (value > 150) return std::nullopt;
    return value;
}

std::string FormatAmplitudeField(double volts) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, volts, std::chars_format::fixed, 2);
    // A value too long for the buffer yields "0.00".
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.00");
}

std::string GeneratorNote(int waveformIndex, double frequencyHz, int amplitudeHundredths) {
    // The waveform as the selector names it, in the window's language.
    const std::string wave =
        waveformIndex >= 0 && waveformIndex < static_cast<int>(kWaveWords.size())
            ? Tr(kWaveWords[static_cast<std::size_t>(waveformIndex)])
            : std::string("?");
    if (waveformIndex == 0) return wave;
    char hz[64];
    // Without a precision, to_chars writes the shortest exact form: 440.0 becomes "440".
    const auto end = std::to_chars(hz, hz + sizeof hz, frequencyHz).ptr;
    return wave + " " + std::string(hz, end) + " Hz " +
           FormatAmplitudeField(amplitudeHundredths / 100.0) + " V";
}

}  // namespace Varnel
