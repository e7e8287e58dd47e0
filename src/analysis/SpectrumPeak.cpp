#include "analysis/SpectrumPeak.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace Varnel {

int TransformLength(std::size_t count) {
    if (count == 0) return 0;
    const int n = count > 4096 ? 4096 : static_cast<int>(count);
    return 4096 >> FftShift(n);
}

double BinLevelDbV(double magnitude, int transformLength, double voltsPerCount) {
    // A floor far below any level the board can show keeps log10 finite.
    const double rmsVolts =
        2.0 * magnitude / transformLength * voltsPerCount / std::sqrt(2.0) + 1e-12;
    return 20.0 * std::log10(rmsVolts);
}

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// In-place radix-2 transform of a power-of-two length, in double precision.
void Transform(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -kTwoPi / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// |sum y[j] e^(-2 pi i f j / length)|: the windowed spectrum at any point f
// of the padded transform's bin scale.
double MagnitudeAt(const std::vector<double>& y, double f, std::size_t length) {
    const std::complex<double> step = std::polar(1.0, -kTwoPi * f / double(length));
    std::complex<double> turn = 1.0, sum = 0.0;
    for (std::size_t j = 0; j < y.size(); ++j) {
        sum += y[j] * turn;
        turn *= step;
        // Keep the rotation on the unit circle over tens of thousands of steps.
        if ((j & 1023) == 1023) turn /= std::abs(turn);
    }
    return std::abs(sum);
}

}  // namespace

std::optional<SpectrumPeak> FrameSpectrumPeak(const std::int16_t* samples, std::size_t count,
                                              double sampleSeconds, double voltsPerCount) {
    const std::size_t n = std::min(count, kPeakTransformPoints);
    if (n < 16 || !(voltsPerCount > 0.0)) return std::nullopt;
    double mean = 0.0;
    for (std::size_t j = 0; j < n; ++j) mean += samples[j];
    mean /= double(n);
    std::vector<double> y(n);
    double windowSum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double w = 0.5 * (1.0 - std::cos(kTwoPi * double(j) / double(n)));
        windowSum += w;
        y[j] = (samples[j] - mean) * w;
    }
    std::size_t length = 1;
    while (length < n) length <<= 1;
    std::vector<std::complex<double>> x(length);
    for (std::size_t j = 0; j < n; ++j) x[j] = y[j];
    Transform(x);

    // DC's main lobe reaches two of the frame's bins: 2 * length / n here.
    const std::size_t first = 2 * length / n + 1;
    const std::size_t last = length / 2 - 1;
    std::size_t best = 0;
    double bestMagnitude = 0.0;
    for (std::size_t k = first; k <= last; ++k) {
        const double magnitude = std::abs(x[k]);
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            best = k;
        }
    }
    // Nothing above rounding: a flat frame has no component to name.
    if (best == 0 || bestMagnitude <= 1e-9 * windowSum) return std::nullopt;

    // The spectrum's maximum lies between the neighbours of its largest bin,
    // where it has one hump: a golden-section search finds it.
    double lo = double(best) - 1.0, hi = double(best) + 1.0;
    constexpr double kGolden = 0.6180339887498949;
    double a = hi - kGolden * (hi - lo), b = lo + kGolden * (hi - lo);
    double fa = MagnitudeAt(y, a, length), fb = MagnitudeAt(y, b, length);
    for (int i = 0; i < 24; ++i) {
        if (fa < fb) {
            lo = a;
            a = b;
            fa = fb;
            b = lo + kGolden * (hi - lo);
            fb = MagnitudeAt(y, b, length);
        } else {
            hi = b;
            b = a;
            fb = fa;
            a = hi - kGolden * (hi - lo);
            fa = MagnitudeAt(y, a, length);
        }
    }
    const double bin = fa > fb ? a : b;
    const double magnitude = std::max({fa, fb, bestMagnitude});

    SpectrumPeak peak;
    // In the frame's own bins, as the displayed spectrum counts them.
    peak.bin = bin * double(n) / double(length);
    // A sine of amplitude A gives A * sum(w) / 2 at its frequency.
    const double amplitudeCounts = 2.0 * magnitude / windowSum;
    peak.levelDbV = 20.0 * std::log10(amplitudeCounts * voltsPerCount / std::sqrt(2.0) + 1e-12);
    if (sampleSeconds > 0.0) peak.frequencyHz = bin / (double(length) * sampleSeconds);
    return peak;
}

}  // namespace Varnel
