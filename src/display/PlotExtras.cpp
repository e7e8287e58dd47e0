/*
 * Works out and holds what the plot shows besides the two channels: the trace M with its
 * measurements and spectrum, and the stored references. SetView and SetFrame both lead to Update,
 * which rebuilds everything about M from the samples passed in, as the frame itself is not kept
 * here; labels, readouts and drawing then read those results. References come in through
 * SetReference alone, and neither a new frame nor a new view changes them. The settings also
 * travel as "Key value" text, checked value by value when read back.
 */
#include "display/PlotExtras.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "protocol/NumberText.h"

namespace Varnel {

namespace {

// The number has to end where the text ends, so "12x" is refused. On failure `out` keeps its old
// value.
bool ReadWholeInt(std::string_view s, int& out) {
    const auto n = ReadLeadingInt(s);
    if (!n || n->end != s.size()) return false;
    out = n->value;
    return true;
}

// As ReadWholeInt, but infinities and NaN are refused too, so neither can reach k, c or the unit
// factor.
bool ReadWholeDouble(std::string_view s, double& out) {
    const auto n = ReadLeadingDouble(s);
    if (!n || n->end != s.size() || !std::isfinite(n->value)) return false;
    out = n->value;
    return true;
}

// 17 significant digits bring a double back exactly when it is read again. snprintf uses the
// decimal mark of the current locale, hence the pass through PointDecimal.
std::string Exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return PointDecimal(text);
}

}  // namespace

// The keys must match those in ReadMathOptions. Operation and XY are stored as enum numbers, so
// reordering either enum changes what existing files mean.
std::string WriteMathOptions(const ExtrasView& v) {
    const MathSettings& m = v.math;
    std::string out;
    out += std::string("Math ") + (m.on ? "1" : "0") + "\n";
    out += "Operation " + std::to_string(static_cast<int>(m.operation)) + "\n";
    out += "K " + Exact(m.k) + "\n";
    out += "C " + Exact(m.c) + "\n";
    out += std::string("IncludeDc ") + (m.includeDc ? "1" : "0") + "\n";
    out += "Smooth " + std::to_string(m.smoothSamples) + "\n";
    out += "Unit " + m.customUnit + "\n";
    out += "UnitFactor " + Exact(m.unitFactor) + "\n";
    out += "Scale " + std::to_string(m.scaleIndex) + "\n";
    out += std::string("Spectrum ") + (v.mathSpectrum ? "1" : "0") + "\n";
    out += "XY " + std::to_string(static_cast<int>(v.mathXY)) + "\n";
    out += std::string("Phase ") + (v.phase ? "1" : "0") + "\n";
    return out;
}

// Starts from the defaults and overwrites them with each value that passes its test. Lines may
// come in any order, because checks that need several values wait until after the loop; of a
// repeated key the last accepted line counts.
ExtrasView ReadMathOptions(std::string_view text) {
    ExtrasView v;
    MathSettings& m = v.math;
    std::string unit;
    double factor = 1.0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes the rest of the text; emptying `text` then ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only the first space splits the line, so a unit may contain spaces itself.
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        int i = 0;
        double d = 0.0;
        // The range tests are part of the conditions: a refused value matches no branch and
        // changes nothing, and the enum casts below see only numbers within their limits.
        if (key == "Math" && ReadWholeInt(value, i) && (i == 0 || i == 1)) {
            m.on = i == 1;
        } else if (key == "Operation" && ReadWholeInt(value, i) && i >= 0 &&
                   i < kMathOperationCount) {
            m.operation = static_cast<MathOperation>(i);
        } else if (key == "K" && ReadWholeDouble(value, d)) {
            m.k = d;
        } else if (key == "C" && ReadWholeDouble(value, d)) {
            m.c = d;
        } else if (key == "IncludeDc" && ReadWholeInt(value, i) && (i == 0 || i == 1)) {
            m.includeDc = i == 1;
        } else if (key == "Smooth" && ReadWholeInt(value, i) && i >= kMinSmoothSamples &&
                   i <= kMaxSmoothSamples) {
            m.smoothSamples = i;
        } else if (key == "Unit") {
            unit = std::string(value);
        } else if (key == "UnitFactor" && ReadWholeDouble(value, d)) {
            factor = d;
        } else if (key == "Scale" && ReadWholeInt(value, i) && i >= -1 && i < kMathScaleSteps) {
            m.scaleIndex = i;
        } else if (key == "Spectrum" && ReadWholeInt(value, i) && (i == 0 || i == 1)) {
            v.mathSpectrum = i == 1;
        } else if (key == "XY" && ReadWholeInt(value, i) && i >= 0 && i <= 2) {
            v.mathXY = static_cast<MathXY>(i);
        } else if (key == "Phase" && ReadWholeInt(value, i) && (i == 0 || i == 1)) {
            v.phase = i == 1;
        }
    }
    // Unit and factor are judged together, whichever came first. A factor without a unit is
    // ignored, and an empty answer from CheckMathUnit means accepted.
    if (!unit.empty() && CheckMathUnit(unit, factor).empty()) {
        m.customUnit = unit;
        m.unitFactor = factor;
    }
    // k and c that the settings dialog would refuse fall back to theirs.
    if (m.operation == MathOperation::Linear || !CheckMathSettings(m).empty()) {
        // k and c are tested on a copy set to Linear, so the operation that was read stays as it
        // is even when both numbers are reset.
        MathSettings plain = m;
        plain.operation = MathOperation::Linear;
        if (!CheckMathSettings(plain).empty()) {
            m.k = 1.0;
            m.c = 0.0;
        }
    }
    return v;
}

Rgb ReferenceColour(int slot) {
    return slot == 0 ? Reference1Colour : Reference2Colour;
}

// An equal view returns at once, so new samples under an unchanged view have to come through
// SetFrame, or M stays that of the old frame.
void PlotExtras::SetView(const ExtrasView& view,
                         const std::array<std::vector<std::int16_t>, 2>& samples,
                         const FrameHeader& header, double sampleSeconds) {
    if (view == m_view) return;
    m_view = view;
    Update(samples, header, sampleSeconds);
}

void PlotExtras::SetFrame(const std::array<std::vector<std::int16_t>, 2>& samples,
                          const FrameHeader& header, double sampleSeconds) {
    Update(samples, header, sampleSeconds);
}

// Drops the results for M only. The view and the references stay, so the next SetFrame computes M
// again with the same settings.
void PlotExtras::Clear() {
    m_math = MathTrace();
    m_measurements = ChannelMeasurements();
    m_spectrum.clear();
    m_peak.reset();
}

// The order matters: the measurements, the peak and the spectrum are all taken from the m_math
// that ComputeMath has just filled.
void PlotExtras::Update(const std::array<std::vector<std::int16_t>, 2>& samples,
                        const FrameHeader& header, double sampleSeconds) {
    if (!m_view.math.on) {
        Clear();
        return;
    }
    const double seconds = sampleSeconds > 0.0 ? sampleSeconds : SampleSeconds(header);
    ComputeMath(m_view.math, samples[0].data(), samples[0].size(), VoltsPerCount(header, 0),
                samples[1].data(), samples[1].size(), VoltsPerCount(header, 1), seconds, m_math);
    m_measurements = MeasureMath(m_math, seconds);
    // Emptied before the test, so a frame without a valid M, or with the spectrum switched off,
    // does not keep the previous one.
    m_spectrum.clear();
    m_peak.reset();
    if (m_view.mathSpectrum && m_math.valid) {
        const std::vector<std::int16_t>& counts = m_math.displayCounts;
        // Taken from the plot counts; the last argument turns one count into M's unit, the scale
        // per division over the counts per division.
        m_peak = FrameSpectrumPeak(counts.data(), counts.size(), seconds,
                                   m_math.ScalePerDivision() / kCountsPerDivision);
        m_spectrum.resize(counts.size());
        for (std::size_t j = 0; j < counts.size(); ++j) {
            m_spectrum[j] = ComplexF(static_cast<float>(counts[j]), 0.0f);
        }
        const int n = static_cast<int>(m_spectrum.size());
        // Both steps work in place on m_spectrum, and the window has to be applied before the
        // transform.
        ApplyWindow(m_spectrum.data(), n);
        ComputeFft(m_spectrum.data(), n);
    }
}

// The plot counts are made once here and reused by each drawing, so they must be renewed whenever
// the stored trace is.
void PlotExtras::SetReference(int slot, ReferenceTrace r) {
    m_references[slot] = std::move(r);
    ReferenceDisplayCounts(m_references[slot], m_referenceCounts[slot]);
}

bool PlotExtras::DrawsAnything() const {
    if (MathShown()) return true;
    for (const ReferenceTrace& r : m_references) {
        if (!r.Empty() && r.shown) return true;
    }
    return false;
}

// `out` is emptied first, so it holds no old figure when M is not shown or X-Y with M is off.
void PlotExtras::MathXYPoints(const std::array<std::vector<std::int16_t>, 2>& samples, int width,
                              int height, std::vector<PlotPoint>& out) const {
    out.clear();
    if (!MathShown() || m_view.mathXY == MathXY::Off) return;
    const std::vector<std::int16_t>& x = samples[m_view.mathXY == MathXY::AgainstA ? 0 : 1];
    XYPoints(x.data(), x.size(), m_math.displayCounts.data(), m_math.displayCounts.size(), width,
             height, out);
}

// Row 5 is zero and the rows above it are positive: at 0.5 per division row 0 stands for 2.5 and
// row 10 for -2.5.
std::string PlotExtras::ScaleLabel(int row) const {
    const double value = (5 - row) * m_math.ScalePerDivision();
    if (MathUnitPrefixed(m_view.math)) {
        // Three digits at most: the labels are narrow, like the channels'.
        const std::string unit = MathUnit(m_view.math);
        // Zero has to leave here, as it has no logarithm to pick a prefix by.
        if (value == 0.0) return "0" + unit;
        const double magnitude = std::fabs(value);
        static const char* const kPrefixes[] = {"n", "u", "m", "", "k", "M", "G"};
        // Each group is a factor of 1000, with index 3 for no prefix. 0.02 gives floor(-0.57) + 3
        // = 2, "m", and a mantissa of 20. Values outside the table keep its first or last prefix.
        int group = std::clamp(static_cast<int>(std::floor(std::log10(magnitude) / 3.0)) + 3, 0, 6);
        const double mantissa = value / std::pow(1000.0, group - 3);
        char text[40];
        std::snprintf(text, sizeof text, "%.3g%s%s", mantissa, kPrefixes[group], unit.c_str());
        std::string out = text;
        for (char& c : out) {
            if (c == ',') c = '.';
        }
        return out;
    }
    return FormatMathValue(value, m_view.math);
}

std::vector<std::string> PlotExtras::ReadoutLines(const FrameMeasurements& frame,
                                                  const std::array<bool, 2>& showTrace) const {
    std::vector<std::string> lines;
    if (MathOn()) {
        const MathSettings& s = m_view.math;
        lines = MathMeasurementLines(m_measurements, s);
        // Also guarantees a first line, which the "hidden" note below appends to.
        if (lines.empty()) lines.push_back("M " + MathLabel(s) + "  no trace");
        for (int c = 0; c < 2; ++c) {
            // M still comes from the frame's samples, but say so: the trace it
            // reads is not on screen.
            if (MathUsesChannel(s.operation, c) && !showTrace[c]) {
                lines.front() += "  (CH" + std::to_string(c + 1) + " hidden)";
            }
        }
        if (m_math.gaps > 0) {
            lines.push_back(std::to_string(m_math.gaps) + " points left out: B near 0");
        }
    }
    // Independent of M: the phase line appears even while M is off.
    if (m_view.phase) lines.push_back(PhaseLine(frame.phase));
    return lines;
}

// Empty or hidden references are skipped, but each label is still made with its own slot number,
// not its place in the list.
std::vector<std::string> PlotExtras::ReferenceLabels(double frameSeconds) const {
    std::vector<std::string> labels;
    for (int slot = 0; slot < kReferenceSlots; ++slot) {
        const ReferenceTrace& r = m_references[slot];
        if (r.Empty() || !r.shown) continue;
        labels.push_back(ReferenceLabel(r, slot, frameSeconds));
    }
    return labels;
}

MathColumn PlotExtras::Column() const {
    return {MathColumnName(m_view.math), m_math.values};
}

}  // namespace Varnel
