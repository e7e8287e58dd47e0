#pragma once

#include <optional>
#include <string>

#include "protocol/FrameAssembler.h"

namespace Varnel {

// A frame as it was on screen: the samples in counts with their header, and
// the probe factor of each channel (volts = counts * uV/count * probe / 1e6).
struct SavedFrame {
    DecodedFrame frame;
    int probeFactor1 = 1;
    int probeFactor2 = 1;
    int channels = 2;  // a file with one channel reads back with channel 2 at zero
};

// What reading a file gave: a frame, or a sentence for the user saying why not.
struct CaptureRead {
    std::optional<SavedFrame> capture;
    std::string error;
};

}  // namespace Varnel
