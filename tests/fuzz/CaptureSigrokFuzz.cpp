// Any bytes read as a sigrok session either are refused with a reason or give
// a frame the plot can take; a frame read is saved and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "capture/CaptureFile.h"
#include "capture/SigrokSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    const CaptureRead read = DecodeSigrok({reinterpret_cast<const char*>(data), size});
    if (!read.capture) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    const DecodedFrame& f = read.capture->frame;
    if (f.channel1.size() != f.header.Points() || f.channel2.size() != f.header.Points() ||
        f.header.Points() < FrameHeader::kMinPoints || f.header.Points() > FrameHeader::kMaxPoints)
        std::abort();
    const auto again = DecodeSigrok(EncodeSigrok(*read.capture).value());
    if (!again.capture || again.capture->frame.channel1 != f.channel1 ||
        again.capture->frame.channel2 != f.channel2)
        std::abort();
    return 0;
}
