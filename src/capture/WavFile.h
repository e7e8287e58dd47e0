#pragma once

#include <string>

#include "capture/SavedFrame.h"

namespace Varnel {

// Two channels of 32-bit float at the frame's sample rate, ±2048 counts (the
// plot's full height) as ±1.0, values beyond kept; the volts per count of each
// channel are named in the file's comment (LIST/INFO/ICMT).
std::string EncodeWav(const SavedFrame& capture);

}  // namespace Varnel
