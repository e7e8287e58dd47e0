#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Varnel {

// The component of a sampled signal at one known frequency, in the samples'
// own units (counts). The phase is that of a sine: the signal holds
// amplitude * sin(2 pi f t + phase) with t = 0 at the first sample.
struct ToneComponent {
    double amplitude = 0.0;    // peak
    double phaseRad = 0.0;     // (-pi, pi]
    double offset = 0.0;       // the mean over the samples used
    double residualRms = 0.0;  // what the fit leaves: noise, harmonics, other tones
    double periods = 0.0;      // whole periods used
    std::size_t samplesUsed = 0;
};

// Least-squares fit of offset + a cos + b sin at `frequencyHz` over the
// largest whole number of periods the frame holds, counted from its first
// sample. Fitting at a frequency the generator was told, not one found in the
// samples, keeps noise and harmonics from moving the result: over whole
// periods the harmonics are orthogonal to the fundamental, and noise only
// averages in. Empty when the samples hold less than one period, fewer than
// four samples per period, or the interval or frequency is not positive.
std::optional<ToneComponent> FitTone(const std::int16_t* samples, std::size_t count,
                                     double sampleIntervalSeconds, double frequencyHz);

// The same fit over double samples (for tests and other sources).
std::optional<ToneComponent> FitTone(const double* samples, std::size_t count,
                                     double sampleIntervalSeconds, double frequencyHz);

// An angle in degrees brought into (-180, 180].
double WrapDegrees(double degrees);

}  // namespace Varnel
