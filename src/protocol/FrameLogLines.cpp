/*
 * Formats a decoded frame as three lines of text: header fields first, then one line of samples
 * per channel.
 */
#include "protocol/FrameLogLines.h"

#include <cstdio>

namespace Varnel {

namespace {

void AppendSamples(std::string& out, const std::vector<std::int16_t>& s) {
    auto at = [&](std::size_t i) { return i < s.size() ? int(s[i]) : 0; };
    // The longest line is 47 characters, with six values like "-32768"; n is used as a length, so
    // nothing may be truncated.
    char line[96];
    const int n = std::snprintf(line, sizeof line, "Pts: %d %d %d %d %d %d\n", at(0), at(1), at(2),
                                at(3), at(4), at(5));
    out.append(line, static_cast<std::size_t>(n));
}

}  // namespace

std::string FrameLogLines(const DecodedFrame& frame) {
    const FrameHeader& h = frame.header;
    char line[160];
    // Points is the header's own count, Pts the samples actually held for channel 1.
    const int n = std::snprintf(
        line, sizeof line, "RX: Points=%u SyncPos=%i uV/cnt=%u,%u Range=%u,%u Pts=%d\n",
        unsigned(h.Points()), int(h.SyncPos()), unsigned(h.UvPerCnt1()), unsigned(h.UvPerCnt2()),
        unsigned(h.Range1()), unsigned(h.Range2()), int(frame.channel1.size()));
    std::string out(line, static_cast<std::size_t>(n));
    AppendSamples(out, frame.channel1);
    AppendSamples(out, frame.channel2);
    return out;
}

}  // namespace Varnel
