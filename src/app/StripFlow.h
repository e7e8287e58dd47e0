#pragma once

#include <vector>

namespace Varnel {

// The control strip's groups in the width the window gives them. When they
// all fit side by side they stay in one row, as always; below that the strip
// flows into two rows (the first groups in the first, the rest in the
// second, split where the wider row is narrowest) as long as both rows fit;
// on a window narrower still the one row scrolls sideways. Returns how many
// groups go into the first row (all of them for one row).
int GroupsInFirstRow(const std::vector<int>& groupWidths, int available);

}  // namespace Varnel
