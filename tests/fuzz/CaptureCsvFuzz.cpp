// Any text read as our sample file gives whole frames the plot can take, or
// stops with a reason; each frame read is written and read again unchanged.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "capture/CaptureFile.h"
#include "capture/RecordingIndex.h"
#include "capture/SampleCsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    SampleCsvReader reader(in);
    const SampleCsvSource about{"Varnel", "2026-12-16 09:30:00", "COM3", 1, 1};
    // Read as a recording, through its index: every frame it finds reads as
    // a frame the plot can take, or is refused.
    {
        std::istringstream scan(std::string(reinterpret_cast<const char*>(data), size));
        std::atomic<bool> stop{false};
        std::atomic<std::uint64_t> bytes{0};
        std::string error;
        if (const auto index = RecordingIndex::Build(scan, stop, bytes, error)) {
            for (std::size_t f = 0; f < index->Frames() && f < 64; ++f) {
                std::istringstream again(std::string(reinterpret_cast<const char*>(data), size));
                const CaptureRead read = ReadRecordingFrame(again, *index, f);
                if (read.capture &&
                    (read.capture->frame.channel1.size() != read.capture->frame.header.Points() ||
                     read.capture->frame.header.Points() < FrameHeader::kMinPoints))
                    std::abort();
            }
        }
    }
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
