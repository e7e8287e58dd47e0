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
    // One table of twiddles for every stage, from the angle itself (not by
    // repeated products), and products in plain arithmetic (std::complex's
    // guard against infinities costs several times as much).
    // Kept per thread for the last length: frames come at one length for
    // long runs, and the table's trigonometry cost more than the transform.
    thread_local std::size_t tableLength = 0;
    thread_local std::vector<double> cosines, sines;
    if (tableLength != n) {
        cosines.resize(n / 2);
        sines.resize(n / 2);
        for (std::size_t k = 0; k < n / 2; ++k) {
            cosines[k] = std::cos(kTwoPi * double(k) / double(n));
            sines[k] = -std::sin(kTwoPi * double(k) / double(n));
        }
        tableLength = n;
    }
    double* data = reinterpret_cast<double*>(x.data());
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2;
        const std::size_t stride = n / len;
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < half; ++k) {
                const double wr = cosines[k * stride], wi = sines[k * stride];
                double* u = data + 2 * (i + k);
                double* q = data + 2 * (i + k + half);
                const double vr = q[0] * wr - q[1] * wi, vi = q[0] * wi + q[1] * wr;
                q[0] = u[0] - vr;
                q[1] = u[1] - vi;
                u[0] += vr;
                u[1] += vi;
            }
        }
    }
}

// |sum y[j] e^(-2 pi i f j / length)|: the windowed spectrum at any point f
// of the padded transform's bin scale.
double MagnitudeAt(const std::vector<double>& y, double f, std::size_t length) {
    // The rotation in plain arithmetic: std::complex's product guards
    // against infinities at several times the cost.
    const double angle = -kTwoPi * f / double(length);
    const double stepC = std::cos(angle), stepS = std::sin(angle);
    double c = 1.0, s = 0.0, re = 0.0, im = 0.0;
    for (std::size_t j = 0; j < y.size(); ++j) {
        re += y[j] * c;
        im += y[j] * s;
        const double nc = c * stepC - s * stepS;
        s = c * stepS + s * stepC;
        c = nc;
        // Keep the rotation on the unit circle over tens of thousands of steps.
        if ((j & 1023) == 1023) {
            const double r = std::sqrt(c * c + s * s);
            c /= r;
            s /= r;
        }
    }
    return std::sqrt(re * re + im * im);
}

}  // namespace

std::optional<SpectrumPeak> FrameSpectrumPeak(const std::int16_t* samples, std::size_t count,
                                              double sampleSeconds, double voltsPerCount) {
    const std::size_t n = std::min(count, kPeakTransformPoints);
    if (n < 16 || !(voltsPerCount > 0.0)) return std::nullopt;
    double mean = 0.0;
    for (std::size_t j = 0; j < n; ++j) mean += samples[j];
    mean /= double(n);
    // The Hann window of the last length, kept per thread as the twiddles are.
    thread_local std::size_t windowLength = 0;
    thread_local std::vector<double> window;
    thread_local double windowTotal = 0.0;
    if (windowLength != n) {
        window.resize(n);
        windowTotal = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            window[j] = 0.5 * (1.0 - std::cos(kTwoPi * double(j) / double(n)));
            windowTotal += window[j];
        }
        windowLength = n;
    }
    std::vector<double> y(n);
    const double windowSum = windowTotal;
    for (std::size_t j = 0; j < n; ++j) y[j] = (samples[j] - mean) * window[j];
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
    // where it has one hump: a parabola through the three log magnitudes
    // puts it within a quarter of a bin, and a golden-section search there
    // finds it to a few thousandths of a bin.
    double centre = double(best);
    {
        const double a = std::log(std::abs(x[best - 1]) + 1e-300);
        const double b = std::log(bestMagnitude);
        const double c = std::log(std::abs(x[best + 1]) + 1e-300);
        const double curvature = a - 2.0 * b + c;
        if (curvature < 0.0) centre += std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5);
    }
    // One more parabola, through the windowed spectrum itself a tenth of a
    // bin either side of that estimate: near its top the main lobe is a
    // parabola in log magnitude to far better than 0.1 dB.
    constexpr double kStep = 0.1;
    const double left = std::log(MagnitudeAt(y, centre - kStep, length) + 1e-300);
    const double middle = std::log(MagnitudeAt(y, centre, length) + 1e-300);
    const double right = std::log(MagnitudeAt(y, centre + kStep, length) + 1e-300);
    const double bend = left - 2.0 * middle + right;
    double bin = centre;
    double logMagnitude = middle;
    if (bend < 0.0) {
        const double p = std::clamp(0.5 * (left - right) / bend, -1.0, 1.0);
        bin = centre + p * kStep;
        logMagnitude = middle - 0.25 * (left - right) * p;
    }
    const double magnitude = std::max(std::exp(logMagnitude), bestMagnitude);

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
