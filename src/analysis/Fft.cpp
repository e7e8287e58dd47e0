/*
 * Windows a sample buffer and transforms it in place, reading all angles from tables built for
 * 4096 points. FftShift gives the stride that fits a shorter transform to them, so one pair of
 * tables serves each length. ApplyWindow has to come before ComputeFft, on the same buffer with
 * the same n. SineTable is filled at startup, so initializers of globals elsewhere must not depend
 * on it.
 */
#include "analysis/Fft.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

namespace Varnel {
namespace {

constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;  // 4096
constexpr int kQuarter = kTableSize / 4;     // 1024

constexpr std::array<std::int32_t, kTableSize> MakeBitReverseTable() {
    std::array<std::int32_t, kTableSize> table{};
    for (int k = 0; k < kTableSize; ++k) {
        int r = 0;
        for (int b = 0; b < kTableBits; ++b) {
            if (k & (1 << b)) r |= 1 << (kTableBits - 1 - b);
        }
        table[k] = r;
    }
    return table;
}

// The stored sines carry six decimals: the single-precision sine is printed
// with six decimals and read back. to_chars/from_chars never consult the
// locale, so a comma-decimal LC_NUMERIC cannot change the table.
float SixDecimals(float value) {
    char text[32];
    const auto printed =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    float back = 0.0f;
    std::from_chars(text, printed.ptr, back);
    return back;
}

std::array<float, kTableSize + kQuarter> MakeSineTable() {
    std::array<float, kTableSize + kQuarter> table{};
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < kTableSize; ++k) {
        const float sine = static_cast<float>(std::sin(2.0 * pi * k / kTableSize));
        // At k = 2048 the computed sine is tiny but not zero; the rounding makes it exactly 0.
        table[k] = SixDecimals(sine);
    }
    // The extra quarter repeats the start, so entry k + 1024 is the cosine of
    // the angle of entry k for every k below 4096.
    for (int k = 0; k < kQuarter; ++k) table[kTableSize + k] = table[k];
    return table;
}

}  // namespace

const std::array<std::int32_t, 4096> BitReverseTable = MakeBitReverseTable();
const std::array<float, 5120> SineTable = MakeSineTable();

// Finds the smallest shift that brings n up to 4096: 1000 << 2 is only 4000, so 1000 gives 3 and M
// = 512.
int FftShift(int n) {
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    for (int s = 0; s <= kTableBits; ++s) {
        if ((count << s) >= static_cast<std::uint32_t>(kTableSize)) return s;
    }
    return kTableBits;
}

void ApplyWindow(ComplexF* data, int n) {
    if (n <= 0) return;
    const int s = FftShift(n);
    const int m = kTableSize >> s;
    float* v = reinterpret_cast<float*>(data);
    for (int j = 0; j < m; ++j) {
        const float c = SineTable[kQuarter + (j << s)];
        v[2 * j] = v[2 * j] - v[2 * j] * c;
        v[2 * j + 1] = v[2 * j + 1] - v[2 * j + 1] * c;
    }
}

void ComputeFft(ComplexF* data, int n) {
    if (n <= 0) return;
    const int s = FftShift(n);
    const int m = kTableSize >> s;
    int stages = 0;
    for (int v = m - 1; v > 0; v >>= 1) ++stages;
    float* v = reinterpret_cast<float*>(data);

    int half = m / 2;
    int e = stages - 1;
    for (int stage = 0; stage < stages; ++stage) {
        int l = 0;
        while (l < m - 1) {
            for (int run = 0; run < half; ++run, ++l) {
                // Twiddles are taken in bit-reversed block order. With M = 1024 (s = 2), second
                // stage, l = 512 and e = 8: 512 >> 8 is 2, shifted 8, reversed 256, shifted 1024,
                // a quarter turn. l stays in the lower half of its block, so r is below 2048 and r
                // + kQuarter stays inside the table.
                const int r = BitReverseTable[(l >> e) << s] << s;
                const float sine = SineTable[r];
                const float cosine = SineTable[r + kQuarter];
                float* p = v + 2 * l;
                float* q = v + 2 * (l + half);
                const float tr = q[1] * sine + q[0] * cosine;
                const float ti = q[1] * cosine - q[0] * sine;
                // q goes first because both results need the old p.
                q[0] = p[0] - tr;
                q[1] = p[1] - ti;
                p[0] = tr + p[0];
                p[1] = ti + p[1];
            }
            l += half;
        }
        --e;
        half /= 2;
    }

    for (int k = 0; k < m; ++k) {
        // The butterflies leave the bins in bit-reversed order. With M = 8 (s = 9), bin 1 looks up
        // 512 and trades places with bin 4; j > k swaps each pair once.
        const int j = BitReverseTable[k << s];
        if (j > k) {
            std::swap(v[2 * k], v[2 * j]);
            std::swap(v[2 * k + 1], v[2 * j + 1]);
        }
    }
}

}  // namespace Varnel
