#include "capture/SampleCsv.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Varnel {

namespace {

void AppendInt(std::string& out, std::int64_t value) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

// `millionths` / 1e6 as an exact decimal with six places: "-0.000001",
// "12.345600". Integer arithmetic only, so no rounding and no locale.
void AppendMillionths(std::string& out, std::int64_t millionths) {
    // The magnitude as unsigned: a value of INT64_MIN cannot be negated.
    std::uint64_t magnitude = static_cast<std::uint64_t>(millionths);
    if (millionths < 0) {
        out += '-';
        magnitude = ~magnitude + 1;
    }
    char digits[24];
    const std::to_chars_result whole =
        std::to_chars(digits, digits + sizeof digits, magnitude / 1000000);
    out.append(digits, whole.ptr);
    out += '.';
    const std::uint64_t fraction = magnitude % 1000000;
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, fraction);
    out.append(6 - static_cast<std::size_t>(r.ptr - digits), '0');
    out.append(digits, r.ptr);
}

std::string FormatLocal(std::time_t when, const char* format) {
    // localtime is not reentrant, but exports happen one at a time on one thread.
    const std::tm* local = std::localtime(&when);
    if (!local) return {};
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, local);
    return std::string(text, n);
}

}  // namespace

std::string SampleCsvPreamble(const SampleCsvSource& source, const FrameHeader& first, bool framed,
                              const MathColumn* math) {
    // No commas in comments: spreadsheets that show them would split the line.
    std::string out;
    out += "# " + source.program + "\n";
    out += "# Date: " + source.localTime + "\n";
    out += "# Port: " + (source.port.empty() ? std::string("unknown") : source.port) + "\n";
    out += "# Points: ";
    AppendInt(out, first.Points());
    out += "\n# SampleInterval: ";
    AppendInt(out, first.SampleInterval());
    out += " us\n# Ch1: ";
    AppendInt(out, first.UvPerCnt1());
    out += " uV/count; probe ";
    AppendInt(out, source.probeFactor1);
    out += "x\n# Ch2: ";
    AppendInt(out, first.UvPerCnt2());
    out += " uV/count; probe ";
    AppendInt(out, source.probeFactor2);
    out += "x\n";
    out += framed ? "frame," : "";
    out += "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V";
    if (math) out += "," + math->name;
    out += "\n";
    return out;
}

void AppendSampleCsvRows(std::string& out, const DecodedFrame& frame, int frameNumber,
                         const MathColumn* math) {
    const FrameHeader& h = frame.header;
    const std::int64_t interval = h.SampleInterval();
    // At most 32768 counts * (2^32 - 1) uV: well inside 64 bits.
    const std::int64_t scale1 = h.UvPerCnt1();
    const std::int64_t scale2 = h.UvPerCnt2();
    const std::size_t n = frame.channel1.size() < frame.channel2.size() ? frame.channel1.size()
                                                                        : frame.channel2.size();
    out.reserve(out.size() + n * 64);
    for (std::size_t i = 0; i < n; ++i) {
        if (frameNumber >= 0) {
            AppendInt(out, frameNumber);
            out += ',';
        }
        const std::int64_t c1 = frame.channel1[i];
        const std::int64_t c2 = frame.channel2[i];
        AppendInt(out, static_cast<std::int64_t>(i));
        out += ',';
        AppendMillionths(out, static_cast<std::int64_t>(i) * interval);
        out += ',';
        AppendInt(out, c1);
        out += ',';
        AppendInt(out, c2);
        out += ',';
        AppendMillionths(out, c1 * scale1);
        out += ',';
        AppendMillionths(out, c2 * scale2);
        if (math) {
            out += ',';
            if (i < math->values.size() && std::isfinite(math->values[i])) {
                char text[32];
                std::snprintf(text, sizeof text, "%.7g", double(math->values[i]));
                for (char* c = text; *c; ++c) out += *c == ',' ? '.' : *c;
            }
        }
        out += '\n';
    }
}

std::string FormatSampleCsv(const SampleCsvSource& source, const DecodedFrame& frame,
                            const MathColumn* math) {
    std::string out = SampleCsvPreamble(source, frame.header, false, math);
    AppendSampleCsvRows(out, frame, -1, math);
    return out;
}

int ProbeFactor(int probeIndex) {
    return probeIndex == 0 ? 10 : 1;
}

std::string LocalTimestamp(std::time_t when) {
    return FormatLocal(when, "%Y-%m-%d %H:%M:%S");
}

std::string TimestampedFileName(const std::string& prefix, std::time_t when,
                                const std::string& extension) {
    return prefix + FormatLocal(when, "-%Y%m%d-%H%M%S") + extension;
}

}  // namespace Varnel
