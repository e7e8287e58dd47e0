// Any text read as our sample file gives whole frames the plot can take, or
// stops with a reason; each frame read is written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "capture/CaptureFile.h"
#include "capture/SampleCsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    SampleCsvReader reader(in);
    const SampleCsvSource about{"Varnel", "2026-12-16 09:30:00", "COM3", 1, 1};
    for (int frames = 0; frames < 64; ++frames) {
        const std::optional<SavedFrame> c = reader.Next();
        if (!c) return 0;
        const DecodedFrame& f = c->frame;
        if (f.channel1.size() != f.header.Points() || f.channel2.size() != f.header.Points() ||
            f.header.Points() < FrameHeader::kMinPoints ||
            f.header.Points() > FrameHeader::kMaxPoints)
            std::abort();
        std::istringstream saved(EncodeCapture(CaptureFormat::Csv, about, *c).value());
        SampleCsvReader again(saved);
        const std::optional<SavedFrame> back = again.Next();
        if (!back || back->frame.channel1 != f.channel1 || back->frame.channel2 != f.channel2)
            std::abort();
    }
    return 0;
}
