#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/FrameHeader.h"

namespace Varnel {

// Samples per second as an exact fraction of two whole numbers. The board
// gives whole microseconds per sample (1e6 / T), sigrok sessions and WAV
// files whole hertz, our CSV a decimal interval (10^k / ticks): a fraction
// holds each of them exactly, where integer nanoseconds or picoseconds could
// not hold 44.1 kHz or 3 MHz, and so a file saved again gives back the very
// rate it was read with.
struct SampleRate {
    std::uint64_t numerator = 0;  // hertz = numerator / denominator; 0: unknown
    std::uint64_t denominator = 1;

    static SampleRate Hertz(std::uint64_t hz) { return Fraction(hz, 1); }
    // 1e6 / us: the board's header; 0 microseconds gives an unknown rate.
    static SampleRate OfMicroseconds(std::uint64_t us) { return Fraction(us ? 1000000 : 0, us); }
    // numerator / denominator hertz, reduced; unknown when either is 0.
    static SampleRate Fraction(std::uint64_t numerator, std::uint64_t denominator);

    bool Known() const { return numerator != 0 && denominator != 0; }
    double Hz() const { return Known() ? double(numerator) / double(denominator) : 0.0; }
    double SecondsPerSample() const {
        return Known() ? double(denominator) / double(numerator) : 0.0;
    }
    // The nearest whole hertz, for formats that carry no more.
    std::uint64_t RoundedHertz() const;
    // Whole microseconds per sample, when the rate is one the board's header
    // can say exactly.
    std::optional<std::uint32_t> WholeMicroseconds() const;
    // "44100", "1000000/3": as our files write it.
    std::string Text() const;

    bool operator==(const SampleRate& o) const {
        return numerator == o.numerator && denominator == o.denominator;
    }
    bool operator!=(const SampleRate& o) const { return !(*this == o); }
};

// The rate the board's header gives (whole microseconds per sample).
SampleRate RateOf(const FrameHeader& header);
// The header's interval for a rate: whole microseconds, rounded, at least 1
// and at most 4e9. The header keeps this; the true rate travels beside it.
std::uint32_t HeaderIntervalFor(const SampleRate& rate);
// "44100" or "1000000/3" (what Text writes) back; nullopt for anything else.
std::optional<SampleRate> ParseSampleRateText(const std::string& text);

}  // namespace Varnel
