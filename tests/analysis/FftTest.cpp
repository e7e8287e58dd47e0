/*
 * Checks the FFT tables, the size rule and the transform itself. The table tests pin single
 * entries and then a property of the whole table. The transform tests call ApplyWindow and then
 * ComputeFft on the same buffer, and compare the result with a slow double-precision DFT or with
 * values known from the mathematics. Inputs come from fixed seeds, so a failure can be repeated.
 */
#include "analysis/Fft.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Whole numbers of this size are exact in a float, so the input itself adds no rounding error.
std::vector<ComplexF> RealSignal(int n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(-2048, 2047);
    std::vector<ComplexF> data(n);
    for (auto& v : data) v = ComplexF(static_cast<float>(sample(rng)), 0.0f);
    return data;
}

// Windowed DFT of the first m points in double precision: the reference the
// single-precision transform must approach.
std::vector<std::complex<double>> WindowedDft(const std::vector<ComplexF>& x, int m) {
    std::vector<std::complex<double>> windowed(m), out(m);
    for (int j = 0; j < m; ++j) {
        // The weight runs from 0 at j = 0 to 2 at the middle and averages 1, so the weights add up
        // to m for m above 1.
        const double w = 1.0 - std::cos(2.0 * kPi * j / m);
        windowed[j] = std::complex<double>(x[j].real(), x[j].imag()) * w;
    }
    for (int k = 0; k < m; ++k) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < m; ++j) {
            // Taking j * k modulo m first keeps the angle within one turn, where the sine and
            // cosine lose the least precision.
            const double angle = -2.0 * kPi * ((static_cast<long long>(j) * k) % m) / m;
            sum += windowed[j] * std::polar(1.0, angle);
        }
        out[k] = sum;
    }
    return out;
}

TEST(FftTables, BitReverseTableReversesTwelveBits) {
    EXPECT_EQ(BitReverseTable[0], 0);
    EXPECT_EQ(BitReverseTable[1], 2048);
    EXPECT_EQ(BitReverseTable[2], 1024);
    EXPECT_EQ(BitReverseTable[3], 3072);
    EXPECT_EQ(BitReverseTable[4095], 4095);
    // Reversing the bits twice must give back the index, which also proves that no value occurs
    // twice.
    for (int k = 0; k < 4096; ++k) ASSERT_EQ(BitReverseTable[BitReverseTable[k]], k) << k;
}

TEST(FftTables, SineTableHoldsSixDecimalSines) {
    // Pinned against the rule: the sine printed with six decimals, read back.
    EXPECT_EQ(SineTable[0], 0.0f);
    EXPECT_EQ(SineTable[1], 0.001534f);
    EXPECT_EQ(SineTable[1024], 1.0f);
    EXPECT_EQ(SineTable[2048 + 1], -0.001534f);
    EXPECT_EQ(SineTable[5119], 0.999999f);  // cos(2*pi/4096), via the repeated quarter
    for (int k = 0; k < 5120; ++k) {
        const double exact = std::sin(2.0 * kPi * k / 4096.0);
        // Rounding to six decimals can be off by 5.0e-7; the rest allows for storing the result as
        // a float.
        ASSERT_NEAR(SineTable[k], exact, 5.0e-7 + 1.0e-7) << k;
    }
    // The repeated quarter lets a cosine be read as SineTable[k + 1024] without wrapping the
    // index.
    for (int k = 0; k < 1024; ++k) ASSERT_EQ(SineTable[4096 + k], SineTable[k]) << k;
}

TEST(FftSize, ShiftGivesLargestPowerOfTwoNotAboveNCappedAt4096) {
    struct Case {
        int n, shift;
    };
    // The size is 4096 >> shift: 1000 gives shift 3 and so 512 points, and anything above 4096
    // stays at shift 0.
    const Case cases[] = {{1, 12},   {2, 11},   {3, 11},   {1000, 3}, {1023, 3},
                          {1024, 2}, {4095, 1}, {4096, 0}, {5000, 0}, {32768, 0}};
    for (const Case& c : cases) EXPECT_EQ(FftShift(c.n), c.shift) << c.n;
}

TEST(Fft, MatchesDoublePrecisionWindowedDftOverSizes) {
    struct Case {
        int n, m;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {1000, 512}, {1024, 1024}, {4096, 4096}, {32768, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<ComplexF> input = RealSignal(c.n, 1234u + c.n);
        std::vector<ComplexF> data = input;
        ApplyWindow(data.data(), c.n);
        ComputeFft(data.data(), c.n);

        const auto expected = WindowedDft(input, c.m);
        double rms = 0.0;
        for (const auto& v : expected) rms += std::norm(v);
        rms = std::sqrt(rms / c.m);
        // The error grows with the size of the spectrum, hence the relative part. The fixed part
        // is needed for n = 1, where the window makes the expected value and so the rms zero.
        const double tolerance = 1.0e-5 * rms + 1.0e-3;
        for (int k = 0; k < c.m; ++k) {
            ASSERT_NEAR(data[k].real(), expected[k].real(), tolerance) << "bin " << k;
            ASSERT_NEAR(data[k].imag(), expected[k].imag(), tolerance) << "bin " << k;
        }
        // Points past M are not part of the transform and stay as they were.
        for (int k = c.m; k < c.n; ++k) ASSERT_EQ(data[k], input[k]) << k;
    }
}

TEST(Fft, ConstantInputGivesWindowSumAndTwoSideBins) {
    const float a = 100.0f;
    std::vector<ComplexF> data(4096, ComplexF(a, 0.0f));
    ApplyWindow(data.data(), 4096);
    ComputeFft(data.data(), 4096);
    // The window sum is 4096 and each side bin takes half of it with a negative sign, so those are
    // compared by magnitude. Neighbouring floats near 409600 lie 0.03125 apart, so 0.05 leaves
    // room for just one step.
    EXPECT_NEAR(data[0].real(), 4096 * a, 0.05);
    EXPECT_NEAR(std::abs(data[1]), 2048 * a, 0.05);
    EXPECT_NEAR(std::abs(data[4095]), 2048 * a, 0.05);
    for (int k = 2; k < 4095; ++k) ASSERT_LT(std::abs(data[k]), 0.05) << k;
}

TEST(Fft, RealInputGivesConjugateSymmetricSpectrum) {
    const int n = 1024;
    std::vector<ComplexF> data = RealSignal(n, 99u);
    ApplyWindow(data.data(), n);
    ComputeFft(data.data(), n);
    // Bin 0 has no partner, as data[n] would be past the end. Bin 512 is its own partner, so its
    // imaginary part must be close to zero.
    for (int k = 1; k < n; ++k) {
        ASSERT_NEAR(data[n - k].real(), data[k].real(), 0.1) << k;
        ASSERT_NEAR(data[n - k].imag(), -data[k].imag(), 0.1) << k;
    }
}

TEST(Fft, SinglePointIsZeroedByTheWindowAndLeftByTheTransform) {
    ComplexF point(5.0f, -3.0f);
    ApplyWindow(&point, 1);
    EXPECT_EQ(point, ComplexF(0.0f, 0.0f));
    // Set again because the window has just zeroed it, and a zero could not show that the
    // transform leaves a single point unchanged.
    point = ComplexF(5.0f, -3.0f);
    ComputeFft(&point, 1);
    EXPECT_EQ(point, ComplexF(5.0f, -3.0f));
}

}  // namespace
}  // namespace Varnel
