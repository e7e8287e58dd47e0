/*
 * Turns the two channels' sample counts into a computed trace, and handles the text around it:
 * expressions, units, scales, measurements and CSV fields. ParseMathExpression and the Check
 * functions settle what to compute; ComputeMath takes those settings with raw counts and volts per
 * count, and fills a MathTrace with float values and the counts to draw. MathRuns and MeasureMath
 * then read that trace, and give an empty result while it is not valid. Points where a quotient
 * has no value are NaN, and the later passes keep them out of the peak and the runs.
 */
#include "analysis/MathTrace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "protocol/NumberText.h"
#include "text/Translate.h"

namespace Varnel {

namespace {

// Rounds to the nearest whole number, halves away from zero, inline: a
// library call per point is most of a 32768-point frame's cost.
inline int RoundToInt(float x) {
    // The cast cuts towards zero, so 2.4 becomes 2.9 and then 2, and -2.5 becomes -3.0 and then
    // -3. A NaN or a value beyond int's range must not get here, because the cast is undefined for
    // it; callers clamp or scale first and replace gaps.
    return static_cast<int>(x + (x >= 0.0f ? 0.5f : -0.5f));
}

// Marks a point without a value. NaN is unequal to itself, which is how the loops below recognise
// it.
constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

// The fewest digits (six at least) that read back as the same number, so an
// expression names exactly the settings it came from.
std::string Number(double v) {
    char text[40];
    // 0.1 is done at six digits, while a third needs 16. Seventeen are enough for any finite
    // double, so the return after the loop is left for values such as NaN that never compare
    // equal.
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        const std::string point = PointDecimal(text);
        const auto back = ReadLeadingDouble(point);
        if (back && back->value == v) return point;
    }
    return PointDecimal(text);
}

// A whole text as a finite number ("0.5", "-2", "1e-3"), full stop whatever
// the locale.
bool ParseDouble(std::string_view text, double& out) {
    if (text.empty() || text.front() == ' ') return false;
    const auto n = ReadLeadingDouble(text);
    // The number must use up the whole text, so "2x" is refused, as are infinities and NaN.
    if (!n || n->end != text.size() || !std::isfinite(n->value)) return false;
    out = n->value;
    return true;
}

void AppendG(std::string& out, std::optional<double> value) {
    // The comma goes out before the value is looked at: a missing value leaves an empty field and
    // the later columns keep their places.
    out += ',';
    if (!value || !std::isfinite(*value)) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", *value);
    out += PointDecimal(text);
}

struct Named {
    MathOperation op;
    const char* expression;  // without parameters
};
// Read in both directions: ParseMathExpression compares these with its lower-cased, blank-free
// input, and MathExpression prints them with the channel letters raised. Entries must therefore
// stay in lower case and without blanks.
constexpr Named kFixedExpressions[] = {
    {MathOperation::Sum, "a+b"},
    {MathOperation::Difference, "a-b"},
    {MathOperation::ReverseDifference, "b-a"},
    {MathOperation::Product, "a*b"},
    {MathOperation::Quotient, "a/b"},
    {MathOperation::NegateA, "-a"},
    {MathOperation::NegateB, "-b"},
    {MathOperation::AbsoluteA, "abs(a)"},
    {MathOperation::Derivative, "ddt(a)"},
    {MathOperation::Integral, "int(a)"},
};

}  // namespace

// Numbers are compared exactly, so settings that hold a NaN differ even from themselves.
bool MathSettings::operator==(const MathSettings& o) const {
    return on == o.on && operation == o.operation && k == o.k && c == o.c &&
           includeDc == o.includeDc && smoothSamples == o.smoothSamples &&
           customUnit == o.customUnit && unitFactor == o.unitFactor && scaleIndex == o.scaleIndex;
}

// The escapes are UTF-8 for a superscript two and a middle dot; MathUnitAscii spells the same
// units without them. Operations that keep the channels' own unit fall to the default.
const char* NaturalMathUnit(MathOperation op) {
    switch (op) {
        case MathOperation::Product:
            return "V\xC2\xB2";
        case MathOperation::Quotient:
            return "V/V";
        case MathOperation::Derivative:
            return "V/s";
        case MathOperation::Integral:
            return "V\xC2\xB7s";
        default:
            return "V";
    }
}

std::string MathUnit(const MathSettings& s) {
    return s.customUnit.empty() ? NaturalMathUnit(s.operation) : s.customUnit;
}

std::string MathUnitAscii(const MathSettings& s) {
    if (!s.customUnit.empty()) return s.customUnit;
    switch (s.operation) {
        case MathOperation::Product:
            return "V2";
        case MathOperation::Quotient:
            return "V_per_V";
        case MathOperation::Derivative:
            return "V_per_s";
        case MathOperation::Integral:
            return "V_s";
        default:
            return "V";
    }
}

// Chooses the path in FormatMathValue: true sends the value through FormatMeasurement, false
// prints four digits followed by the unit as it stands.
bool MathUnitPrefixed(const MathSettings& s) {
    if (!s.customUnit.empty()) return false;
    return s.operation != MathOperation::Product && s.operation != MathOperation::Quotient;
}

std::string MathExpression(const MathSettings& s) {
    switch (s.operation) {
        case MathOperation::Linear:
            // The sign of c becomes the operator and its size follows, so k = 2 and c = -0.5 give
            // "2*A-0.5", which ParseMathExpression reads back to the same settings.
            return Number(s.k) + "*A" + (s.c < 0 ? "-" : "+") + Number(std::fabs(s.c));
        case MathOperation::Integral:
            return s.includeDc ? "intdc(A)" : "int(A)";
        case MathOperation::Smooth:
            return "smooth(A," + std::to_string(s.smoothSamples) + ")";
        default:
            for (const Named& n : kFixedExpressions) {
                if (n.op == s.operation) {
                    // The channels' letters in capitals, the function names not.
                    std::string e = n.expression;
                    for (std::size_t i = 0; i < e.size(); ++i) {
                        const bool letter = std::isalpha(static_cast<unsigned char>(e[i]));
                        // A letter counts as a channel only when neither neighbour is a letter: in
                        // "abs(a)" the last a stands between brackets and is raised, while the a
                        // of "abs" has a b beside it and stays.
                        const bool alone =
                            (i == 0 || !std::isalpha(static_cast<unsigned char>(e[i - 1]))) &&
                            (i + 1 == e.size() ||
                             !std::isalpha(static_cast<unsigned char>(e[i + 1])));
                        if (letter && alone) e[i] = static_cast<char>(std::toupper(e[i]));
                    }
                    return e;
                }
            }
    }
    return "A";
}

std::string MathColumnName(const MathSettings& s) {
    std::string name = MathExpression(s) + "_" + MathUnitAscii(s);
    // The comma in "smooth(A,5)" would split the column in a CSV header, so the name becomes
    // "smooth(A:5)_V".
    for (char& c : name) {
        if (c == ',') c = ':';
    }
    return name;
}

std::string MathLabel(const MathSettings& s) {
    switch (s.operation) {
        case MathOperation::Sum:
            return "A+B";
        case MathOperation::Difference:
            // The literal is split because a hex escape swallows every hex digit after it: written
            // in one piece, the B would be read as part of \x92. The same holds wherever A or B
            // follows an escape directly.
            return "A\xE2\x88\x92"
                   "B";
        case MathOperation::ReverseDifference:
            return "B\xE2\x88\x92"
                   "A";
        case MathOperation::Product:
            return "A\xC3\x97"
                   "B";
        case MathOperation::Quotient:
            return "A\xC3\xB7"
                   "B";
        case MathOperation::NegateA:
            return "\xE2\x88\x92"
                   "A";
        case MathOperation::NegateB:
            return "\xE2\x88\x92"
                   "B";
        case MathOperation::AbsoluteA:
            return "|A|";
        case MathOperation::Linear:
            return Number(s.k) +
                   "\xC2\xB7"
                   "A" +
                   (s.c < 0 ? "\xE2\x88\x92" : "+") + Number(std::fabs(s.c)) + "V";
        case MathOperation::Derivative:
            return "d/dt A";
        case MathOperation::Integral:
            return s.includeDc ? "\xE2\x88\xAB"
                                 "A (DC)"
                               : "\xE2\x88\xAB"
                                 "A";
        case MathOperation::Smooth:
            return "A avg " + std::to_string(s.smoothSamples);
    }
    return "A";
}

// Names the operation alone, so k, c and the smoothing length stay general here, where MathLabel
// puts in their actual numbers.
const char* MathOperationTitle(MathOperation op) {
    switch (op) {
        case MathOperation::Sum:
            return "A + B";
        case MathOperation::Difference:
            return "A \xE2\x88\x92 B";
        case MathOperation::ReverseDifference:
            return "B \xE2\x88\x92 A";
        case MathOperation::Product:
            return "A \xC3\x97 B";
        case MathOperation::Quotient:
            return "A \xC3\xB7 B";
        case MathOperation::NegateA:
            return "\xE2\x88\x92"
                   "A";
        case MathOperation::NegateB:
            return "\xE2\x88\x92"
                   "B";
        case MathOperation::AbsoluteA:
            return "|A|";
        case MathOperation::Linear:
            return "k\xC2\xB7"
                   "A + c";
        case MathOperation::Derivative:
            return "d/dt A";
        case MathOperation::Integral:
            return "\xE2\x88\xAB"
                   "A";
        case MathOperation::Smooth:
            return "A smoothed";
    }
    return "";
}

// Tries the fixed expressions first, then smooth, then the linear form. The fixed and smooth forms
// leave `error` as the caller passed it when they succeed, so success has to be judged by the
// returned optional and not by an empty `error`.
std::optional<MathSettings> ParseMathExpression(std::string_view text, std::string& error) {
    std::string e;
    for (const char c : text) {
        if (c == ' ' || c == '\t') continue;
        e += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    MathSettings s;
    s.on = true;
    for (const Named& n : kFixedExpressions) {
        if (e == n.expression) {
            s.operation = n.op;
            return s;
        }
    }
    // The spelling that MathLabel shows is accepted as well.
    if (e == "|a|") {
        s.operation = MathOperation::AbsoluteA;
        return s;
    }
    if (e == "intdc(a)") {
        s.operation = MathOperation::Integral;
        s.includeDc = true;
        return s;
    }
    if (e.rfind("smooth(a,", 0) == 0 && e.size() > 10 && e.back() == ')') {
        // "smooth(a," takes nine characters and the closing bracket one more: "smooth(a,25)" has
        // 12, so two characters from position 9 give "25". The size test above makes sure at least
        // one is there.
        const std::string n = e.substr(9, e.size() - 10);
        double v = 0;
        // The range is checked while v is still a double, so the cast to int below cannot
        // overflow.
        if (!ParseDouble(n, v) || v != std::floor(v) || v < kMinSmoothSamples ||
            v > kMaxSmoothSamples) {
            error = "smooth(A,N) takes a whole N from " + std::to_string(kMinSmoothSamples) +
                    " to " + std::to_string(kMaxSmoothSamples) + ".";
            return std::nullopt;
        }
        s.operation = MathOperation::Smooth;
        s.smoothSamples = static_cast<int>(v);
        return s;
    }
    // k*A, k*A+c, k*A-c
    const std::size_t star = e.find("*a");
    // For "2*a-0.5" the star is at 1, k is read from "2" and the rest is "-0.5". "a*b" never gets
    // this far, since the table has matched it.
    if (star != std::string::npos && star > 0) {
        double k = 0;
        double c = 0;
        const std::string rest = e.substr(star + 2);
        const bool okK = ParseDouble(e.substr(0, star), k);
        // The operator is cut off before c is read and applied afterwards, so c may carry a sign
        // of its own: "2*a--3" gives c = 3. With nothing after the a, c stays 0.
        const bool okC =
            rest.empty() || ((rest[0] == '+' || rest[0] == '-') && ParseDouble(rest.substr(1), c));
        // Numbers that do not parse fall through to the general message below; numbers that parse
        // but are out of range get the specific one from CheckMathSettings.
        if (okK && okC) {
            s.operation = MathOperation::Linear;
            s.k = k;
            s.c = !rest.empty() && rest[0] == '-' ? -c : c;
            error = CheckMathSettings(s);
            if (!error.empty()) return std::nullopt;
            return s;
        }
    }
    error = "\"" + std::string(text) +
            "\" is not a math expression: use A+B, A-B, B-A, A*B, A/B, -A, -B, abs(A), "
            "k*A+c, ddt(A), int(A), intdc(A) or smooth(A,N).";
    return std::nullopt;
}

std::string CheckMathUnit(const std::string& unit, double factor) {
    if (unit.empty()) return "The unit is empty: type one, such as mA.";
    if (unit.size() > 12) return "The unit \"" + unit + "\" is longer than 12 characters.";
    for (const char c : unit) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
        // fail the test against 0x20. As it is they pass, so a UTF-8 unit such as an ohm sign is
        // allowed.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == ',' || c == '"' || c == '#' || c == ' ')
            return "The unit \"" + unit + "\" holds a blank, a comma, a quote or a #.";
    }
    // Only the size is limited, so a negative factor is fine and turns the trace over; zero falls
    // below the lower limit.
    if (!std::isfinite(factor) || std::fabs(factor) < 1e-12 || std::fabs(factor) > 1e12)
        return "The unit's factor must be a number from 1e-12 to 1e12 in size.";
    return {};
}

// Checks only what the chosen operation uses: k and c matter for Linear alone, and N for Smooth
// alone. An empty string means the settings can be used.
std::string CheckMathSettings(const MathSettings& s) {
    if (s.operation == MathOperation::Linear) {
        if (!std::isfinite(s.k) || std::fabs(s.k) > 1e9 || s.k == 0.0)
            return "k must be a number other than 0, at most 1e9 in size.";
        if (!std::isfinite(s.c) || std::fabs(s.c) > 1e6)
            return "c must be a number of volts at most 1e6 in size.";
    }
    if (s.operation == MathOperation::Smooth &&
        (s.smoothSamples < kMinSmoothSamples || s.smoothSamples > kMaxSmoothSamples))
        return "N must be a whole number from " + std::to_string(kMinSmoothSamples) + " to " +
               std::to_string(kMaxSmoothSamples) + ".";
    if (!s.customUnit.empty()) return CheckMathUnit(s.customUnit, s.unitFactor);
    return {};
}

// Channel 0 is A and 1 is B. ComputeMath takes its point count and decides which inputs to read
// from this, so a new operation that reads B needs a case here; the default claims only A.
bool MathUsesChannel(MathOperation op, int channel) {
    switch (op) {
        case MathOperation::Sum:
        case MathOperation::Difference:
        case MathOperation::ReverseDifference:
        case MathOperation::Product:
        case MathOperation::Quotient:
            return true;
        case MathOperation::NegateB:
            return channel == 1;
        default:
            return channel == 0;
    }
}

double MathScaleStep(int index) {
    index = std::clamp(index, 0, kMathScaleSteps - 1);
    static const double kMantissa[3] = {1.0, 2.0, 5.0};
    // Steps run 1, 2, 5 per decade from 1e-9: index 26 gives 5 * 10^-1 = 0.5, 27 gives 1 and 28
    // gives 2.
    return kMantissa[index % 3] * std::pow(10.0, index / 3 - 9);
}

int FitMathScale(double largest) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(largest > 0.0) || !std::isfinite(largest)) return 27;  // 1 per division
    // Picks the smallest step that holds the peak within four divisions: for 3, a step of 0.5
    // reaches only 2, so the step of 1 is taken. A peak beyond the largest step gets that step,
    // and its display counts are clamped in ComputeMath.
    for (int i = 0; i < kMathScaleSteps; ++i) {
        // A hair of slack, so a value of exactly four steps keeps that step.
        if (largest <= 4.0 * MathScaleStep(i) * (1.0 + 1e-9)) return i;
    }
    return kMathScaleSteps - 1;
}

void ComputeMath(const MathSettings& s, const std::int16_t* a, std::size_t countA, double voltsA,
                 const std::int16_t* b, std::size_t countB, double voltsB, double sampleSeconds,
                 MathTrace& out) {
    // Valid becomes true only on the last line, so every early return leaves an invalid trace.
    // Derivative and Integral can return after `values` has been resized, so a reader must test
    // `valid` before it touches the vectors. Clearing keeps their memory for the next frame.
    out.valid = false;
    out.values.clear();
    out.displayCounts.clear();
    out.gaps = 0;
    out.largest = 0.0;
    out.sourceClipped = false;
    const bool useA = MathUsesChannel(s.operation, 0);
    const bool useB = MathUsesChannel(s.operation, 1);
    // Starts at the largest size so that only channels in use limit it: a short or absent B does
    // not shorten a trace of A alone, and its pointer is not read.
    std::size_t n = std::numeric_limits<std::size_t>::max();
    if (useA) n = std::min(n, countA);
    if (useB) n = std::min(n, countB);
    if (n == 0) return;
    out.values.resize(n);
    float* v = out.values.data();
    // The unit factor is folded into both channels' volts per count, which suits operations that
    // are linear in the channels. Product, Quotient and Linear apply it separately.
    const double f = s.customUnit.empty() ? 1.0 : s.unitFactor;
    const double va = voltsA * f;
    const double vb = voltsB * f;
    switch (s.operation) {
        case MathOperation::Sum:
            for (std::size_t i = 0; i < n; ++i) v[i] = float(a[i] * va + b[i] * vb);
            break;
        case MathOperation::Difference:
            for (std::size_t i = 0; i < n; ++i) v[i] = float(a[i] * va - b[i] * vb);
            break;
        case MathOperation::ReverseDifference:
            for (std::size_t i = 0; i < n; ++i) v[i] = float(b[i] * vb - a[i] * va);
            break;
        case MathOperation::Product: {
            // The factor goes in once here; va * vb would square it.
            const double ab = voltsA * voltsB * f;
            for (std::size_t i = 0; i < n; ++i) v[i] = float(double(a[i]) * b[i] * ab);
            break;
        }
        case MathOperation::Quotient: {
            // The factor multiplies the ratio, because in va / vb it would cancel out. Without a
            // positive voltsB each point becomes a gap, and the ratio of 0 merely avoids the
            // division.
            const double ratio = voltsB > 0.0 ? voltsA / voltsB * f : 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                // A divisor this close to zero gives a gap instead of a quotient ruled by noise.
                v[i] = std::abs(b[i]) <= kQuotientGuardCounts || voltsB <= 0.0
                           ? kGap
                           : float(double(a[i]) / b[i] * ratio);
            }
            break;
        }
        case MathOperation::NegateA:
            // The count is widened to int before the sign changes, so -32768 becomes 32768 without
            // overflow.
            for (std::size_t i = 0; i < n; ++i) v[i] = float(-a[i] * va);
            break;
        case MathOperation::NegateB:
            for (std::size_t i = 0; i < n; ++i) v[i] = float(-b[i] * vb);
            break;
        case MathOperation::AbsoluteA:
            for (std::size_t i = 0; i < n; ++i) v[i] = float(std::abs(a[i]) * va);
            break;
        case MathOperation::Linear:
            // c is in volts, so the factor applies to it too: with k = 2, c = 0.5, an input of 1 V
            // and a factor of 10, the result is 25.
            for (std::size_t i = 0; i < n; ++i) v[i] = float((s.k * a[i] * voltsA + s.c) * f);
            break;
        case MathOperation::Derivative: {
            // A single point would make hi equal lo and the span zero. The negated compare also
            // turns away a NaN interval.
            if (!(sampleSeconds > 0.0) || n < 2) return;
            const std::size_t h = kDerivativeHalfSpan;
            for (std::size_t i = 0; i < n; ++i) {
                // Near the ends the span shrinks to what the frame holds.
                const std::size_t lo = i >= h ? i - h : 0;
                const std::size_t hi = std::min(n - 1, i + h);
                // Dividing by the span actually used keeps the slope right at the ends, where it
                // becomes one-sided.
                v[i] = float((a[hi] - a[lo]) * va / (double(hi - lo) * sampleSeconds));
            }
            break;
        }
        case MathOperation::Integral: {
            if (!(sampleSeconds > 0.0)) return;
            // The mean over whole periods where there are some: a frame that
            // ends mid-period would otherwise leave a ramp.
            double mean = 0.0;
            // Measured with 1.0 volt per count, so the mean is in counts and can be taken from the
            // raw samples below.
            if (!s.includeDc) mean = MeasureChannel(a, n, sampleSeconds, 1.0).meanCounts;
            double sum = 0.0;
            v[0] = 0.0f;
            for (std::size_t i = 1; i < n; ++i) {
                // Counts 2 and 4 add 3 when the mean is 0, and nothing when it is 3. The sum stays
                // in counts; volts and seconds enter on the next line.
                sum += 0.5 * ((a[i - 1] - mean) + (a[i] - mean));  // trapezoids
                v[i] = float(sum * va * sampleSeconds);
            }
            break;
        }
        case MathOperation::Smooth: {
            // Centred window of N samples, shrinking at the ends; a running sum.
            const std::size_t w = static_cast<std::size_t>(
                std::clamp(s.smoothSamples, kMinSmoothSamples, kMaxSmoothSamples));
            // N = 5 takes two samples on each side; an even N = 4 takes two before and one after.
            const std::size_t before = w / 2;
            const std::size_t after = w - 1 - before;
            std::int64_t sum = 0;
            std::size_t lo = 0;
            std::size_t hi = 0;  // the window is [lo, hi)
            for (std::size_t i = 0; i < n; ++i) {
                // Each sample enters the sum once and leaves it at most once, so the cost does not
                // grow with N, and integer arithmetic keeps the sum free of drift. The window
                // always holds sample i, so the divisor is at least 1: for N = 5 at i = 0 it is
                // [0, 3) and the divisor is 3.
                const std::size_t wantHi = std::min(n, i + after + 1);
                const std::size_t wantLo = i >= before ? i - before : 0;
                while (hi < wantHi) sum += a[hi++];
                while (lo < wantLo) sum -= a[lo++];
                v[i] = float(double(sum) / double(hi - lo) * va);
            }
            break;
        }
    }
    // Only A / B leaves gaps; the other operations' loops stay free of the
    // test, so they vectorise.
    const bool mayGap = s.operation == MathOperation::Quotient;
    float largest = 0.0f;
    std::size_t gaps = 0;
    if (mayGap) {
        for (std::size_t i = 0; i < n; ++i) {
            // NaN fails both compares: a gap is counted and never the largest.
            const float m = std::fabs(v[i]);
            gaps += !(m == m);
            largest = m > largest ? m : largest;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(v[i]));
    }
    out.gaps = gaps;
    out.largest = largest;
    // A negative index asks for automatic scaling, which is fitted afresh to each frame's peak.
    out.scaleIndex = s.scaleIndex >= 0 ? std::clamp(s.scaleIndex, 0, kMathScaleSteps - 1)
                                       : FitMathScale(out.largest);
    // A value of one scale step lands kCountsPerDivision counts from zero.
    const float countsPerUnit = float(kCountsPerDivision / out.ScalePerDivision());
    out.displayCounts.resize(n);
    std::int16_t* counts = out.displayCounts.data();
    if (gaps == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            // The clamp comes before the rounding and the cast, so a value off the scale sticks at
            // the edge instead of wrapping to the other side.
            counts[i] = static_cast<std::int16_t>(
                RoundToInt(std::clamp(v[i] * countsPerUnit, -32768.0f, 32767.0f)));
        }
    } else {
        // A gap repeats the last drawn value, and gaps before the first value sit at 0. The drawn
        // counts alone therefore do not show where gaps are; MathRuns finds them from the float
        // values.
        float last = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            if (v[i] == v[i]) last = std::clamp(v[i] * countsPerUnit, -32768.0f, 32767.0f);
            counts[i] = static_cast<std::int16_t>(RoundToInt(last));
        }
    }
    // Each channel's extremes once: for the clipped mark and the noise bound.
    struct Extremes {
        int lo = 0, hi = 0;
    };
    auto extremes = [n](const std::int16_t* x) {
        // Reading x[0] is allowed because n == 0 returned at the top.
        int lo = x[0], hi = x[0];
        for (std::size_t i = 1; i < n; ++i) {
            lo = std::min(lo, int(x[i]));
            hi = std::max(hi, int(x[i]));
        }
        return Extremes{lo, hi};
    };
    const Extremes ea = useA ? extremes(a) : Extremes{};
    const Extremes eb = useB ? extremes(b) : Extremes{};
    auto clipped = [](const Extremes& e) {
        return e.hi >= kClipHighCounts || e.lo <= kClipLowCounts;
    };
    auto peak = [](const Extremes& e) { return std::max(std::abs(e.lo), std::abs(e.hi)); };
    out.sourceClipped = (useA && clipped(ea)) || (useB && clipped(eb));
    // The noise each operation passes on, in M's unit, from kMathNoiseCounts
    // on each channel it reads.
    const double na = kMathNoiseCounts * std::fabs(va);
    const double nb = kMathNoiseCounts * std::fabs(vb);
    switch (s.operation) {
        case MathOperation::Sum:
        case MathOperation::Difference:
        case MathOperation::ReverseDifference:
            // The worst case, in which both channels err in the same direction, so the bounds add
            // up plainly.
            out.noise = na + nb;
            break;
        case MathOperation::Product:
            // Each channel's noise is multiplied by the other's peak. na and nb already carry the
            // unit factor, so the peaks use plain voltsA and voltsB to keep it from counting
            // twice.
            out.noise = na * peak(eb) * std::fabs(voltsB) + nb * peak(ea) * std::fabs(voltsA);
            break;
        case MathOperation::NegateB:
            out.noise = nb;
            break;
        case MathOperation::Linear:
            out.noise = na * std::fabs(s.k);
            break;
        case MathOperation::Derivative:
            // The slope comes from two samples, each off by up to na in opposite directions, over
            // the full span of twice the half span.
            out.noise = 2.0 * na / (2.0 * kDerivativeHalfSpan * sampleSeconds);
            break;
        case MathOperation::Quotient:
        case MathOperation::Integral:
            out.noise = 0.0;  // no simple bound: the band's tenth of the swing holds
            break;
        default:
            // Negating, taking the size and averaging cannot make an error larger than the
            // input's, so one channel's noise is a bound for them.
            out.noise = na;
            break;
    }
    out.valid = true;
}

// Runs are half-open pairs of first index and end: NaN, 1, 2, NaN, 3 gives {1, 3} and {4, 5}.
void MathRuns(const MathTrace& m, std::vector<MathRun>& out) {
    out.clear();
    if (!m.valid) return;
    const std::size_t n = m.values.size();
    if (m.gaps == 0) {
        if (n > 0) out.push_back({0, n});
        return;
    }
    std::size_t i = 0;
    while (i < n) {
        while (i < n && std::isnan(m.values[i])) ++i;
        const std::size_t first = i;
        while (i < n && !std::isnan(m.values[i])) ++i;
        // False when the trace ends in a gap, which would otherwise add an empty run.
        if (i > first) out.push_back({first, i});
    }
}

ChannelMeasurements MeasureMath(const MathTrace& m, double sampleSeconds) {
    ChannelMeasurements result;
    // Leaves an empty trace and one made of gaps alone unmeasured. The search for the first value
    // further down relies on this to stop inside the array.
    if (!m.valid || m.gaps == m.values.size()) return result;
    // M's values as whole steps of a resolution fine enough that rounding is
    // far below any figure's four digits, and measured as a channel's counts.
    constexpr double kSteps = 30000.0;
    // The peak becomes 30000 steps, within the 16-bit range: with a largest value of 3 the unit is
    // 0.0001 and 1.5 becomes 15000. A flat zero trace takes a unit of 1 to avoid dividing by zero.
    const double unit = m.largest > 0.0 ? m.largest / kSteps : 1.0;
    const float perUnit = float(1.0 / unit);
    // Reused from frame to frame: the plot measures M on every one.
    thread_local std::vector<std::int16_t> steps;
    steps.resize(m.values.size());
    const float* v = m.values.data();
    std::size_t first = 0;
    if (m.gaps > 0) {
        while (first < m.values.size() && !(v[first] == v[first])) ++first;
    }
    if (m.gaps == 0) {
        for (std::size_t i = 0; i < m.values.size(); ++i) {
            steps[i] = static_cast<std::int16_t>(RoundToInt(v[i] * perUnit));
        }
    } else {
        // A gap before the first value takes that value, later ones the last before them.
        float last = v[first];
        for (std::size_t i = 0; i < m.values.size(); ++i) {
            if (v[i] == v[i]) last = v[i];
            steps[i] = static_cast<std::int16_t>(RoundToInt(last * perUnit));
        }
    }
    // `unit` plays the part of volts per count, which brings the results back into M's unit. The
    // noise is divided by it because it has to be in steps, like the samples.
    result = MeasureChannel(steps.data(), steps.size(), sampleSeconds, unit, m.noise / unit);
    // Taken from the input channels, since the steps peak near 30000 for any nonzero trace and
    // tell nothing about clipping there.
    result.clipped = m.sourceClipped;
    return result;
}

std::string FormatMathValue(std::optional<double> value, const MathSettings& s) {
    const std::string unit = MathUnit(s);
    if (MathUnitPrefixed(s)) return FormatMeasurement(value, unit.c_str());
    if (!value || !std::isfinite(*value)) return kNotMeasured;
    char text[48];
    // For example 12.3456 with the custom unit mA gives "12.35mA".
    std::snprintf(text, sizeof text, "%.4g", *value);
    return PointDecimal(text) + unit;
}

std::vector<std::string> MathMeasurementLines(const ChannelMeasurements& m, const MathSettings& s) {
    return MeasurementLinesTitled(
        m, "M " + MathLabel(s), [&](double v) { return FormatMathValue(v, s); }, Tr("Pk-pk"));
}

std::string MathCsvHeaderColumns(const MathSettings& s) {
    const std::string unit = MathUnitAscii(s);
    const std::string u = "_" + unit;
    std::string out;
    // Must list the same eleven columns in the same order as AppendMathCsvFields writes them. Each
    // begins with a comma, so the text is meant to follow columns already on the line.
    for (const std::string& column :
         {"max" + u, "min" + u, "pp" + u, "mean" + u, "rms" + u, std::string("freq_Hz"),
          std::string("period_s"), std::string("duty_pct"), std::string("rise_s"),
          std::string("fall_s"), std::string("clipped")}) {
        out += ",m_" + column;
    }
    return out;
}

void AppendMathCsvFields(std::string& out, const ChannelMeasurements& m) {
    const bool have = m.haveSamples;
    // Without samples the five levels become empty fields instead of zeros that would look
    // measured.
    auto v = [&](double x) { return have ? std::optional<double>(x) : std::nullopt; };
    // Seven digits whatever M's size: V·s of a fast signal are tiny.
    AppendG(out, v(m.MaxVolts()));
    AppendG(out, v(m.MinVolts()));
    AppendG(out, v(m.PeakToPeakVolts()));
    AppendG(out, v(m.MeanVolts()));
    AppendG(out, v(m.RmsVolts()));
    AppendG(out, m.frequencyHz);
    AppendG(out, m.periodSeconds);
    AppendG(out, m.dutyPercent);
    AppendG(out, m.riseSeconds);
    AppendG(out, m.fallSeconds);
    // Left empty without samples, since a 0 would say that the input was seen and not clipped.
    out += have ? (m.clipped ? ",1" : ",0") : ",";
}

}  // namespace Varnel
