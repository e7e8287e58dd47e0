/*
 * Turns a channel's counts or a computed trace into a stored reference, writes it as text, reads
 * it back and prepares it for drawing and labelling. Values are kept in the trace's own unit
 * beside its scale per division, and drawing divides by that stored scale, so the panel's present
 * settings play no part. Saving encodes the trace and replaces the slot's file in one step.
 * Loading checks the size and passes the text to the decoder, which gives either a complete trace
 * or a sentence saying why not. The decoder's limits are therefore rules for whatever fills a
 * trace.
 */
#include "analysis/ReferenceTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "protocol/FrameHeader.h"
#include "protocol/NumberText.h"
#include "settings/AtomicFile.h"
#include "settings/Folders.h"

namespace Varnel {

namespace {

// The decoder compares the first line with this text exactly, so changing it makes files already
// saved unreadable.
constexpr const char* kFirstLine = "# Varnel reference trace";
// A reference file holds at most a frame and its keys; anything larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024 + 32 * std::size_t(FrameHeader::kMaxPoints);

// Nine digits suit the float values; doubles pass %.17g. With such %g formats even a long result
// like -1.2345678901234567e-308, 24 characters, fits the buffer, while %f of a huge value would be
// cut off.
std::string Number(double v, const char* format = "%.9g") {
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    return PointDecimal(text);
}

// The number must take up the whole text: "0.5" is read, but "0.5V" is refused because reading
// stops before the V. On failure `out` keeps its old value.
bool WholeDouble(std::string_view text, double& out) {
    const auto n = ReadLeadingDouble(text);
    if (!n || n->end != text.size()) return false;
    out = n->value;
    return true;
}

bool WholeInt(std::string_view text, int& out) {
    const auto n = ReadLeadingInt(text);
    if (!n || n->end != text.size()) return false;
    out = n->value;
    return true;
}

// A text kept on one line of the file and on the plot: no line breaks, no
// control characters, at most `limit` bytes.
bool PlainText(const std::string& text, std::size_t limit) {
    if (text.size() > limit) return false;
    for (const char c : text) {
        // Without the cast, bytes of UTF-8 text from 0x80 up would be negative where char is
        // signed, and would be refused as control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string ChannelName(int channel) {
    return "CH" + std::to_string(channel + 1);
}

ReferenceRead Refuse(std::string why) {
    return {std::nullopt, std::move(why)};
}

// "1mSec/div"-like text of seconds per division for the label, from the
// sample interval and the points a division holds on screen.
std::string Seconds(double s) {
    return FormatMeasurement(s, "s");
}

}  // namespace

bool ReferenceTrace::operator==(const ReferenceTrace& o) const {
    if (values.size() != o.values.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // NaN is unequal even to itself, so gaps are matched by position before values are
        // compared. Comparing the vectors directly would make a trace with a gap differ from its
        // own copy.
        const bool gapA = std::isnan(values[i]);
        const bool gapB = std::isnan(o.values[i]);
        if (gapA != gapB || (!gapA && values[i] != o.values[i])) return false;
    }
    return source == o.source && unit == o.unit && prefixed == o.prefixed &&
           scalePerDivision == o.scalePerDivision && sweep == o.sweep &&
           sampleSeconds == o.sampleSeconds && probe == o.probe && takenAt == o.takenAt &&
           shown == o.shown;
}

ReferenceTrace ReferenceFromChannel(const std::int16_t* samples, std::size_t count,
                                    double voltsPerCount, int channel, int sweep,
                                    double sampleSeconds, int probe, std::string takenAt) {
    ReferenceTrace r;
    r.source = ChannelName(channel);
    r.values.resize(count);
    for (std::size_t i = 0; i < count; ++i) r.values[i] = float(samples[i] * voltsPerCount);
    // At 0.001 V per count a sample of 500 is stored as 0.5 V, and 409.6 counts a division make
    // the scale 0.4096 V.
    r.scalePerDivision = voltsPerCount * kCountsPerDivision;
    // Written as a negation so that NaN is caught as well as zero and negatives. The scale is a
    // divisor when drawing, and the decoder refuses one that is not above zero.
    if (!(r.scalePerDivision > 0.0)) r.scalePerDivision = 1.0;
    r.sweep = sweep;
    r.sampleSeconds = sampleSeconds;
    r.probe = probe;
    r.takenAt = std::move(takenAt);
    return r;
}

ReferenceTrace ReferenceFromMath(const MathTrace& m, const MathSettings& s, int sweep,
                                 double sampleSeconds, std::string takenAt) {
    ReferenceTrace r;
    r.source = "M " + MathLabel(s);
    r.unit = MathUnit(s);
    r.prefixed = MathUnitPrefixed(s);
    // Taken over as they are, already in the unit set above. The probe factor keeps its default of
    // 1, which the label leaves out.
    r.values = m.values;
    r.scalePerDivision = m.ScalePerDivision();
    r.sweep = sweep;
    r.sampleSeconds = sampleSeconds;
    r.takenAt = std::move(takenAt);
    return r;
}

// The decoder stops looking for keys at the "values" line, so a new key must be written before it.
// Texts go out without escaping; a line break inside one would split it into two lines of the
// file.
std::string EncodeReference(const ReferenceTrace& r) {
    std::string out = std::string(kFirstLine) + "\n";
    out += "source=" + r.source + "\n";
    out += "unit=" + r.unit + "\n";
    out += std::string("prefixed=") + (r.prefixed ? "1" : "0") + "\n";
    out += "scale_per_div=" + Number(r.scalePerDivision, "%.17g") + "\n";
    out += "sweep=" + std::to_string(r.sweep) + "\n";
    out += "interval_s=" + Number(r.sampleSeconds, "%.17g") + "\n";
    out += "probe=" + std::to_string(r.probe) + "\n";
    out += "taken=" + r.takenAt + "\n";
    out += std::string("shown=") + (r.shown ? "1" : "0") + "\n";
    out += "points=" + std::to_string(r.values.size()) + "\n";
    out += "values\n";
    // An estimate that saves reallocations, not a limit: -1.23456789e-05 and its newline take 16
    // bytes.
    out.reserve(out.size() + r.values.size() * 14);
    for (const float v : r.values) {
        // Nine digits give a float back exactly (seventeen a double, above).
        out += std::isnan(v) ? std::string("nan") : Number(v);
        out += '\n';
    }
    return out;
}

ReferenceRead DecodeReference(std::string_view text) {
    if (text.size() > kMaxFileBytes) return Refuse("It is too large to be a reference trace.");
    std::istringstream in{std::string(text)};
    std::string line;
    if (!std::getline(in, line) || (line != kFirstLine && line != std::string(kFirstLine) + "\r"))
        return Refuse("It is not a Varnel reference trace.");
    ReferenceTrace r;
    // Stays -1 until a points line is read, which is how its absence is noticed after the loop.
    long long points = -1;
    bool haveScale = false;
    int lineNo = 1;
    for (;;) {
        if (!std::getline(in, line)) return Refuse("It ends before its values.");
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "values") break;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;  // keys of a later version
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        bool ok = true;
        int i = 0;
        double d = 0.0;
        // Keys may come in any order, and a repeated one replaces the earlier value. An unknown
        // key matches no branch, leaves `ok` true and is ignored. A missing key leaves the default
        // of ReferenceTrace, except for the scale and the point count, which are required below.
        if (key == "source") {
            ok = PlainText(value, 200);
            r.source = value;
        } else if (key == "unit") {
            ok = CheckMathUnit(value, 1.0).empty();
            r.unit = value;
        } else if (key == "prefixed") {
            ok = value == "0" || value == "1";
            r.prefixed = value == "1";
        } else if (key == "scale_per_div") {
            ok = WholeDouble(value, d) && std::isfinite(d) && d > 0.0 && d < 1e12;
            r.scalePerDivision = d;
            haveScale = ok;
        } else if (key == "sweep") {
            // -1 has to pass, as it stands for an unknown sweep and is what a reference made from
            // a capture carries.
            ok = WholeInt(value, i) && i >= -1 && i < 100;
            r.sweep = i;
        } else if (key == "interval_s") {
            ok = WholeDouble(value, d) && std::isfinite(d) && d >= 0.0 && d < 1e3;
            r.sampleSeconds = d;
        } else if (key == "probe") {
            ok = WholeInt(value, i) && i >= 1 && i <= 1000;
            r.probe = i;
        } else if (key == "taken") {
            ok = PlainText(value, 40);
            r.takenAt = value;
        } else if (key == "shown") {
            ok = value == "0" || value == "1";
            r.shown = value == "1";
        } else if (key == "points") {
            // The upper bound also limits the memory reserved for the values below.
            ok = WholeInt(value, i) && i >= 1 && i <= int(FrameHeader::kMaxPoints);
            points = i;
        }
        if (!ok)
            return Refuse("Its line " + std::to_string(lineNo) + " (" + key + ") cannot be read.");
    }
    if (points < 0) return Refuse("It does not say how many points it holds.");
    if (!haveScale) return Refuse("It gives no scale.");
    r.values.reserve(static_cast<std::size_t>(points));
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Tested before adding, so the vector never grows past the stated count.
        if (r.values.size() == static_cast<std::size_t>(points))
            return Refuse("It holds more values than its " + std::to_string(points) + " points.");
        double d = 0.0;
        // A gap is matched as text because the number branch accepts finite values only. That
        // branch's bound of 3e38 lies under the largest float, about 3.4e38, so the conversion
        // stays in range.
        if (line == "nan") {
            r.values.push_back(std::numeric_limits<float>::quiet_NaN());
        } else if (WholeDouble(line, d) && std::isfinite(d) && std::fabs(d) < 3e38) {
            r.values.push_back(float(d));
        } else {
            return Refuse("Its line " + std::to_string(lineNo) + " is not a number.");
        }
    }
    // Catches a file cut short at a line's end, where every remaining line still reads well.
    if (r.values.size() != static_cast<std::size_t>(points))
        return Refuse("It holds " + std::to_string(r.values.size()) + " of its " +
                      std::to_string(points) + " points.");
    return {r, {}};
}

std::filesystem::path ReferenceFilePath(const std::filesystem::path& configFolder, int slot) {
    return configFolder / kReferenceFolderName / ("R" + std::to_string(slot + 1) + ".ref");
}

bool SaveReferenceFile(const std::filesystem::path& configFolder, int slot, const ReferenceTrace& r,
                       std::string& error) {
    const std::filesystem::path path = ReferenceFilePath(configFolder, slot);
    // An empty trace is not encoded: it would say points=0, which the decoder refuses. Having no
    // file stands for an empty slot instead.
    if (r.Empty()) {
        std::error_code ec;
        // Removing a file that does not exist sets no error, so clearing an already empty slot
        // succeeds.
        std::filesystem::remove(path, ec);
        if (ec) {
            error = "Could not remove " + path.u8string() + ": " + ec.message() + ".";
            return false;
        }
        return true;
    }
    const std::string why = MakeFolder(path.parent_path());
    if (!why.empty()) {
        error = "Could not make the folder " + path.parent_path().u8string() + ": " + why + ".";
        return false;
    }
    if (!WriteFileAtomically(path, EncodeReference(r))) {
        error = "Could not write " + path.u8string() + ". The file was left as it was.";
        return false;
    }
    return true;
}

ReferenceRead LoadReferenceFile(const std::filesystem::path& configFolder, int slot) {
    const std::filesystem::path path = ReferenceFilePath(configFolder, slot);
    std::error_code ec;
    // An empty trace without an error tells the caller that nothing is stored, whereas a refusal
    // leaves `reference` unset.
    if (!std::filesystem::exists(path, ec)) return {ReferenceTrace{}, {}};
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return Refuse("It could not be read: " + ec.message() + ".");
    // Checked before the buffer is allocated; the decoder repeats it because it can also be called
    // directly.
    if (size > kMaxFileBytes) return Refuse("It is too large to be a reference trace.");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refuse("It could not be opened.");
    std::string text(static_cast<std::size_t>(size), '\0');
    // Binary mode keeps the byte count equal to the file's size. A file that has shrunk since then
    // gives a short read, which sets the stream's fail state.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!in) return Refuse("It could not be read.");
    return DecodeReference(text);
}

// For slot 0, a CH1 trace at 0.4096 V per division, 10 us between samples and probe 10 gives "R1
// CH1  409.6mV/div  10.00us/pt  probe 10x", followed by the time it was taken.
std::string ReferenceLabel(const ReferenceTrace& r, int slot, double frameSeconds) {
    std::string scale;
    if (r.prefixed) {
        scale = FormatMeasurement(r.scalePerDivision, r.unit.c_str());
    } else {
        scale = PointDecimal(Number(r.scalePerDivision, "%.3g")) + r.unit;
    }
    std::string label = "R" + std::to_string(slot + 1) + " " + r.source + "  " + scale + "/div";
    if (r.sampleSeconds > 0.0) label += "  " + Seconds(r.sampleSeconds) + "/pt";
    if (r.probe > 1) label += "  probe " + std::to_string(r.probe) + "x";
    if (!r.takenAt.empty()) label += "  " + r.takenAt;
    // The tolerance is relative, so intervals that differ only by rounding count as equal at any
    // sweep. If either interval is unknown (0), no remark is added.
    const bool otherTime =
        frameSeconds > 0.0 && r.sampleSeconds > 0.0 &&
        std::fabs(r.sampleSeconds - frameSeconds) > 1e-9 * std::max(r.sampleSeconds, frameSeconds);
    if (otherTime) label += "  (own time scale)";
    return label;
}

void ReferenceDisplayCounts(const ReferenceTrace& r, std::vector<std::int16_t>& out) {
    out.resize(r.values.size());
    // A scale of 0.4096 gives 1000 counts per unit, so a stored 0.5 returns to 500 counts.
    const double perUnit = kCountsPerDivision / r.scalePerDivision;
    float last = 0.0f;
    for (std::size_t i = 0; i < r.values.size(); ++i) {
        // A gap repeats the last real value, since a count cannot express NaN; a gap at the very
        // start is drawn at zero.
        if (!std::isnan(r.values[i])) last = r.values[i];
        out[i] = static_cast<std::int16_t>(std::clamp(std::lrint(last * perUnit), -32768L, 32767L));
    }
}

}  // namespace Varnel
