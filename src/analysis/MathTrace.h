#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Measurements.h"

namespace Varnel {

// The math trace M: one value per sample pair of the frame on screen, computed
// from channel A (1) and channel B (2) in volts at the board's input, so it is
// always time-aligned with the traces it comes from.
enum class MathOperation {
    Sum,                // A + B
    Difference,         // A - B
    ReverseDifference,  // B - A
    Product,            // A x B
    Quotient,           // A / B, a gap where |B| is within a few counts of 0
    NegateA,            // -A
    NegateB,            // -B
    AbsoluteA,          // |A|
    Linear,             // k A + c
    Derivative,         // d/dt A, a central difference
    Integral,           // running integral of A, its mean removed unless includeDc
    Smooth,             // A, a moving average of smoothSamples
};
inline constexpr int kMathOperationCount = 12;

// |B| at or below this many counts makes A / B a gap: the board's noise alone
// reaches 3 counts, and a quotient by it is a spike, not a value.
inline constexpr int kQuotientGuardCounts = 4;
// d/dt A spans this many samples either side, so one count of noise does not
// become the whole slope.
inline constexpr int kDerivativeHalfSpan = 2;
inline constexpr int kMinSmoothSamples = 2;
inline constexpr int kMaxSmoothSamples = 1024;

struct MathSettings {
    bool on = false;
    MathOperation operation = MathOperation::Difference;
    double k = 1.0;          // Linear: the factor
    double c = 0.0;          // Linear: the offset, volts
    bool includeDc = false;  // Integral: keep A's mean in
    int smoothSamples = 8;   // Smooth
    // A unit the user typed and the factor from the operation's own unit to
    // it ("mA" and 1000 / R for the current through R); empty: the own unit.
    std::string customUnit;
    double unitFactor = 1.0;
    // Index into the 1-2-5 steps (MathScaleStep); -1: picked to fit each frame.
    int scaleIndex = -1;

    bool operator==(const MathSettings& o) const;
    bool operator!=(const MathSettings& o) const { return !(*this == o); }
};

// The operation's own unit: "V", "V\u00b2", "V/V", "V/s" or "V\u00b7s".
const char* NaturalMathUnit(MathOperation op);
// The unit M's values are in: the typed one, else the operation's own.
std::string MathUnit(const MathSettings& s);
// ASCII spelling of the unit for file column names: "V", "V2", "V_per_V",
// "V_per_s", "V_s", or the typed unit.
std::string MathUnitAscii(const MathSettings& s);
// Whether the unit takes SI prefixes in readouts (mV, kV/s); a typed unit,
// V/V and V\u00b2 are given as plain numbers.
bool MathUnitPrefixed(const MathSettings& s);

// The expression as typed on a command line and named in files: "A+B",
// "A-B", "B-A", "A*B", "A/B", "-A", "-B", "abs(A)", "2*A+0.5", "ddt(A)",
// "int(A)", "intdc(A)", "smooth(A,8)".
std::string MathExpression(const MathSettings& s);
// M's column or channel in an exported file: the expression and the unit,
// "A-B_V", "smooth(A:8)_V" (no comma, for CSV).
std::string MathColumnName(const MathSettings& s);
// The same for the screen, with the proper signs: "A\u2212B", "A\u00d7B", "\u222bA".
std::string MathLabel(const MathSettings& s);
// The operation's entry in a menu or list: "A \u2212 B", "k\u00b7A + c", ...
const char* MathOperationTitle(MathOperation op);
// Reads an expression of MathExpression's form (blanks and letter case
// ignored); nullopt with `error` saying why for anything else.
std::optional<MathSettings> ParseMathExpression(std::string_view text, std::string& error);
// Why a typed unit and factor cannot be used ("" when they can): the unit
// must be 1 to 12 printable characters without commas, quotes or '#', the
// factor a finite number from 1e-12 to 1e12 in magnitude.
std::string CheckMathUnit(const std::string& unit, double factor);
// Why k, c or N cannot be used ("" when they can).
std::string CheckMathSettings(const MathSettings& s);
// Whether the operation reads channel 0 (A) or 1 (B).
bool MathUsesChannel(MathOperation op, int channel);

// The 1-2-5 steps of M's scale per division, 1e-9 to 5e9.
inline constexpr int kMathScaleSteps = 57;
double MathScaleStep(int index);
// The smallest step that keeps `largest` (a magnitude) within four of the
// plot's five divisions either side of the middle; the step of 1 for 0 or
// no value.
int FitMathScale(double largest);

// Counts of the plot's height per division (4096 counts over 10 divisions):
// M's values are drawn as counts on its own scale.
inline constexpr double kCountsPerDivision = 409.6;

struct MathTrace {
    bool valid = false;         // there is a trace
    std::vector<float> values;  // in MathUnit; NaN at a gap
    // The values on the plot, in counts at M's scale (kCountsPerDivision per
    // division), clamped to int16; a gap repeats the last value before it.
    std::vector<std::int16_t> displayCounts;
    std::size_t gaps = 0;
    double largest = 0.0;  // of |values|
    int scaleIndex = 0;    // the step in use
    double ScalePerDivision() const { return MathScaleStep(scaleIndex); }
    bool sourceClipped = false;  // a channel it reads sits at the end of the range
    // What the channels' noise (kNoiseCounts either way) can make of M, in its
    // unit: M's measurements take no edge within it, so a flat A - B of two
    // equal signals has no frequency.
    double noise = 0.0;
};
// The board's noise, in counts either way, that M's edges must clear.
inline constexpr double kMathNoiseCounts = 4.0;

// Computes M from the two channels (counts, volts per count, the seconds
// between samples). Over the shorter channel when both are read; empty
// (valid false) when a channel it reads has no samples.
void ComputeMath(const MathSettings& s, const std::int16_t* a, std::size_t countA, double voltsA,
                 const std::int16_t* b, std::size_t countB, double voltsB, double sampleSeconds,
                 MathTrace& out);

// The runs of M between its gaps, as [first, last) sample ranges: each one
// is drawn as a line of its own, so a gap stays open on the plot.
struct MathRun {
    std::size_t first = 0;
    std::size_t last = 0;
};
void MathRuns(const MathTrace& m, std::vector<MathRun>& out);

// M's own measurements, in its unit (the amplitudes' "counts" are M's values
// in steps of ChannelMeasurements::voltsPerCount units); `clipped` when a
// channel it reads is.
ChannelMeasurements MeasureMath(const MathTrace& m, double sampleSeconds);

// A value in M's unit for a readout: SI prefixes where the unit takes them
// (FormatMeasurement), else four significant digits and the unit.
std::string FormatMathValue(std::optional<double> value, const MathSettings& s);
// The readout of M, as MeasurementLines gives a channel's, the first line
// "M A\u2212B".
std::vector<std::string> MathMeasurementLines(const ChannelMeasurements& m, const MathSettings& s);

// The columns of M's figures for a measurement log, each name prefixed "m_"
// and ending in the unit (",m_max_V2,...") and a row's fields for them.
std::string MathCsvHeaderColumns(const MathSettings& s);
void AppendMathCsvFields(std::string& out, const ChannelMeasurements& m);

}  // namespace Varnel
