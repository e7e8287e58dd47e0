#include "analysis/Fft.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VARNEL_FFT_SSE 1
#else
#define VARNEL_FFT_SSE 0
#endif
#if VARNEL_FFT_SSE && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VARNEL_FFT_AVX 1
#else
#define VARNEL_FFT_AVX 0
#endif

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

namespace {

// One butterfly: t = q * e^(-i theta); q' = p - t; p' = t + p. The operations
// and their order are fixed so every build gives the same bits.
inline void Butterfly(float* p, float* q, float sine, float cosine) {
    const float tr = q[1] * sine + q[0] * cosine;
    const float ti = q[1] * cosine - q[0] * sine;
    q[0] = p[0] - tr;
    q[1] = p[1] - ti;
    p[0] = tr + p[0];
    p[1] = ti + p[1];
}

// A run of butterflies sharing one twiddle factor: p = v[l], q = v[l + half]
// for `half` consecutive l. Two complex points per SSE register; each lane
// does exactly the scalar operations: the real lane q.re * cos + q.im * sin
// (the same two products, and a sum does not depend on operand order), the
// imaginary lane q.im * cos + q.re * (-sin), which is q.im * cos - q.re * sin
// to the bit since negating a factor negates the product exactly.
#if VARNEL_FFT_AVX
// The same lanes, four complex points per register, where the processor has
// AVX (chosen at run time; the build itself targets plain x86-64).
__attribute__((target("avx"))) void RunAvx(float* p, float* q, int half, float sine, float cosine) {
    const __m256 c = _mm256_set1_ps(cosine);
    const __m256 sn = _mm256_setr_ps(sine, -sine, sine, -sine, sine, -sine, sine, -sine);
    for (int k = 0; k < half; k += 4) {
        const __m256 vq = _mm256_loadu_ps(q + 2 * k);
        const __m256 vp = _mm256_loadu_ps(p + 2 * k);
        const __m256 swapped = _mm256_permute_ps(vq, _MM_SHUFFLE(2, 3, 0, 1));
        const __m256 t = _mm256_add_ps(_mm256_mul_ps(vq, c), _mm256_mul_ps(swapped, sn));
        _mm256_storeu_ps(q + 2 * k, _mm256_sub_ps(vp, t));
        _mm256_storeu_ps(p + 2 * k, _mm256_add_ps(t, vp));
    }
}

// Checked once; __builtin_cpu_init makes the check safe during static
// initialisation, whatever order the constructors run in.
const bool kHaveAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
#endif

inline void Run(float* p, float* q, int half, float sine, float cosine) {
#if VARNEL_FFT_AVX
    if (half >= 4 && kHaveAvx) return RunAvx(p, q, half, sine, cosine);
#endif
#if VARNEL_FFT_SSE
    if (half >= 2) {
        const __m128 c = _mm_set1_ps(cosine);
        const __m128 sn = _mm_setr_ps(sine, -sine, sine, -sine);
        for (int k = 0; k < half; k += 2) {
            const __m128 vq = _mm_loadu_ps(q + 2 * k);
            const __m128 vp = _mm_loadu_ps(p + 2 * k);
            const __m128 swapped = _mm_shuffle_ps(vq, vq, _MM_SHUFFLE(2, 3, 0, 1));
            const __m128 t = _mm_add_ps(_mm_mul_ps(vq, c), _mm_mul_ps(swapped, sn));
            _mm_storeu_ps(q + 2 * k, _mm_sub_ps(vp, t));
            _mm_storeu_ps(p + 2 * k, _mm_add_ps(t, vp));
        }
        return;
    }
#endif
    for (int k = 0; k < half; ++k) Butterfly(p + 2 * k, q + 2 * k, sine, cosine);
}

// The last stage: runs of one butterfly on neighbouring points, each with its
// own angle. Two runs share a register pair, with the same lane arithmetic.
inline void LastStage(float* v, int m, int s) {
    int l = 0;
#if VARNEL_FFT_SSE
    for (; l + 2 < m; l += 4) {
        const int r0 = BitReverseTable[l << s] << s;
        const int r1 = BitReverseTable[(l + 2) << s] << s;
        const float s0 = SineTable[r0], c0 = SineTable[r0 + kQuarter];
        const float s1 = SineTable[r1], c1 = SineTable[r1 + kQuarter];
        const __m128 a = _mm_loadu_ps(v + 2 * l);      // p0 q0
        const __m128 b = _mm_loadu_ps(v + 2 * l + 4);  // p1 q1
        const __m128 vp = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 vq = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 c = _mm_setr_ps(c0, c0, c1, c1);
        const __m128 sn = _mm_setr_ps(s0, -s0, s1, -s1);
        const __m128 swapped = _mm_shuffle_ps(vq, vq, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128 t = _mm_add_ps(_mm_mul_ps(vq, c), _mm_mul_ps(swapped, sn));
        const __m128 nq = _mm_sub_ps(vp, t);
        const __m128 np = _mm_add_ps(t, vp);
        _mm_storeu_ps(v + 2 * l, _mm_shuffle_ps(np, nq, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm_storeu_ps(v + 2 * l + 4, _mm_shuffle_ps(np, nq, _MM_SHUFFLE(3, 2, 3, 2)));
    }
#endif
    for (; l < m - 1; l += 2) {
        const int r = BitReverseTable[l << s] << s;
        Butterfly(v + 2 * l, v + 2 * l + 2, SineTable[r], SineTable[r + kQuarter]);
    }
}

}  // namespace

void ComputeFft(ComplexF* data, int n) {
    if (n <= 0) return;
    const int s = FftShift(n);
    const int m = kTableSize >> s;
    int stages = 0;
    for (int v = m - 1; v > 0; v >>= 1) ++stages;
    float* v = reinterpret_cast<float*>(data);

    // Stage by stage, half = 2^e points apart. Within a run of `half`
    // consecutive l, l >> e does not change, so neither does the angle.
    for (int e = stages - 1; e >= 1; --e) {
        const int half = 1 << e;
        for (int l = 0; l < m - 1; l += 2 * half) {
            const int r = BitReverseTable[(l >> e) << s] << s;
            Run(v + 2 * l, v + 2 * (l + half), half, SineTable[r], SineTable[r + kQuarter]);
        }
    }
    if (stages > 0) LastStage(v, m, s);

    // Reorder: swap points k and j = reverse(k) when j > k. The test follows
    // no pattern a branch predictor learns, so both points are always written
    // back, as they were or swapped, moved whole as 64-bit words.
    for (int k = 0; k < m; ++k) {
        const int j = BitReverseTable[k << s];
        std::uint64_t a, b;
        std::memcpy(&a, v + 2 * k, sizeof a);
        std::memcpy(&b, v + 2 * j, sizeof b);
        const bool swap = j > k;
        const std::uint64_t toK = swap ? b : a;
        const std::uint64_t toJ = swap ? a : b;
        std::memcpy(v + 2 * j, &toJ, sizeof toJ);
        std::memcpy(v + 2 * k, &toK, sizeof toK);
    }
}

}  // namespace Varnel
