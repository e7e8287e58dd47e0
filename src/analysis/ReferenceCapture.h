#pragma once

#include <filesystem>
#include <string>

#include "analysis/ReferenceTrace.h"

namespace Varnel {

// Kept apart from ReferenceTrace.h, so what draws references does not pull in
// the capture readers and their zip library.
// One channel (0 or 1) of a capture file Open Capture takes (.sr or .csv;
// of a recording, its first frame).
ReferenceRead ReferenceFromCapture(const std::filesystem::path& path, int channel,
                                   std::string takenAt);

}  // namespace Varnel
