#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/MathTrace.h"

namespace Varnel {

// A stored trace, R1 or R2: a copy of what a channel or M showed, in its own
// unit with the settings it was taken at, so it keeps its true values and its
// own time scale whatever the panel shows now.
struct ReferenceTrace {
    std::string source;  // "CH1", "CH2", "M A\u2212B", or a file's name and channel
    std::string unit = "V";
    bool prefixed = true;           // the unit takes SI prefixes (FormatMeasurement)
    std::vector<float> values;      // NaN at a gap
    double scalePerDivision = 1.0;  // unit per division when it was taken
    int sweep = -1;                 // the sweep selector's index then; -1 unknown
    double sampleSeconds = 0.0;     // between samples; 0 unknown
    int probe = 1;                  // the probe factor named then
    std::string takenAt;            // "YYYY-MM-DD HH:MM:SS", local time
    bool shown = true;

    bool Empty() const { return values.empty(); }
    bool operator==(const ReferenceTrace& o) const;
};

inline constexpr int kReferenceSlots = 2;

// A channel's trace on screen: its counts in volts at the board's input,
// the scale its counts are drawn at (409.6 counts a division).
ReferenceTrace ReferenceFromChannel(const std::int16_t* samples, std::size_t count,
                                    double voltsPerCount, int channel, int sweep,
                                    double sampleSeconds, int probe, std::string takenAt);
// M as it is on screen, at its scale.
ReferenceTrace ReferenceFromMath(const MathTrace& m, const MathSettings& s, int sweep,
                                 double sampleSeconds, std::string takenAt);

// What reading a reference gave: the trace, or a sentence saying why not.
struct ReferenceRead {
    std::optional<ReferenceTrace> reference;
    std::string error;
};
// A reference's own file: "key=value" lines, then "values" and one value a
// line (seven significant digits, "nan" at a gap).
std::string EncodeReference(const ReferenceTrace& r);
ReferenceRead DecodeReference(std::string_view text);

// Where the references are kept: a folder of their own beside config.cfg,
// one file a slot ("references/R1.ref").
inline constexpr const char* kReferenceFolderName = "references";
std::filesystem::path ReferenceFilePath(const std::filesystem::path& configFolder, int slot);
// Writes it whole or not at all; an empty reference removes its file.
bool SaveReferenceFile(const std::filesystem::path& configFolder, int slot, const ReferenceTrace& r,
                       std::string& error);
// The slot's reference; an empty one (no error) when there is no file.
ReferenceRead LoadReferenceFile(const std::filesystem::path& configFolder, int slot);

// "R1 CH1 0.8V/div 10us/pt 10x 2026-12-31 18:00:00", with ", own time
// scale" when it was taken at another sample interval than `frameSeconds`.
std::string ReferenceLabel(const ReferenceTrace& r, int slot, double frameSeconds);
// A reference's values as plot counts at its own stored scale.
void ReferenceDisplayCounts(const ReferenceTrace& r, std::vector<std::int16_t>& out);

}  // namespace Varnel
