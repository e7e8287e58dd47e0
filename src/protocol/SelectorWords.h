#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Varnel {

// The words of the front panel's volts-per-division and sweep selectors, in
// the order of their indices (the board's range and sweep codes).
inline constexpr std::array<const char*, 8> kScaleWords = {"4.8V", "4.0V", "3.2V", "2.4V",
                                                           "1.6V", "0.8V", "0.4V", "0.2V"};
inline constexpr std::array<const char*, 6> kSweepWords = {
    "X-Y", "62.5 uSec/div", "0.25 mSec/div", "1 mSec/div", "4 mSec/div", "16 mSec/div"};
// The same sweeps in seconds per division (code 0, X-Y, has none); a frame
// spans ten divisions.
inline constexpr std::array<double, 6> kSweepSecondsPerDivision = {0.0,    62.5e-6, 0.25e-3,
                                                                   1.0e-3, 4.0e-3,  16.0e-3};

// A selector's index from what a user types: the index itself ("6"), or the
// selector's word as shown or shortened, in any case and spacing: "0.4V",
// "0.4 v", "0.40V" for a scale; "1 mSec/div", "1ms", "1000us", "xy" for a
// sweep. Empty for anything else.
std::optional<int> ParseScaleWord(std::string_view text);
std::optional<int> ParseSweepWord(std::string_view text);

// "4.8V, 4.0V, ..., 0.2V": for a message that refuses a value.
std::string ScaleWordList();
// "X-Y, 62.5us, 0.25ms, 1ms, 4ms, 16ms".
std::string SweepWordList();

}  // namespace Varnel
