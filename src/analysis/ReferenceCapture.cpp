/*
 * Makes a reference trace from one channel of a saved capture. The file is read first, then the
 * channel checked, and each failure comes back as a sentence in place of a trace.
 * ReferenceFromChannel does the conversion to volts; only the source name is replaced afterwards.
 */
#include "analysis/ReferenceCapture.h"

#include <string>
#include <vector>

#include "capture/CaptureFile.h"

namespace Varnel {

namespace {

// A file name fit for the label and the reference's file: one line, no
// control characters, not too long.
bool PlainName(const std::string& text) {
    // DecodeReference sets the same 200-byte limit on a source, so a longer name would be saved
    // and then refused on loading.
    if (text.size() > 200) return false;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

}  // namespace

ReferenceRead ReferenceFromCapture(const std::filesystem::path& path, int channel,
                                   std::string takenAt) {
    const CaptureRead read = ReadCapture(path);
    if (!read.capture) return {std::nullopt, read.error};
    const SavedFrame& c = *read.capture;
    if (channel == 1 && c.channels < 2) return {std::nullopt, "It holds one channel only."};
    const std::vector<std::int16_t>& samples = channel == 0 ? c.frame.channel1 : c.frame.channel2;
    if (samples.empty())
        return {std::nullopt, "It holds no samples of CH" + std::to_string(channel + 1) + "."};
    ReferenceTrace r =
        ReferenceFromChannel(samples.data(), samples.size(), VoltsPerCount(c.frame.header, channel),
                             channel, -1, SampleSeconds(c.frame.header),
                             channel == 0 ? c.probeFactor1 : c.probeFactor2, std::move(takenAt));
    r.source = path.filename().u8string() + " " + ("CH" + std::to_string(channel + 1));
    // The name is tested with its channel suffix, since both count towards the limit.
    if (!PlainName(r.source)) r.source = "file " + ("CH" + std::to_string(channel + 1));
    return {r, {}};
}

}  // namespace Varnel
