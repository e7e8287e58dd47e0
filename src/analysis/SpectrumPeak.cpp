#include "analysis/SpectrumPeak.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// The refinement looks at the windowed spectrum this far (in bins of the
// padded transform) either side of its first estimate of the maximum.
constexpr double kRefineStep = 0.1;

// What a transform of one length needs, kept per thread for the last length:
// frames come at one length for long runs, and the tables' trigonometry cost
// more than the transform; the buffers are reused rather than allocated for
// every frame.
struct PeakScratch {
    std::size_t frameLength = 0;  // n: the window's length
    std::vector<double> window;
    double windowTotal = 0.0;
    std::size_t length = 0;  // L: the padded transform's length, a power of two
    // The real frame of L points is transformed as a complex one of L / 2
    // (even samples real, odd imaginary), half the work of a complex
    // transform of L points with zero imaginary parts.
    std::vector<std::uint32_t> reverse;  // bit reversal of L / 2 points
    // The twiddles of the half-length transform, each stage's contiguous
    // (stage of span s at offset s / 2 - 1), so the butterflies read them in
    // order rather than at a stride.
    std::vector<double> stageCos, stageSin;
    // e^(-2 pi i k / L) for k = 0 .. L / 2: the split of the half-length
    // transform into the real frame's spectrum.
    std::vector<double> splitCos, splitSin;
    std::vector<double> windowed;  // the frame's samples, mean removed, windowed
    // e^(-2 pi i kRefineStep j / L) for each sample j: the refinement's
    // offsets from its centre, the same for every frame of this length.
    std::vector<double> nudgeCos, nudgeSin;
    std::vector<double> re, im;  // the half-length transform, in place
};

void PrepareWindow(PeakScratch& p, std::size_t n) {
    if (p.frameLength == n) return;
    p.window.resize(n);
    p.windowed.resize(n);
    p.windowTotal = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        p.window[j] = 0.5 * (1.0 - std::cos(kTwoPi * double(j) / double(n)));
        p.windowTotal += p.window[j];
    }
    std::size_t length = 1;
    while (length < n) length <<= 1;
    p.nudgeCos.resize(n);
    p.nudgeSin.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        p.nudgeCos[j] = std::cos(kTwoPi * kRefineStep * double(j) / double(length));
        p.nudgeSin[j] = -std::sin(kTwoPi * kRefineStep * double(j) / double(length));
    }
    p.frameLength = n;
}

void PrepareTransform(PeakScratch& p, std::size_t length) {
    if (p.length == length) return;
    const std::size_t half = length / 2;
    p.reverse.resize(half);
    int bits = 0;
    while ((std::size_t(1) << bits) < half) ++bits;
    for (std::size_t m = 0; m < half; ++m) {
        std::uint32_t r = 0;
        for (int b = 0; b < bits; ++b) r |= std::uint32_t((m >> b) & 1) << (bits - 1 - b);
        p.reverse[m] = r;
    }
    // Each from the angle itself, not by repeated products.
    p.stageCos.resize(half);
    p.stageSin.resize(half);
    for (std::size_t span = 2; span <= half; span <<= 1) {
        for (std::size_t k = 0; k < span / 2; ++k) {
            p.stageCos[span / 2 - 1 + k] = std::cos(kTwoPi * double(k) / double(span));
            p.stageSin[span / 2 - 1 + k] = -std::sin(kTwoPi * double(k) / double(span));
        }
    }
    p.splitCos.resize(half + 1);
    p.splitSin.resize(half + 1);
    for (std::size_t k = 0; k <= half; ++k) {
        p.splitCos[k] = std::cos(kTwoPi * double(k) / double(length));
        p.splitSin[k] = -std::sin(kTwoPi * double(k) / double(length));
    }
    p.re.resize(half);
    p.im.resize(half);
    p.length = length;
}

// In-place radix-2 transform of p.re / p.im (already in bit-reversed order),
// products in plain arithmetic (std::complex's guard against infinities
// costs several times as much).
void Transform(PeakScratch& p) {
    const std::size_t n = p.re.size();
    double* re = p.re.data();
    double* im = p.im.data();
    // The first two stages' twiddles are 1 and -i: no products.
    for (std::size_t i = 0; i < n; i += 4) {
        const double ar = re[i] + re[i + 1], ai = im[i] + im[i + 1];
        const double br = re[i] - re[i + 1], bi = im[i] - im[i + 1];
        const double cr = re[i + 2] + re[i + 3], ci = im[i + 2] + im[i + 3];
        const double dr = re[i + 2] - re[i + 3], di = im[i + 2] - im[i + 3];
        re[i] = ar + cr;
        im[i] = ai + ci;
        re[i + 2] = ar - cr;
        im[i + 2] = ai - ci;
        // (dr + i di) * -i = di - i dr
        re[i + 1] = br + di;
        im[i + 1] = bi - dr;
        re[i + 3] = br - di;
        im[i + 3] = bi + dr;
    }
    for (std::size_t span = 8; span <= n; span <<= 1) {
        const std::size_t half = span / 2;
        const double* wc = p.stageCos.data() + half - 1;
        const double* ws = p.stageSin.data() + half - 1;
        for (std::size_t i = 0; i < n; i += span) {
            double* ur = re + i;
            double* ui = im + i;
            double* qr = re + i + half;
            double* qi = im + i + half;
            // Two butterflies at a time, every load before any store: the
            // compiler may then pair them in vector registers without
            // having to prove that the halves do not overlap.
            for (std::size_t k = 0; k < half; k += 2) {
                const double q0r = qr[k], q1r = qr[k + 1], q0i = qi[k], q1i = qi[k + 1];
                const double u0r = ur[k], u1r = ur[k + 1], u0i = ui[k], u1i = ui[k + 1];
                const double v0r = q0r * wc[k] - q0i * ws[k];
                const double v1r = q1r * wc[k + 1] - q1i * ws[k + 1];
                const double v0i = q0r * ws[k] + q0i * wc[k];
                const double v1i = q1r * ws[k + 1] + q1i * wc[k + 1];
                qr[k] = u0r - v0r;
                qr[k + 1] = u1r - v1r;
                qi[k] = u0i - v0i;
                qi[k + 1] = u1i - v1i;
                ur[k] = u0r + v0r;
                ur[k + 1] = u1r + v1r;
                ui[k] = u0i + v0i;
                ui[k + 1] = u1i + v1i;
            }
        }
    }
}

// Squared magnitude of bin k (0 < k < L / 2) of the real frame's L-point
// transform, from the half-length transform Z, given Z[k] and Z[L/2 - k]:
// X[k] = (Z[k] + conj Z[L/2-k]) / 2 - i e^(-2 pi i k / L) (Z[k] - conj Z[L/2-k]) / 2.
inline double SplitPower(double ar, double ai, double br, double bi, double wc, double ws) {
    const double evenRe = 0.5 * (ar + br);
    const double evenIm = 0.5 * (ai - bi);
    const double oddRe = 0.5 * (ai + bi);
    const double oddIm = -0.5 * (ar - br);
    const double xr = evenRe + wc * oddRe - ws * oddIm;
    const double xi = evenIm + wc * oddIm + ws * oddRe;
    return xr * xr + xi * xi;
}

// The same for any 0 < k <= L / 2 (Z[L/2] is Z[0]).
double BinPower(const PeakScratch& p, std::size_t k) {
    const std::size_t half = p.re.size();
    const std::size_t a = k == half ? 0 : k;
    const std::size_t b = half - k;
    return SplitPower(p.re[a], p.im[a], p.re[b], p.im[b], p.splitCos[k], p.splitSin[k]);
}

// |sum y[j] e^(-2 pi i f j / length)|, the windowed spectrum anywhere, not
// only on bins, at f = centre - kRefineStep, centre and centre + kRefineStep
// of the padded transform's bin scale, in one pass over the samples: each
// sample turned by the centre's rotation once, and by the table of offsets
// either way. The centre's rotation is split into the even and the odd
// samples, two of two steps side by side, in plain arithmetic (std::complex's
// product guards against infinities at several times the cost).
void MagnitudesAround(const PeakScratch& p, double centre, std::size_t length,
                      double (&magnitude)[3]) {
    const std::vector<double>& y = p.windowed;
    const double* vc = p.nudgeCos.data();
    const double* vs = p.nudgeSin.data();
    const double angle = -kTwoPi * centre / double(length);
    const double stepC = std::cos(2.0 * angle), stepS = std::sin(2.0 * angle);
    // Lane 0 the even samples, lane 1 the odd.
    double c[2] = {1.0, std::cos(angle)}, s[2] = {0.0, std::sin(angle)};
    // The sums of t = y u (u the centre's rotation), and of the four products
    // of t with the offsets' table.
    double re[2] = {}, im[2] = {}, rc[2] = {}, is[2] = {}, rs[2] = {}, ic[2] = {};
    const std::size_t pairs = y.size() / 2;
    auto add = [&](int l, std::size_t j) {
        const double tr = y[j] * c[l], ti = y[j] * s[l];
        re[l] += tr;
        im[l] += ti;
        rc[l] += tr * vc[j];
        is[l] += ti * vs[j];
        rs[l] += tr * vs[j];
        ic[l] += ti * vc[j];
    };
    for (std::size_t j = 0; j < pairs; ++j) {
        for (int l = 0; l < 2; ++l) {
            add(l, 2 * j + l);
            const double nc = c[l] * stepC - s[l] * stepS;
            s[l] = c[l] * stepS + s[l] * stepC;
            c[l] = nc;
        }
        // Keep the rotations on the unit circle over tens of thousands of steps.
        if ((j & 511) == 511) {
            for (int l = 0; l < 2; ++l) {
                const double r = std::sqrt(c[l] * c[l] + s[l] * s[l]);
                c[l] /= r;
                s[l] /= r;
            }
        }
    }
    if (y.size() % 2) add(0, y.size() - 1);  // the last sample, even, had no pair
    const double sumRe = re[0] + re[1], sumIm = im[0] + im[1];
    const double sumRc = rc[0] + rc[1], sumIs = is[0] + is[1];
    const double sumRs = rs[0] + rs[1], sumIc = ic[0] + ic[1];
    // t v and t conj(v), v = e^(-2 pi i kRefineStep j / L): the sums one
    // step above the centre and one below.
    magnitude[0] = std::hypot(sumRc + sumIs, sumIc - sumRs);
    magnitude[1] = std::hypot(sumRe, sumIm);
    magnitude[2] = std::hypot(sumRc - sumIs, sumRs + sumIc);
}

}  // namespace

std::optional<SpectrumPeak> FrameSpectrumPeak(const std::int16_t* samples, std::size_t count,
                                              double sampleSeconds, double voltsPerCount) {
    const std::size_t n = std::min(count, kPeakTransformPoints);
    if (n < 16 || !(voltsPerCount > 0.0)) return std::nullopt;
    thread_local PeakScratch scratch;
    PeakScratch& p = scratch;
    std::int64_t total = 0;  // exact: at most 32768 samples of 16 bits
    for (std::size_t j = 0; j < n; ++j) total += samples[j];
    const double mean = double(total) / double(n);
    PrepareWindow(p, n);
    std::size_t length = 1;
    while (length < n) length <<= 1;
    PrepareTransform(p, length);
    // The windowed samples, kept for the refinement, and at once even ones
    // to the real parts, odd to the imaginary, straight into bit-reversed
    // order; past the frame, the zeros of the padding.
    double* y = p.windowed.data();
    const double* w = p.window.data();
    const std::uint32_t* reverse = p.reverse.data();
    const std::size_t halfLength = length / 2;
    for (std::size_t m = 0; m < n / 2; ++m) {
        const double even = (samples[2 * m] - mean) * w[2 * m];
        const double odd = (samples[2 * m + 1] - mean) * w[2 * m + 1];
        y[2 * m] = even;
        y[2 * m + 1] = odd;
        p.re[reverse[m]] = even;
        p.im[reverse[m]] = odd;
    }
    for (std::size_t m = n / 2; m < halfLength; ++m) {
        const bool last = 2 * m < n;  // an odd frame's last sample
        const double even = last ? (samples[2 * m] - mean) * w[2 * m] : 0.0;
        if (last) y[2 * m] = even;
        p.re[reverse[m]] = even;
        p.im[reverse[m]] = 0.0;
    }
    const double windowSum = p.windowTotal;
    Transform(p);

    // DC's main lobe reaches two of the frame's bins: 2 * length / n here.
    // Squared magnitudes order the bins as well as magnitudes do, without a
    // root for each.
    const std::size_t first = 2 * length / n + 1;
    const std::size_t last = halfLength - 1;
    std::size_t best = 0;
    double bestPower = 0.0;
    for (std::size_t k = first; k <= last; ++k) {
        const std::size_t mirror = halfLength - k;
        const double power =
            SplitPower(p.re[k], p.im[k], p.re[mirror], p.im[mirror], p.splitCos[k], p.splitSin[k]);
        if (power > bestPower) {
            bestPower = power;
            best = k;
        }
    }
    const double bestMagnitude = std::sqrt(bestPower);
    // Nothing above rounding: a flat frame has no component to name.
    if (best == 0 || bestMagnitude <= 1e-9 * windowSum) return std::nullopt;

    // The spectrum's maximum lies between the neighbours of its largest bin,
    // where it has one hump: a parabola through the three log magnitudes
    // puts it within a quarter of a bin, and a second parabola (below) finds
    // it to a few thousandths of a bin.
    double centre = double(best);
    {
        const double a = std::log(std::sqrt(BinPower(p, best - 1)) + 1e-300);
        const double b = std::log(bestMagnitude);
        const double c = std::log(std::sqrt(BinPower(p, best + 1)) + 1e-300);
        const double curvature = a - 2.0 * b + c;
        if (curvature < 0.0) centre += std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5);
    }
    // One more parabola, through the windowed spectrum itself a tenth of a
    // bin either side of that estimate: near its top the main lobe is a
    // parabola in log magnitude to far better than 0.1 dB.
    double at[3];
    MagnitudesAround(p, centre, length, at);
    const double left = std::log(at[0] + 1e-300);
    const double middle = std::log(at[1] + 1e-300);
    const double right = std::log(at[2] + 1e-300);
    const double bend = left - 2.0 * middle + right;
    double bin = centre;
    double logMagnitude = middle;
    if (bend < 0.0) {
        const double shift = std::clamp(0.5 * (left - right) / bend, -1.0, 1.0);
        bin = centre + shift * kRefineStep;
        logMagnitude = middle - 0.25 * (left - right) * shift;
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
