#pragma once

// The transform as a plain loop, one butterfly at a time in the order the
// algorithm is written: the bit-for-bit yardstick for the tuned ComputeFft
// (used by its test and beside it in the benchmark). Kept free of fused
// multiply-add like the library itself.

#include <utility>

#include "analysis/Fft.h"

namespace Varnel {

#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off")))
#endif
inline void
ReferenceComputeFft(ComplexF* data, int n) {
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
    if (n <= 0) return;
    const int s = FftShift(n);
    const int m = 4096 >> s;
    int stages = 0;
    for (int v = m - 1; v > 0; v >>= 1) ++stages;
    float* v = reinterpret_cast<float*>(data);

    int half = m / 2;
    int e = stages - 1;
    for (int stage = 0; stage < stages; ++stage) {
        int l = 0;
        while (l < m - 1) {
            for (int run = 0; run < half; ++run, ++l) {
                const int r = BitReverseTable[(l >> e) << s] << s;
                const float sine = SineTable[r];
                const float cosine = SineTable[r + 1024];
                float* p = v + 2 * l;
                float* q = v + 2 * (l + half);
                const float tr = q[1] * sine + q[0] * cosine;
                const float ti = q[1] * cosine - q[0] * sine;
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
        const int j = BitReverseTable[k << s];
        if (j > k) {
            std::swap(v[2 * k], v[2 * j]);
            std::swap(v[2 * k + 1], v[2 * j + 1]);
        }
    }
}

}  // namespace Varnel
