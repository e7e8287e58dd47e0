#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Varnel {

// The amplitude a user types beside a generator's slider, in volts: 0 to 1.5
// with at most two decimals ("0.8", "0.80", ".8", "1", "0.80 V"), as the
// slider's hundredths of a volt; empty for anything else (a comma, a third
// decimal, a sign, text, a value beyond 1.5 V).
std::optional<int> ParseAmplitudeVolts(std::string_view text);
// The field's text for an amplitude of `volts`: two decimals, "0.80".
std::string FormatAmplitudeField(double volts);
inline constexpr char kAmplitudeRange[] = "The amplitude is 0.00 to 1.50 V, at most two decimals.";

// The note beside the generator rows: what the board was last sent, "Sine
// 440 Hz 0.80 V" (the waveform as the selector names it, the frequency as it
// went out, the amplitude in volts).
std::string GeneratorNote(int waveformIndex, double frequencyHz, int amplitudeHundredths);
// Before any Set since the connection the board may be playing anything.
inline constexpr char kGeneratorNotKnown[] = "setting not known yet";
// After a change to a row that has not been Set.
inline constexpr char kGeneratorChanged[] = "changed, not Set";

}  // namespace Varnel
