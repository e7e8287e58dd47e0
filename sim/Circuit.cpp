/*
 * Turns the text of a circuit option into a Circuit and back, and works out the circuit's complex
 * gain at a frequency. ParseCircuit refuses text it cannot read whole, so a caller gets either a
 * complete setting or nothing. Response relies on the corner being above zero, which
 * ParseCircuit's range check ensures for parsed circuits.
 */
#include "Circuit.h"

#include <charconv>
#include <cstdio>

namespace Varnel::Sim {
namespace {

std::optional<double> Number(std::string_view text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "1000Hz" stops at "H" and gives nothing.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// from_chars also reads "inf" and "nan"; both fail this pair of comparisons.
bool FrequencyOk(double hz) {
    return hz >= 0.1 && hz <= 1e6;
}

}  // namespace

std::complex<double> Circuit::Response(double hz) const {
    // The frequency relative to the corner. At hz = cornerHz the low-pass gives 1 / (1 + j):
    // magnitude 0.707, phase -45 degrees.
    const std::complex<double> jx(0.0, hz / cornerHz);
    switch (kind) {
        case Kind::None:
            return 1.0;
        case Kind::RcLowPass:
            return 1.0 / (1.0 + jx);
        case Kind::RcHighPass:
            return jx / (1.0 + jx);
        case Kind::RlcBandPass:
            // jx * jx is the real number -(f/f0)^2, so at the centre it cancels the 1 and the gain
            // is exactly 1 whatever q is.
            return (jx / q) / (1.0 + jx / q + jx * jx);
    }
    return 1.0;
}

std::optional<Circuit> ParseCircuit(std::string_view text) {
    Circuit c;
    if (text == "none") return c;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view kind = text.substr(0, colon);
    const std::string_view values = text.substr(colon + 1);
    if (kind == "rc-lowpass" || kind == "rc-highpass") {
        const auto fc = Number(values);
        if (!fc || !FrequencyOk(*fc)) return std::nullopt;
        c.kind = kind == "rc-lowpass" ? Circuit::Kind::RcLowPass : Circuit::Kind::RcHighPass;
        c.cornerHz = *fc;
        return c;
    }
    if (kind == "rlc-bandpass") {
        const std::size_t comma = values.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        const auto f0 = Number(values.substr(0, comma));
        // Splitting at the first comma leaves "5,2" here for "1000,5,2", which Number refuses.
        const auto q = Number(values.substr(comma + 1));
        if (!f0 || !FrequencyOk(*f0) || !q || *q < 0.1 || *q > 100.0) return std::nullopt;
        c.kind = Circuit::Kind::RlcBandPass;
        c.cornerHz = *f0;
        c.q = *q;
        return c;
    }
    return std::nullopt;
}

std::string CircuitName(const Circuit& c) {
    char text[96];
    switch (c.kind) {
        case Circuit::Kind::None:
            return "none";
        case Circuit::Kind::RcLowPass:
            // %g keeps six significant digits, so 1234.567 is named "rc-lowpass:1234.57".
            std::snprintf(text, sizeof text, "rc-lowpass:%g", c.cornerHz);
            return text;
        case Circuit::Kind::RcHighPass:
            std::snprintf(text, sizeof text, "rc-highpass:%g", c.cornerHz);
            return text;
        case Circuit::Kind::RlcBandPass:
            std::snprintf(text, sizeof text, "rlc-bandpass:%g,%g", c.cornerHz, c.q);
            return text;
    }
    return "none";
}

}  // namespace Varnel::Sim
