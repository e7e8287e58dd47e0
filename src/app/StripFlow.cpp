/*
 * Finds the cut between two rows by trying each position in turn with a running sum of the widths.
 */
#include "app/StripFlow.h"

#include <algorithm>
#include <numeric>

namespace Varnel {

int GroupsInFirstRow(const std::vector<int>& groupWidths, int available) {
    const int n = static_cast<int>(groupWidths.size());
    const int total = std::accumulate(groupWidths.begin(), groupWidths.end(), 0);
    if (total <= available || n < 2) return n;
    int best = n;
    int bestWidth = total;
    int first = 0;
    for (int k = 1; k < n; ++k) {
        first += groupWidths[k - 1];
        const int wider = std::max(first, total - first);
        // Widths 50, 40, 30 with 80 available: k = 1 gives 70, k = 2 gives 90, so 1 wins.
        if (wider <= available && wider < bestWidth) {
            best = k;
            bestWidth = wider;
        }
    }
    return best;
}

}  // namespace Varnel
