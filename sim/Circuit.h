#pragma once

#include <complex>
#include <optional>
#include <string>
#include <string_view>

namespace Varnel::Sim {

// A circuit between generator 1 and channel 2, so that a frequency-response
// sweep has something to measure and a truth to be held to. None is the
// plain board: channel 2 shows generator 2.
struct Circuit {
    enum class Kind { None, RcLowPass, RcHighPass, RlcBandPass };
    Kind kind = Kind::None;
    double cornerHz = 1000.0;  // the -3 dB corner, or the band-pass's centre
    double q = 1.0;            // band-pass only

    bool Active() const { return kind != Kind::None; }
    // Output over input at `hz`: the first-order RC sections
    //   low-pass  1 / (1 + j f/fc),  high-pass  (j f/fc) / (1 + j f/fc),
    // and the series RLC band-pass across R
    //   (j f/(Q f0)) / (1 - (f/f0)^2 + j f/(Q f0)).
    std::complex<double> Response(double hz) const;
};

// "rc-lowpass:1000", "rc-highpass:50", "rlc-bandpass:1000,5", "none".
// Frequencies 0.1 Hz .. 1 MHz, Q 0.1 .. 100; nothing for anything else.
std::optional<Circuit> ParseCircuit(std::string_view text);
std::string CircuitName(const Circuit& circuit);

}  // namespace Varnel::Sim
