#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/FrameAssembler.h"
#include "protocol/FrameHeader.h"
#include "protocol/SampleRate.h"

namespace Varnel {

// What a sample file says about where its frames came from, beside the
// header values of the first frame.
struct SampleCsvSource {
    std::string program;    // e.g. "Varnel Version 1.52"
    std::string localTime;  // "YYYY-MM-DD HH:MM:SS", see LocalTimestamp
    std::string port;       // "COM3", or empty when unknown
    int probeFactor1 = 1;   // 10 for a 10x probe, 1 for 1x; named, never applied
    int probeFactor2 = 1;
    bool probesKnown = true;  // false: the comment lines name no probe
    // Above 1: the samples are the mean of this many frames, which the port
    // line says ("# Port: COM3; mean of 12 frames"); the line count stays.
    int averagedFrames = 0;
    // What another instrument's file called its channels ("A0", "CH3"),
    // named at the end of the Ch1 and Ch2 lines ("...; probe unknown; name
    // A0"), so they come back when the file is opened; empty: ours.
    std::array<std::string, 2> names{};
};

// The math trace M beside the channels, when it was on: one more column (or
// a third channel in a sigrok session) named `name`, its expression and unit
// ("A-B_V"), one value per sample pair; NaN where M has a gap.
struct MathColumn {
    std::string name;
    std::vector<float> values;
};

// The comment lines of a sample file: always kSampleCsvCommentLines of them,
// each starting with '#', so readers that skip a fixed number of lines can.
// Then the column header line, with a leading "frame" column when `framed`.
inline constexpr int kSampleCsvCommentLines = 7;
// With `math`, the column line ends in its name. A `rate` the header's
// whole microseconds cannot say (a file of another instrument saved again)
// is written on the SampleInterval line, as
// "# SampleInterval: 0.125000 us; rate 8000000 Hz".
std::string SampleCsvPreamble(const SampleCsvSource& source, const FrameHeader& first, bool framed,
                              const MathColumn* math = nullptr, const SampleRate& rate = {});

// Appends one row per sample pair of `frame`:
//   [frame,]index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V
// time_s = index * SampleInterval us and V = counts * uV-per-count, both
// written as exact decimals with six places (microseconds and microvolts are
// whole numbers), with a full stop whatever the locale. The volts are those at
// the board's input, as the graticule and the measurements give them: the
// probe factor is only named in the comment lines. `frameNumber` < 0 leaves
// out the frame column. Values come from the frame's own header, except for
// a `rate` the header cannot say: then time_s = index / rate, with twelve
// places (picoseconds).
// With `math`, each row ends in M's value (seven significant digits; an
// empty field at a gap).
void AppendSampleCsvRows(std::string& out, const DecodedFrame& frame, int frameNumber = -1,
                         const MathColumn* math = nullptr, const SampleRate& rate = {});

// The line before each frame of a recording that says when it came, from
// the recording's start, in whole microseconds: "# Time: 12.400000 s". A
// comment line, so numpy, pandas and readers of files without it pass over it.
void AppendFrameTime(std::string& out, std::int64_t micros);
// The microseconds such a line gives; nullopt for any other line.
std::optional<std::int64_t> ParseFrameTime(std::string_view line);

// One frame as a complete file.
std::string FormatSampleCsv(const SampleCsvSource& source, const DecodedFrame& frame,
                            const MathColumn* math = nullptr, const SampleRate& rate = {});

// Probe selector index -> factor: 0 "10x" -> 10, 1 "1x" -> 1; anything else
// (no selection) counts as 1x, so volts are never multiplied by a guess.
int ProbeFactor(int probeIndex);

// "YYYY-MM-DD HH:MM:SS" in local time, digits only, whatever the locale.
std::string LocalTimestamp(std::time_t when);

// "<prefix>-YYYYMMDD-HHMMSS<extension>" in local time: default export names.
std::string TimestampedFileName(const std::string& prefix, std::time_t when,
                                const std::string& extension);

}  // namespace Varnel
