#include "capture/SampleCsv.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "capture/CaptureDetail.h"

namespace Varnel {

namespace {

// Longer names are cut: a comment line a reader can take in one piece.
constexpr std::size_t kMaxChannelName = 100;

void AppendInt(std::string& out, std::int64_t value) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

// `units` / 10^places as an exact decimal with that many places: "-0.000001",
// "12.345600". Integer arithmetic only, so no rounding and no locale.
void AppendFixed(std::string& out, std::int64_t units, int places) {
    std::uint64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    // The magnitude as unsigned: a value of INT64_MIN cannot be negated.
    std::uint64_t magnitude = static_cast<std::uint64_t>(units);
    if (units < 0) {
        out += '-';
        magnitude = ~magnitude + 1;
    }
    char digits[24];
    const std::to_chars_result whole =
        std::to_chars(digits, digits + sizeof digits, magnitude / scale);
    out.append(digits, whole.ptr);
    out += '.';
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, magnitude % scale);
    out.append(static_cast<std::size_t>(places) - static_cast<std::size_t>(r.ptr - digits), '0');
    out.append(digits, r.ptr);
}

void AppendMillionths(std::string& out, std::int64_t millionths) {
    AppendFixed(out, millionths, 6);
}

// The rate a frame is written with: its own when that is one the header's
// whole microseconds cannot say, else none (the header's).
std::optional<SampleRate> FinerRate(const FrameHeader& header, const SampleRate& rate) {
    if (!rate.Known() || rate == RateOf(header)) return std::nullopt;
    return rate;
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
                              const MathColumn* math, const SampleRate& rate) {
    // No commas in comments: spreadsheets that show them would split the line.
    std::string out;
    out += "# " + source.program + "\n";
    out += "# Date: " + source.localTime + "\n";
    out += "# Port: " + (source.port.empty() ? std::string("unknown") : source.port);
    if (source.averagedFrames > 1) {
        out += "; mean of ";
        AppendInt(out, source.averagedFrames);
        out += " frames";
    }
    out += "\n";
    out += "# Points: ";
    AppendInt(out, first.Points());
    out += "\n# SampleInterval: ";
    if (const std::optional<SampleRate> finer = FinerRate(first, rate)) {
        // A rate from another instrument's file: the interval to the
        // picosecond for people, the exact rate for the reader.
        AppendFixed(out, std::llround(finer->SecondsPerSample() * 1e12), 6);
        out += " us; rate " + finer->Text() + " Hz";
    } else {
        AppendInt(out, first.SampleInterval());
        out += " us";
    }
    out += "\n# Ch1: ";
    AppendInt(out, first.UvPerCnt1());
    // A frame of another instrument's file has no probe to name, and a name
    // of its own for the channel.
    const auto probe = [&](int factor, const std::string& name) {
        if (!source.probesKnown) {
            out += " uV/count; probe unknown";
        } else {
            out += " uV/count; probe ";
            AppendInt(out, factor);
            out += "x";
        }
        if (!name.empty()) {
            // No commas, line ends or semicolons: the line stays one
            // comment of one cell and its fields stay apart.
            out += "; name ";
            for (const char c : name.substr(0, kMaxChannelName))
                out += c == ',' || c == ';' || c == '\n' || c == '\r' ? '_' : c;
        }
        out += "\n";
    };
    probe(source.probeFactor1, source.names[0]);
    out += "# Ch2: ";
    AppendInt(out, first.UvPerCnt2());
    probe(source.probeFactor2, source.names[1]);
    out += framed ? "frame," : "";
    out += "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V";
    if (math) out += "," + math->name;
    out += "\n";
    return out;
}

void AppendSampleCsvRows(std::string& out, const DecodedFrame& frame, int frameNumber,
                         const MathColumn* math, const SampleRate& rate) {
    const FrameHeader& h = frame.header;
    const std::optional<SampleRate> finer = FinerRate(h, rate);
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
        if (finer) {
            // i / rate seconds, to the picosecond: below 2^63 for any frame
            // of a rate of 1 Hz or more.
            const long double picos =
                static_cast<long double>(i) * finer->denominator * 1e12L / finer->numerator;
            AppendFixed(out, static_cast<std::int64_t>(std::llround(picos)), 12);
        } else {
            AppendMillionths(out, static_cast<std::int64_t>(i) * interval);
        }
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

void AppendFrameTime(std::string& out, std::int64_t micros) {
    out += "# Time: ";
    AppendMillionths(out, micros);
    out += " s\n";
}

std::optional<std::int64_t> ParseFrameTime(std::string_view line) {
    constexpr std::string_view kStart = "# Time: ";
    constexpr std::string_view kEnd = " s";
    if (line.size() <= kStart.size() + kEnd.size() || line.substr(0, kStart.size()) != kStart ||
        line.substr(line.size() - kEnd.size()) != kEnd)
        return std::nullopt;
    long long micros = 0;
    if (!CaptureDetail::ParseMicro(
            line.substr(kStart.size(), line.size() - kStart.size() - kEnd.size()), micros))
        return std::nullopt;
    return micros;
}

std::string FormatSampleCsv(const SampleCsvSource& source, const DecodedFrame& frame,
                            const MathColumn* math, const SampleRate& rate) {
    std::string out = SampleCsvPreamble(source, frame.header, false, math, rate);
    AppendSampleCsvRows(out, frame, -1, math, rate);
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
