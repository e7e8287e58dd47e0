/*
 * Keeps a sample rate as a reduced fraction and turns it into whole hertz, whole microseconds or
 * text, and back from text. Parsing ends in Fraction, which does the reducing that comparison and
 * WholeMicroseconds rely on.
 */
#include "protocol/SampleRate.h"

#include <charconv>
#include <cmath>
#include <numeric>

namespace Varnel {

SampleRate SampleRate::Fraction(std::uint64_t numerator, std::uint64_t denominator) {
    if (numerator == 0 || denominator == 0) return SampleRate{};
    // Equality compares the members one by one, so 1000000/20 has to become 50000/1 here to equal
    // a rate given as 50000 hertz.
    const std::uint64_t g = std::gcd(numerator, denominator);
    return SampleRate{numerator / g, denominator / g};
}

std::uint64_t SampleRate::RoundedHertz() const {
    if (!Known()) return 0;
    // A half rounds up. For 1000000/3 the remainder 1 is below (3 + 1) / 2 = 2, which gives
    // 333333.
    return numerator / denominator + (numerator % denominator >= (denominator + 1) / 2 ? 1 : 0);
}

std::optional<std::uint32_t> SampleRate::WholeMicroseconds() const {
    // 1e6 / (n / d) = 1e6 d / n whole: n divides 1e6 d; as n and d share no
    // factor, n divides 1e6.
    if (!Known() || 1000000 % numerator != 0) return std::nullopt;
    // Dividing first loses nothing after the check above: 1000000/3 hertz gives 1 * 3 = 3
    // microseconds.
    const std::uint64_t us = 1000000 / numerator * denominator;
    if (us > 4000000000u) return std::nullopt;
    return static_cast<std::uint32_t>(us);
}

std::string SampleRate::Text() const {
    if (denominator == 1) return std::to_string(numerator);
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

SampleRate RateOf(const FrameHeader& header) {
    return SampleRate::OfMicroseconds(header.SampleInterval());
}

std::uint32_t HeaderIntervalFor(const SampleRate& rate) {
    if (const auto us = rate.WholeMicroseconds()) return *us;
    const double us = std::round(rate.SecondsPerSample() * 1e6);
    // 44100 hertz is 22.68 microseconds and becomes 23; an unknown rate has 0 seconds and becomes
    // 1.
    return us < 1.0 ? 1u : us > 4e9 ? 4000000000u : static_cast<std::uint32_t>(us);
}

std::optional<SampleRate> ParseSampleRateText(const std::string& text) {
    const std::size_t slash = text.find('/');
    // from_chars takes neither blanks nor a plus sign, and p must reach the end, so "44100 " is
    // refused, as is a zero.
    auto whole = [](const char* begin, const char* end, std::uint64_t& v) {
        const auto [p, ec] = std::from_chars(begin, end, v);
        return begin != end && ec == std::errc() && p == end && v != 0;
    };
    std::uint64_t n = 0, d = 1;
    const char* b = text.data();
    const char* e = b + text.size();
    if (slash == std::string::npos) {
        if (!whole(b, e, n)) return std::nullopt;
    } else if (!whole(b, b + slash, n) || !whole(b + slash + 1, e, d)) {
        return std::nullopt;
    }
    return SampleRate::Fraction(n, d);
}

}  // namespace Varnel
