/*
 * Scans the lower half of a finished spectrum for its largest magnitude, then refines position and
 * level on a dB scale. The length comes from FftShift, so it matches the one ComputeFft used for
 * the same count.
 */
#include "analysis/SpectrumPeak.h"

#include <cmath>
#include <limits>

namespace Varnel {

int TransformLength(std::size_t count) {
    if (count == 0) return 0;
    // Capped before the cast, so a huge count cannot overflow int.
    const int n = count > 4096 ? 4096 : static_cast<int>(count);
    return 4096 >> FftShift(n);
}

double BinLevelDbV(double magnitude, int transformLength, double voltsPerCount) {
    // A floor far below any level the board can show keeps log10 finite.
    const double rmsVolts =
        2.0 * magnitude / transformLength * voltsPerCount / std::sqrt(2.0) + 1e-12;
    return 20.0 * std::log10(rmsVolts);
}

std::optional<SpectrumPeak> FindSpectrumPeak(const ComplexF* spectrum, std::size_t count,
                                             double sampleSeconds, double voltsPerCount) {
    const int m = TransformLength(count);
    const int bins = m / 2;
    if (bins < 2 || voltsPerCount <= 0.0) return std::nullopt;
    int best = 0;
    double bestMagnitude = 0.0;
    for (int k = 1; k < bins; ++k) {
        const double magnitude = std::abs(spectrum[k]);
        // Strictly greater: the lowest of equal bins wins, and best stays 0 when all are zero.
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            best = k;
        }
    }
    if (best == 0) return std::nullopt;
    SpectrumPeak peak;
    peak.bin = best;
    peak.levelDbV = BinLevelDbV(bestMagnitude, m, voltsPerCount);
    // The last bin searched has no upper neighbour in range and keeps its whole-number position.
    if (best + 1 < bins) {
        const double a = BinLevelDbV(std::abs(spectrum[best - 1]), m, voltsPerCount);
        const double b = peak.levelDbV;
        const double c = BinLevelDbV(std::abs(spectrum[best + 1]), m, voltsPerCount);
        const double curvature = a - 2.0 * b + c;
        if (curvature < 0.0) {
            // Levels -6, -3, -4 give curvature -4, p = 0.25 and a peak of -2.875 dB.
            const double p = 0.5 * (a - c) / curvature;
            peak.bin = best + p;
            peak.levelDbV = b - 0.25 * (a - c) * p;
        }
    }
    if (sampleSeconds > 0.0) peak.frequencyHz = peak.bin / (m * sampleSeconds);
    return peak;
}

}  // namespace Varnel
