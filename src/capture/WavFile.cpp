/*
 * Builds a complete WAV file in memory from one saved frame: the volts per count go into a text
 * comment, then the chunks are appended in order, with the two channels interleaved as floats. The
 * RIFF size near the front is summed before the samples are written, so it has to agree with every
 * chunk that follows.
 */
#include "capture/WavFile.h"

#include <algorithm>
#include <cstdint>

#include "capture/CaptureDetail.h"

namespace Varnel {

using namespace CaptureDetail;

namespace {

// Microvolts as volts with six places, integers only (no locale).
std::string MicroToText(std::uint64_t micro) {
    // The remainder loses its leading zeros, so they are put back: 1234 gives the digits 1234, two
    // zeros before them and the text 0.001234.
    std::string digits = std::to_string(micro % 1000000);
    return std::to_string(micro / 1000000) + "." + std::string(6 - digits.size(), '0') + digits;
}

}  // namespace

std::string EncodeWav(const SavedFrame& capture) {
    const DecodedFrame& f = capture.frame;
    // The shorter channel sets the length, since each sample frame takes a value from both.
    const std::uint32_t n =
        static_cast<std::uint32_t>(std::min(f.channel1.size(), f.channel2.size()));
    // WAV keeps whole hertz.
    const std::uint64_t hz = RateOf(capture).RoundedHertz();
    const std::uint32_t rate = hz > 0xffffffffu ? 0xffffffffu : static_cast<std::uint32_t>(hz);
    const std::uint64_t v1 = f.header.UvPerCnt1();
    const std::uint64_t v2 = f.header.UvPerCnt2();
    std::string comment = "Varnel capture: 1.0 = 2048 counts; CH1 " + MicroToText(v1) +
                          " V/count; CH2 " + MicroToText(v2) + " V/count";
    comment += '\0';
    // RIFF chunks start at even offsets; padding inside the text, counted in its size, keeps the
    // LIST chunk even as well.
    if (comment.size() % 2) comment += '\0';

    std::string info = "INFO";
    info += "ICMT";
    {
        std::string size;
        AppendU32(size, static_cast<std::uint32_t>(comment.size()));
        info += size;
    }
    info += comment;

    const std::uint32_t dataBytes = n * 8;
    std::string out;
    out.reserve(80 + info.size() + dataBytes);
    out += "RIFF";
    // WAVE, then fmt, fact, LIST and data, each with 8 bytes of id and size: a chunk added or
    // resized below changes this sum.
    AppendU32(out, static_cast<std::uint32_t>(4 + (8 + 18) + (8 + 4) + (8 + info.size()) + 8 +
                                              dataBytes));
    out += "WAVE";
    out += "fmt ";
    AppendU32(out, 18);
    AppendU16(out, 3);  // IEEE float
    AppendU16(out, 2);
    AppendU32(out, rate);
    AppendU32(out, rate * 8);
    AppendU16(out, 8);
    AppendU16(out, 32);
    AppendU16(out, 0);
    out += "fact";
    AppendU32(out, 4);
    AppendU32(out, n);
    out += "LIST";
    AppendU32(out, static_cast<std::uint32_t>(info.size()));
    out += info;
    out += "data";
    AppendU32(out, dataBytes);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Division by a power of two: exact, and nothing is clipped.
        AppendF32(out, float(f.channel1[i] / kFullScaleCounts));
        AppendF32(out, float(f.channel2[i] / kFullScaleCounts));
    }
    return out;
}

}  // namespace Varnel
