#pragma once

#include <string>

#include "protocol/FrameAssembler.h"

namespace Varnel {

// What Log TX shows of a frame received: the header's summary and the first
// six samples of each channel (0 where a channel has fewer), one line each,
// in ASCII. Written with the C library's formatting, not the toolkit's
// wide-character one, as it runs for every frame.
std::string FrameLogLines(const DecodedFrame& frame);

}  // namespace Varnel
