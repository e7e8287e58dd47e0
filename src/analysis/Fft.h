#pragma once

#include <array>
#include <complex>
#include <cstdint>

namespace Varnel {

// Radix-2 transform of at most 4096 points, driven entirely by two constant
// tables so that no trigonometric function runs per frame. Both entry points
// take the element count n (> 0) and work on the first M points, where M is the
// largest power of two not above n, capped at 4096.
using ComplexF = std::complex<float>;

// Entry k is k with its 12 bits reversed.
extern const std::array<std::int32_t, 4096> BitReverseTable;

// Entry k is sin(2*pi*k/4096) rounded to six decimals and read back as float;
// the 1024 entries past 4096 repeat the first quarter so that entry k + 1024 is
// the cosine of the angle of entry k.
extern const std::array<float, 5120> SineTable;

// Shift s such that M = 4096 >> s (see above).
int FftShift(int n);

// Multiplies the first M points by 1 - cos(2*pi*j/M) (Hann, without the 1/2).
void ApplyWindow(ComplexF* data, int n);

// Replaces the first M points by their forward DFT, natural order, no scaling.
void ComputeFft(ComplexF* data, int n);

}  // namespace Varnel
