/*
 * Fits a constant plus a cosine and a sine of one given frequency to a run of samples, and gives
 * the result as amplitude, phase, offset and residual. Both FitTone overloads pass through one
 * template, which trims the run to whole periods, sums the normal equations in a first pass, has
 * Solve3 solve them, and measures what is left in a second pass. No state is kept between calls.
 */
#include "analysis/ToneFit.h"

#include <array>
#include <cmath>
#include <vector>

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinSamplesPerPeriod = 4.0;

// Solves the symmetric 3x3 system m x = v by Gaussian elimination with
// partial pivoting; false when it is singular.
bool Solve3(std::array<std::array<double, 3>, 3> m, std::array<double, 3> v,
            std::array<double, 3>& x) {
    // m and v are copies, so the elimination can overwrite them.
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        // This also guards the divisions by the diagonal, here and in the back substitution.
        if (std::fabs(m[pivot][col]) < 1e-12) return false;
        std::swap(m[col], m[pivot]);
        std::swap(v[col], v[pivot]);
        for (int r = col + 1; r < 3; ++r) {
            const double f = m[r][col] / m[col][col];
            for (int c = col; c < 3; ++c) m[r][c] -= f * m[col][c];
            v[r] -= f * v[col];
        }
    }
    // Bottom row first: each row needs the x values of the rows below it.
    for (int r = 2; r >= 0; --r) {
        double s = v[r];
        for (int c = r + 1; c < 3; ++c) s -= m[r][c] * x[c];
        x[r] = s / m[r][r];
    }
    return true;
}

template <typename Sample>
std::optional<ToneComponent> Fit(const Sample* samples, std::size_t count, double dt, double f) {
    // The negated comparisons turn away NaN as well as zero and negative values.
    if (!(dt > 0.0) || !(f > 0.0) || !std::isfinite(dt) || !std::isfinite(f) || count == 0)
        return std::nullopt;
    const double samplesPerPeriod = 1.0 / (f * dt);
    const double periods = std::floor(static_cast<double>(count) / samplesPerPeriod);
    if (periods < 1.0 || samplesPerPeriod < kMinSamplesPerPeriod) return std::nullopt;
    // With 1000 samples at 100 us and 123 Hz, a period is 81.3 samples; 12.3 periods fit, so 12
    // are used and n = 976.
    std::size_t n = static_cast<std::size_t>(std::llround(periods * samplesPerPeriod));
    if (n > count) n = count;

    // The phase steps by a fixed angle per sample: a rotation keeps cos and
    // sin without a call per sample, renormalised now and then so rounding
    // does not build up over 32768 samples.
    const double step = 2.0 * kPi * f * dt;
    const double cs = std::cos(step), sn = std::sin(step);
    double c = 1.0, s = 0.0;
    std::array<std::array<double, 3>, 3> m{};
    std::array<double, 3> v{};
    for (std::size_t k = 0; k < n; ++k) {
        const double x = static_cast<double>(samples[k]);
        const std::array<double, 3> basis = {1.0, c, s};
        for (int i = 0; i < 3; ++i) {
            v[i] += basis[i] * x;
            // Only the upper triangle is summed; it is mirrored after the loop.
            for (int j = i; j < 3; ++j) m[i][j] += basis[i] * basis[j];
        }
        // The sine update still needs the old cosine, hence the temporary.
        const double nc = c * cs - s * sn;
        s = s * cs + c * sn;
        c = nc;
        // After sample 1023 this sets the exact values for sample 1024, and so on.
        if ((k & 1023) == 1023) {
            const double angle = step * static_cast<double>(k + 1);
            c = std::cos(angle);
            s = std::sin(angle);
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) m[i][j] = m[j][i];
    std::array<double, 3> x{};
    if (!Solve3(m, v, x)) return std::nullopt;

    ToneComponent out;
    out.offset = x[0];
    // a cos + b sin = A sin(wt + phase) with a = A sin(phase), b = A cos(phase).
    out.amplitude = std::hypot(x[1], x[2]);
    out.phaseRad = std::atan2(x[1], x[2]);
    // atan2 can return -pi itself, which the half-open range leaves out.
    if (out.phaseRad <= -kPi) out.phaseRad += 2.0 * kPi;
    out.periods = periods;
    out.samplesUsed = n;

    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double angle = step * static_cast<double>(k);
        const double model = x[0] + x[1] * std::cos(angle) + x[2] * std::sin(angle);
        const double r = static_cast<double>(samples[k]) - model;
        sum += r * r;
    }
    // n is at least 4 here, given the checks on periods and samples per period.
    out.residualRms = std::sqrt(sum / static_cast<double>(n));
    return out;
}

}  // namespace

std::optional<ToneComponent> FitTone(const std::int16_t* samples, std::size_t count,
                                     double sampleIntervalSeconds, double frequencyHz) {
    return Fit(samples, count, sampleIntervalSeconds, frequencyHz);
}

std::optional<ToneComponent> FitTone(const double* samples, std::size_t count,
                                     double sampleIntervalSeconds, double frequencyHz) {
    return Fit(samples, count, sampleIntervalSeconds, frequencyHz);
}

double WrapDegrees(double degrees) {
    // fmod keeps the sign and stays within 360 either way, so one correction is enough: 270
    // becomes -90, and -180 becomes 180.
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

}  // namespace Varnel
