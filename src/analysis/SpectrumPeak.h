#pragma once

#include <cstddef>
#include <cstdint>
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

// The readout's transform is not the displayed one: it covers the whole
// frame, up to this many samples, so its resolution is the frame's.
inline constexpr std::size_t kPeakTransformPoints = 32768;

// The strongest component of a frame's samples, as the spectrum readout and
// varnel-cli measure give it. The first kPeakTransformPoints samples (all of
// a frame) have their mean removed and a Hann window over their length, and
// are transformed zero-padded to a power of two. The search leaves out DC and
// the window's main lobe around it (two of the frame's bins), so an offset is
// never taken for a tone; the largest bin above that is refined to the
// maximum of the windowed spectrum between its neighbours, which gives the
// frequency and (through the window's gain) the level of a tone between bins.
// Empty with fewer than 16 samples, an unknown scale, or nothing but DC.
std::optional<SpectrumPeak> FrameSpectrumPeak(const std::int16_t* samples, std::size_t count,
                                              double sampleSeconds, double voltsPerCount);

// RMS level in dB re 1 V of a bin magnitude: the window's coherent gain is 1,
// so a sine of amplitude A counts on a bin has magnitude A * M / 2.
double BinLevelDbV(double magnitude, int transformLength, double voltsPerCount);

// Transform length M that ComputeFft uses for `count` samples.
int TransformLength(std::size_t count);

}  // namespace Varnel
