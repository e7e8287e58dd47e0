/*
 * Finds the index of a scale or sweep selector from typed text. Both parsers squeeze the text to
 * lower case without blanks, try it as a bare index, then strip the unit and compare the remaining
 * number with the selector's table. Comparing values rather than spellings is what lets "1000us"
 * and "1ms" give the same sweep.
 */
#include "protocol/SelectorWords.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Varnel {

namespace {

// Lower case, without blanks.
std::string Squeezed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::optional<int> Index(const std::string& text, int count) {
    // Two digits at most keep the value under 100, so the sum below cannot overflow.
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value >= count) return std::nullopt;
    return value;
}

// A plain decimal number ("0.25", "62.5", "16"), full stop only, nothing else.
std::optional<double> Decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    bool digit = false;
    bool point = false;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a lone ".", which passes the loop without a digit.
    if (!digit) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

std::optional<int> ParseScaleWord(std::string_view text) {
    std::string s = Squeezed(text);
    // The index is tried before the voltage: "4" is entry 4, which is 1.6V, while "4v" or "4.0" is
    // the 4.0V entry.
    if (const auto index = Index(s, static_cast<int>(kScaleWords.size()))) return index;
    if (EndsWith(s, "v")) s.pop_back();
    const std::optional<double> volts = Decimal(s);
    if (!volts) return std::nullopt;
    for (std::size_t i = 0; i < kScaleWords.size(); ++i) {
        // strtod stops at the V of the table's word, so "0.40" finds "0.4V".
        if (std::fabs(std::strtod(kScaleWords[i], nullptr) - *volts) < 1e-9) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<int> ParseSweepWord(std::string_view text) {
    std::string s = Squeezed(text);
    if (const auto index = Index(s, static_cast<int>(kSweepWords.size()))) return index;
    if (s == "x-y" || s == "xy") return 0;
    // The endings come off in this order: "1 mSec/div" is squeezed to "1msec/div", then cut to
    // "1msec", "1ms" and at last "1".
    if (EndsWith(s, "/div")) s.resize(s.size() - 4);
    if (EndsWith(s, "sec")) s.resize(s.size() - 2);  // "msec" -> "ms"
    double perUnit = 0.0;
    if (EndsWith(s, "us")) {
        perUnit = 1.0;
    } else if (EndsWith(s, "ms")) {
        perUnit = 1000.0;
    } else {
        return std::nullopt;
    }
    s.resize(s.size() - 2);
    const std::optional<double> value = Decimal(s);
    if (!value) return std::nullopt;
    // Both units are brought to microseconds: "0.25ms" gives 0.25 * 1000 = 250, which matches
    // 0.25e-3 s in the table.
    const double micros = *value * perUnit;
    // Starts at 1 because X-Y holds 0.0 in the table, and "0us" would otherwise select it.
    for (std::size_t i = 1; i < kSweepSecondsPerDivision.size(); ++i) {
        if (std::fabs(kSweepSecondsPerDivision[i] * 1e6 - micros) < 1e-6)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string ScaleWordList() {
    std::string out;
    for (const char* word : kScaleWords) out += (out.empty() ? "" : ", ") + std::string(word);
    return out;
}

std::string SweepWordList() {
    // Written out by hand in the short forms ParseSweepWord takes, so a change to kSweepWords has
    // to be repeated here.
    return "X-Y, 62.5us, 0.25ms, 1ms, 4ms, 16ms";
}

}  // namespace Varnel
