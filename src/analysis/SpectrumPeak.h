#pragma once

#include <cstddef>
#include <optional>

#include "analysis/Fft.h"

namespace Varnel {

// The strongest component of a spectrum computed by ApplyWindow + ComputeFft
// over `count` samples (the first M points hold it, M as for ComputeFft).
struct SpectrumPeak {
    double bin = 0.0;          // interpolated, in bins of the transform
    double frequencyHz = 0.0;  // 0 when the sample interval is unknown
    double levelDbV = 0.0;     // RMS level of that component, dB re 1 V at the board's input
};

// The largest bin from 1 up to just below half the sample rate (the constant
// component is left out, as the linear view leaves it out of its scale), with
// its position and level refined by a parabola through the dB levels of the
// bin and its two neighbours. Empty when there are no such bins or all are 0.
std::optional<SpectrumPeak> FindSpectrumPeak(const ComplexF* spectrum, std::size_t count,
                                             double sampleSeconds, double voltsPerCount);

// RMS level in dB re 1 V of a bin magnitude: the window's coherent gain is 1,
// so a sine of amplitude A counts on a bin has magnitude A * M / 2.
double BinLevelDbV(double magnitude, int transformLength, double voltsPerCount);

// Transform length M that ComputeFft uses for `count` samples.
int TransformLength(std::size_t count);

}  // namespace Varnel
