/*
 * Checks the trace computed from channels A and B, and what is derived from it, against formulas
 * worked out independently in volts. Most tests synthesise sample counts, choose an operation and
 * run ComputeMath at fixed scales; they then read the trace's values, gaps and drawn counts, or
 * hand the trace on to MeasureMath for its figures. Others need no samples and cover the texts
 * around a trace: units, expressions and their parsing, and the reasons given for refused
 * settings. The last test takes its frames from the simulated board, whose header supplies the
 * scales and the sample interval. The tests share constants and helpers but no state, so their
 * order does not matter.
 */
#include "analysis/MathTrace.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/FrameBytes.h"

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;
// 10 us a sample, so a period of 100 samples is 1 ms, a 1 kHz signal.
constexpr double kDt = 10e-6;
// A and B have different scales on purpose: 1000 counts are 1.953 V on A but 0.976 V on B, so a
// mix-up of the two scales shows in the results.
constexpr double kVoltsA = 1953e-6;
constexpr double kVoltsB = 976e-6;

// Amplitude and offset are in counts, the period in samples and the phase in radians. Rounding
// puts each sample up to half a count off the true sine, which the tolerances of the tests have to
// allow for. Offset plus amplitude must fit an int16_t.
std::vector<std::int16_t> Sine(std::size_t n, double period, double amplitude, double offset = 0,
                               double phase = 0) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<std::int16_t>(
            std::lround(offset + amplitude * std::sin(2 * kPi * i / period + phase)));
    }
    return s;
}

// Fields not set here keep their defaults, so a test states only what it changes.
MathSettings Op(MathOperation op) {
    MathSettings s;
    s.on = true;
    s.operation = op;
    return s;
}

// The trace starts out fresh on each call, so nothing carries over from an earlier operation. An
// empty vector stands for a channel that is absent: it is handed on with a size of 0.
MathTrace Compute(const MathSettings& s, const std::vector<std::int16_t>& a,
                  const std::vector<std::int16_t>& b, double dt = kDt) {
    MathTrace m;
    ComputeMath(s, a.data(), a.size(), kVoltsA, b.data(), b.size(), kVoltsB, dt, m);
    return m;
}

TEST(MathTrace, EachPointwiseOperationFollowsItsFormula) {
    // A runs from -850 to 950 counts and B from -1000 to 400, so both change sign, and the
    // unrelated periods 97 and 61 bring many different pairs together. A wrong sign or swapped
    // operands cannot hide behind symmetry.
    const std::vector<std::int16_t> a = Sine(1000, 97.0, 900.0, 50.0);
    const std::vector<std::int16_t> b = Sine(1000, 61.0, 700.0, -300.0, 1.0);
    MathSettings linear = Op(MathOperation::Linear);
    linear.k = -2.5;
    linear.c = 0.75;
    MathSettings milliamps = Op(MathOperation::Difference);  // the current through 100 ohm
    milliamps.customUnit = "mA";
    // 1 V across 100 ohm is 10 mA, hence 10 units per volt.
    milliamps.unitFactor = 10.0;
    struct Case {
        MathSettings settings;
        std::function<double(double, double)> formula;  // of A and B in volts
    };
    const Case cases[] = {
        {Op(MathOperation::Sum), [](double x, double y) { return x + y; }},
        {Op(MathOperation::Difference), [](double x, double y) { return x - y; }},
        {Op(MathOperation::ReverseDifference), [](double x, double y) { return y - x; }},
        {Op(MathOperation::Product), [](double x, double y) { return x * y; }},
        {Op(MathOperation::NegateA), [](double x, double) { return -x; }},
        {Op(MathOperation::NegateB), [](double, double y) { return -y; }},
        {Op(MathOperation::AbsoluteA), [](double x, double) { return std::fabs(x); }},
        {linear, [](double x, double) { return -2.5 * x + 0.75; }},
        {milliamps, [](double x, double y) { return 10.0 * (x - y); }},
    };
    for (const Case& c : cases) {
        // Names the failing case by its expression, as the array index would say little.
        SCOPED_TRACE(MathExpression(c.settings));
        const MathTrace m = Compute(c.settings, a, b);
        ASSERT_TRUE(m.valid);
        ASSERT_EQ(m.values.size(), a.size());
        EXPECT_EQ(m.gaps, 0u);
        double largest = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double want = c.formula(a[i] * kVoltsA, b[i] * kVoltsB);
            // The 1 + keeps the tolerance at 1e-6 or more where the wanted value passes through
            // zero; a purely relative one would shrink to nothing there.
            ASSERT_NEAR(m.values[i], want, 1e-6 * (1.0 + std::fabs(want))) << i;
            largest = std::max(largest, std::fabs(want));
        }
        // largest is a magnitude, so a trace that reaches furthest below zero counts by its
        // absolute value.
        EXPECT_NEAR(m.largest, largest, 1e-6 * largest);
    }
}

TEST(MathTrace, QuotientLeavesGapsWhereBIsNearZero) {
    // B runs through zero: samples within the guard are gaps, never spikes.
    const std::vector<std::int16_t> a(400, 1000);
    // B moves about 31 counts a sample where it crosses zero (2 pi * 1000 / 200), so samples 0,
    // 100, 200 and 300 round to 0 and their neighbours are already near +-31, well beyond a guard
    // of 5 counts.
    const std::vector<std::int16_t> b = Sine(400, 200.0, 1000.0);
    const MathTrace m = Compute(Op(MathOperation::Quotient), a, b);
    ASSERT_TRUE(m.valid);
    std::size_t gaps = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // The guard itself still belongs to the gap: a B of exactly that many counts is not
        // divided by.
        if (std::abs(b[i]) <= kQuotientGuardCounts) {
            EXPECT_TRUE(std::isnan(m.values[i])) << i;
            ++gaps;
        } else {
            ASSERT_FALSE(std::isnan(m.values[i])) << i;
            EXPECT_NEAR(m.values[i], (1000 * kVoltsA) / (b[i] * kVoltsB),
                        1e-5 * std::fabs(m.values[i]));
        }
    }
    EXPECT_GT(gaps, 0u);
    EXPECT_EQ(m.gaps, gaps);
    // The largest value is bounded by the guard: 1000 counts over 5 counts.
    EXPECT_LE(m.largest, 1000 * kVoltsA / (5 * kVoltsB) * (1 + 1e-6));
    // The drawn trace holds the last value over a gap.
    EXPECT_EQ(m.displayCounts[0], 0);  // a gap at the very start is 0
    // The plot draws the runs between the gaps, each on its own.
    std::vector<MathRun> runs;
    // Four lone gaps cut the 400 samples into the runs 1..99, 101..199, 201..299 and 301..399.
    MathRuns(m, runs);
    ASSERT_GE(runs.size(), 2u);
    std::size_t drawn = 0;
    for (const MathRun& r : runs) {
        // A run is half open, from first up to but not including last, and is never empty.
        ASSERT_LT(r.first, r.last);
        for (std::size_t i = r.first; i < r.last; ++i) ASSERT_FALSE(std::isnan(m.values[i]));
        // A run must reach as far as it can: the sample before it and the one after it are gaps or
        // lie outside the trace. Otherwise the plot would show a break where there are values.
        if (r.first > 0) {
            EXPECT_TRUE(std::isnan(m.values[r.first - 1]));
        }
        if (r.last < m.values.size()) {
            EXPECT_TRUE(std::isnan(m.values[r.last]));
        }
        drawn += r.last - r.first;
    }
    // 4 * 99 samples drawn and 4 gaps make up the 400, so no value is lost between the runs.
    EXPECT_EQ(drawn + gaps, b.size());
    // With B at zero throughout there is nothing to divide by, and the measurements have to report
    // that they have no samples instead of figures made from NaN.
    const std::vector<std::int16_t> zero(400, 0);
    const MathTrace none = Compute(Op(MathOperation::Quotient), a, zero);
    EXPECT_EQ(none.gaps, 400u);
    EXPECT_FALSE(MeasureMath(none, kDt).haveSamples);
}

TEST(MathTrace, CalculusOfASineAgreesWithItsFormulas) {
    const double period = 200.0;  // samples
    const double amplitude = 1000.0;
    // 200 samples of 10 us are 2 ms, so w is 2 pi * 500 Hz, about 3142 rad/s.
    const double w = 2 * kPi / (period * kDt);
    // 2000 samples are ten whole periods, so the mean of the record is the 300 count offset but
    // for rounding. The derivative must not see that offset, and the integral without DC has to
    // take it out.
    const std::vector<std::int16_t> a = Sine(2000, period, amplitude, 300.0);
    const double peak = amplitude * kVoltsA;

    // d/dt A = peak w cos(wt); the central difference over +-2 samples reads
    // a sine's slope low by sin(2x)/(2x), x = 2 pi / period: 0.07 % here.
    const MathTrace d = Compute(Op(MathOperation::Derivative), a, {});
    ASSERT_TRUE(d.valid);
    // Starts and stops ten samples from the ends, where a central difference lacks a neighbour on
    // one side.
    for (std::size_t i = 10; i + 10 < a.size(); i += 7) {
        const double want = peak * w * std::cos(w * i * kDt);
        // Most of the 1 % is for rounding to counts: half a count at each end of the 4-sample span
        // is up to 0.25 count a sample, against a steepest slope of 31.4, or 0.8 %.
        ASSERT_NEAR(d.values[i], want, 0.01 * peak * w) << i;
    }

    // Integral without DC: -peak / w cos(wt) around zero; with DC it climbs
    // by the offset every second.
    const MathTrace in = Compute(Op(MathOperation::Integral), a, {});
    ASSERT_TRUE(in.valid);
    const double first = -peak / w;  // the integral's value at t = 0 but for its constant
    for (std::size_t i = 0; i < a.size(); i += 13) {
        // Subtracting first makes the wanted integral start from 0 at sample 0. It then climbs to
        // 2 * peak / w, about 1.24 mV s, at sample 100 and is back at 0 at sample 200.
        const double want = -peak / w * std::cos(w * i * kDt) - first;
        ASSERT_NEAR(in.values[i], want, 0.01 * peak / w) << i;
    }
    MathSettings dc = Op(MathOperation::Integral);
    dc.includeDc = true;
    const MathTrace withDc = Compute(dc, a, {});
    // From the first sample to the last there are 1999 intervals, not 2000: 19.99 ms.
    const double after = 1999 * kDt;
    // The offset alone adds 300 * 1.953 mV * 19.99 ms, about 11.7 mV s, nearly ten times the
    // sine's own swing, so a lost DC part cannot pass within the tolerance.
    EXPECT_NEAR(withDc.values[1999],
                300.0 * kVoltsA * after - peak / w * std::cos(w * after) - first, 0.01 * peak / w);

    // Without a sample interval there is no time to differentiate by.
    EXPECT_FALSE(Compute(Op(MathOperation::Derivative), a, {}, 0.0).valid);
}

TEST(MathTrace, SmoothingIsAMovingAverageOfNSamples) {
    // A 0/1000 alternation averages to 500 over any even window; a step
    // ramps over N samples.
    std::vector<std::int16_t> alternating(100);
    for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 1000 : 0;
    std::vector<std::int16_t> step(100, 0);
    for (std::size_t i = 50; i < step.size(); ++i) step[i] = 800;
    for (const int n : {2, 8, 16}) {
        SCOPED_TRACE(n);
        MathSettings s = Op(MathOperation::Smooth);
        s.smoothSamples = n;
        const MathTrace m = Compute(s, alternating, {});
        // Stays clear of the ends, where a clipped window may hold an odd number of samples and
        // the mean is no longer 500.
        for (std::size_t i = 20; i < 80; ++i) ASSERT_NEAR(m.values[i], 500 * kVoltsA, 1e-6);
        const MathTrace r = Compute(s, step, {});
        // Every output is the plain mean of its window, by brute force.
        for (std::size_t i = 0; i < step.size(); ++i) {
            // The window takes n / 2 samples before i and n - 1 - n / 2 after it: for n = 8 that
            // is i - 4 to i + 3. The cast to long comes first, because i is unsigned and i - n / 2
            // would wrap round near the start.
            const long lo = std::max(0L, long(i) - n / 2);
            const long hi = std::min(99L, long(i) + (n - 1 - n / 2));
            double sum = 0;
            for (long j = lo; j <= hi; ++j) sum += step[j];
            // Divides by the samples really inside the record, not by n. For n = 8, sample 0
            // averages four values (0..3) and sample 99 five (95..99). At the step, sample 47
            // reads 100, sample 50 reads 400 and sample 54 the full 800.
            ASSERT_NEAR(r.values[i], sum / double(hi - lo + 1) * kVoltsA, 1e-6) << i;
        }
    }
}

TEST(MathTrace, UnitsOfEachOperation) {
    struct Case {
        MathOperation op;
        const char* unit;
        const char* ascii;
        bool prefixed;
    };
    const Case cases[] = {
        {MathOperation::Sum, "V", "V", true},
        {MathOperation::Difference, "V", "V", true},
        {MathOperation::Product, "V\xC2\xB2", "V2", false},
        {MathOperation::Quotient, "V/V", "V_per_V", false},
        {MathOperation::Derivative, "V/s", "V_per_s", true},
        {MathOperation::Integral, "V\xC2\xB7s", "V_s", true},
        {MathOperation::Smooth, "V", "V", true},
        {MathOperation::Linear, "V", "V", true},
    };
    for (const Case& c : cases) {
        const MathSettings s = Op(c.op);
        EXPECT_EQ(MathUnit(s), c.unit);
        EXPECT_EQ(MathUnitAscii(s), c.ascii);
        EXPECT_EQ(MathUnitPrefixed(s), c.prefixed);
    }
    MathSettings typed = Op(MathOperation::Difference);
    typed.customUnit = "mA";
    typed.unitFactor = 10.0;
    EXPECT_EQ(MathUnit(typed), "mA");
    EXPECT_EQ(MathUnitAscii(typed), "mA");
    EXPECT_FALSE(MathUnitPrefixed(typed));  // no "mmA"
    // The value is already in the typed unit, so formatting does not apply unitFactor again:
    // 12.345 gives 12.35mA, not 123.5.
    EXPECT_EQ(FormatMathValue(12.345, typed), "12.35mA");
    EXPECT_EQ(FormatMathValue(0.0123, Op(MathOperation::Difference)), "12.30mV");
    EXPECT_EQ(FormatMathValue(std::nullopt, typed), kNotMeasured);
}

TEST(MathTrace, TypedUnitsAndParametersAreCheckedWithAReason) {
    struct Case {
        const char* unit;
        double factor;
        bool ok;
    };
    // Refused units are empty, too long at thirteen letters, or hold a space, comma, quote or #.
    // Refused factors are 0, 1e13 and NaN, while a negative one is fine. The micro sign's literal
    // is split before the A because a hex escape takes in every hex digit that follows, and A is
    // one.
    const Case cases[] = {
        {"mA", 10.0, true},
        {"W", 1.0, true},
        {"", 1.0, false},
        {"a b", 1.0, false},
        {"m,A", 1.0, false},
        {"mA", 0.0, false},
        {"mA", 1e13, false},
        {"mA", NAN, false},
        {"abcdefghijklm", 1.0, false},
        {"\"x", 1.0, false},
        {"#", 1.0, false},
        {"\xC2\xB5"
         "A",
         -1e-3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // An empty answer means accepted; otherwise the text is the reason to show.
        const std::string why = CheckMathUnit(c.unit, c.factor);
        EXPECT_EQ(why.empty(), c.ok) << why;
    }
    // A gain of 0 would leave the constant c alone, a flat line whatever A does.
    MathSettings k0 = Op(MathOperation::Linear);
    k0.k = 0.0;
    EXPECT_FALSE(CheckMathSettings(k0).empty());
    // A window of one sample averages each value with nothing but itself and changes nothing.
    MathSettings n1 = Op(MathOperation::Smooth);
    n1.smoothSamples = 1;
    EXPECT_FALSE(CheckMathSettings(n1).empty());
    EXPECT_TRUE(CheckMathSettings(Op(MathOperation::Product)).empty());
}

TEST(MathTrace, ScaleStepsRunOneTwoFiveAndFitFourDivisions) {
    // Three indices make a decade and index 27 is 1.0. Index 29 is 5, index 30 starts the next
    // decade at 10, index 26 is 0.5, and index 0 lies nine decades down at 1e-9.
    EXPECT_DOUBLE_EQ(MathScaleStep(27), 1.0);
    EXPECT_DOUBLE_EQ(MathScaleStep(28), 2.0);
    EXPECT_DOUBLE_EQ(MathScaleStep(29), 5.0);
    EXPECT_DOUBLE_EQ(MathScaleStep(30), 10.0);
    EXPECT_DOUBLE_EQ(MathScaleStep(26), 0.5);
    EXPECT_NEAR(MathScaleStep(0), 1e-9, 1e-24);
    struct Case {
        double largest;
        double step;
    };
    // The fit picks the smallest step whose four divisions hold the largest value. 0.4 just fits 4
    // * 0.1, while 0.41 needs 0.2; 2500 is too much for 4 * 500 and takes 1000. A largest value of
    // 0 or NaN gives no scale to fit, and the step falls back to 1.0.
    const Case cases[] = {
        {0.0, 1.0},  {0.3, 0.1},  {0.4, 0.1},   {0.41, 0.2},      {4.0, 1.0},
        {4.01, 2.0}, {19.0, 5.0}, {1e-6, 5e-7}, {2500.0, 1000.0}, {NAN, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        EXPECT_NEAR(MathScaleStep(FitMathScale(c.largest)), c.step, c.step * 1e-9);
    }
    // A chosen step holds whatever the values; a fitted one follows them and
    // the drawn counts are the values at 409.6 counts a division.
    const std::vector<std::int16_t> a = Sine(500, 100.0, 1024.0);  // 2.0 V peak
    MathSettings s = Op(MathOperation::NegateA);
    const MathTrace fitted = Compute(s, a, {});
    // 1024 counts are 1.99987 V, just inside 4 * 0.5 V.
    EXPECT_DOUBLE_EQ(fitted.ScalePerDivision(), 0.5);
    for (std::size_t i = 0; i < a.size(); i += 17) {
        // At sample 425, a crest of A, this is -1.99987 / 0.5 * 409.6, which rounds to -1638.
        EXPECT_EQ(fitted.displayCounts[i], std::lround(-a[i] * kVoltsA / 0.5 * 409.6));
    }
    s.scaleIndex = 30;
    EXPECT_DOUBLE_EQ(Compute(s, a, {}).ScalePerDivision(), 10.0);
}

TEST(MathTrace, ExpressionsReadBackAsTheSettingsTheyName) {
    MathSettings linear = Op(MathOperation::Linear);
    linear.k = 0.001;
    linear.c = -0.5;
    MathSettings dc = Op(MathOperation::Integral);
    dc.includeDc = true;
    MathSettings smooth = Op(MathOperation::Smooth);
    smooth.smoothSamples = 32;
    const MathSettings all[] = {Op(MathOperation::Sum),
                                Op(MathOperation::Difference),
                                Op(MathOperation::ReverseDifference),
                                Op(MathOperation::Product),
                                Op(MathOperation::Quotient),
                                Op(MathOperation::NegateA),
                                Op(MathOperation::NegateB),
                                Op(MathOperation::AbsoluteA),
                                linear,
                                Op(MathOperation::Derivative),
                                Op(MathOperation::Integral),
                                dc,
                                smooth};
    for (const MathSettings& s : all) {
        SCOPED_TRACE(MathExpression(s));
        std::string error;
        // The expression is parsed back and compared as settings, so a parameter lost in the text,
        // such as the constant, the window or the DC choice, makes the comparison fail.
        const std::optional<MathSettings> back = ParseMathExpression(MathExpression(s), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, s);
        EXPECT_FALSE(MathLabel(s).empty());
    }
    EXPECT_EQ(MathExpression(linear), "0.001*A-0.5");
    EXPECT_EQ(MathExpression(Op(MathOperation::AbsoluteA)), "abs(A)");
    EXPECT_EQ(MathExpression(Op(MathOperation::Derivative)), "ddt(A)");
    // The window follows a colon here where the typed form has a comma, so the name stays one
    // field in a comma-separated line.
    EXPECT_EQ(MathColumnName(smooth), "smooth(A:32)_V");
    // The minus is U+2212, not a hyphen, and the literal is split because B would be read as one
    // more digit of the hex escape.
    EXPECT_EQ(MathLabel(Op(MathOperation::Difference)),
              "A\xE2\x88\x92"
              "B");
    struct Typed {
        const char* text;
        MathOperation op;
    };
    // Typed text may have spaces and small letters, bars for abs, and a gain without a constant.
    const Typed typed[] = {{" a - b ", MathOperation::Difference},
                           {"|A|", MathOperation::AbsoluteA},
                           {"2*a", MathOperation::Linear},
                           {"B-A", MathOperation::ReverseDifference}};
    for (const Typed& t : typed) {
        std::string error;
        const auto s = ParseMathExpression(t.text, error);
        ASSERT_TRUE(s) << t.text;
        EXPECT_EQ(s->operation, t.op);
    }
    // Among these are an unknown channel, a window of 1 and one that is not whole, a gain of 0, a
    // sum without its second term, an unknown function, and 1e400, which is beyond the range of a
    // double.
    for (const char* bad : {"", "A+C", "A**B", "smooth(A,1)", "smooth(A,2.5)", "0*A", "x*A", "2*A+",
                            "sqrt(A)", "1e400*A"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(ParseMathExpression(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(MathTrace, ReadsOnlyTheChannelsItNeeds) {
    const std::vector<std::int16_t> a = Sine(300, 100.0, 500.0);
    // A channel the operation does not use may be empty; the calculus and smoothing tests rely on
    // this when they pass {} for B.
    EXPECT_TRUE(Compute(Op(MathOperation::NegateA), a, {}).valid);
    EXPECT_FALSE(Compute(Op(MathOperation::NegateB), a, {}).valid);
    EXPECT_FALSE(Compute(Op(MathOperation::Sum), a, {}).valid);
    // Two channels of different lengths: over the shorter.
    EXPECT_EQ(Compute(Op(MathOperation::Sum), a, Sine(200, 100.0, 10.0)).values.size(), 200u);
    // Channel 0 is A and channel 1 is B.
    EXPECT_TRUE(MathUsesChannel(MathOperation::NegateB, 1));
    EXPECT_FALSE(MathUsesChannel(MathOperation::NegateB, 0));
    EXPECT_TRUE(MathUsesChannel(MathOperation::Derivative, 0));
    EXPECT_FALSE(MathUsesChannel(MathOperation::Derivative, 1));
}

TEST(MathTrace, MeasurementsOfMAreInItsUnit) {
    // -A of a 1.0 V sine at 1 kHz: the same figures as A's, in volts.
    const std::vector<std::int16_t> a = Sine(4000, 100.0, 512.0, 0.0);
    const MathTrace m = Compute(Op(MathOperation::NegateA), a, {});
    const ChannelMeasurements mm = MeasureMath(m, kDt);
    const ChannelMeasurements ma = MeasureChannel(a.data(), a.size(), kDt, kVoltsA);
    // Has to stop the test here, as the next line dereferences the optional.
    ASSERT_TRUE(mm.frequencyHz);
    EXPECT_NEAR(*mm.frequencyHz, *ma.frequencyHz, 1e-3 * *ma.frequencyHz);
    EXPECT_NEAR(mm.PeakToPeakVolts(), ma.PeakToPeakVolts(), 1e-4);
    EXPECT_NEAR(mm.RmsVolts(), ma.RmsVolts(), 1e-4);
    // Negation swaps the extremes: the highest point of M is A's lowest with its sign turned.
    EXPECT_NEAR(mm.MaxVolts(), -ma.MinVolts(), 1e-4);
    EXPECT_FALSE(mm.clipped);
    const std::vector<std::string> lines = MathMeasurementLines(mm, Op(MathOperation::NegateA));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "M \xE2\x88\x92"
              "A");
    EXPECT_EQ(lines[1].substr(0, 6), "Pk-pk ");
    EXPECT_NE(lines[1].find("2.000V"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[3].substr(0, 14), "Freq 1.000kHz ");

    // The log's columns, named after M's unit, one field each.
    const std::string header = MathCsvHeaderColumns(Op(MathOperation::Product));
    // The columns begin with a comma because they are appended to a line that already has others.
    EXPECT_EQ(header.substr(0, 20), ",m_max_V2,m_min_V2,m");
    std::string row;
    AppendMathCsvFields(row, mm);
    // As each field brings its own leading comma, equal counts of commas mean equal counts of
    // fields, and the rows stay under their headings.
    EXPECT_EQ(std::count(row.begin(), row.end(), ','),
              std::count(header.begin(), header.end(), ','));
    // A clipped source marks M clipped.
    std::vector<std::int16_t> clipped = a;
    // 2047 is the top of the 12-bit range, and one such sample is enough. MeasureMath is given
    // only the trace and the interval, so the mark has to travel inside the trace.
    clipped[7] = 2047;
    EXPECT_TRUE(MeasureMath(Compute(Op(MathOperation::NegateA), clipped, {}), kDt).clipped);
}

// The simulated board's generators, read as the app reads a frame.
struct SimFrame {
    std::vector<std::int16_t> ch[2];
    FrameHeader header;
};

// Sets both generators, puts both channels on the same range by command and builds one frame. The
// samples are copied out, since the byte buffer ends with this function.
SimFrame FromBoard(Sim::GeneratorSetting a, Sim::GeneratorSetting b, int range) {
    Sim::BoardModel model;
    model.SetGenerator(0, a);
    model.SetGenerator(1, b);
    const std::string r = std::to_string(range);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a SimFrame cannot do.
    EXPECT_TRUE(model.Apply("%X" + r + "\r"));
    EXPECT_TRUE(model.Apply("%Y" + r + "\r"));
    std::vector<std::uint8_t> bytes;
    model.BuildFrame(bytes);
    const Sim::Test::FrameBytes f(bytes);
    SimFrame out;
    out.header = f.header;
    for (int c = 0; c < 2; ++c) out.ch[c].assign(f.ch[c].begin(), f.ch[c].end());
    return out;
}

// Takes the scales and the sample interval from the frame's header, in place of the fixed
// constants the overload above uses.
MathTrace Compute(const MathSettings& s, const SimFrame& f) {
    MathTrace m;
    ComputeMath(s, f.ch[0].data(), f.ch[0].size(), VoltsPerCount(f.header, 0), f.ch[1].data(),
                f.ch[1].size(), VoltsPerCount(f.header, 1), SampleSeconds(f.header), m);
    return m;
}

TEST(MathTrace, OnTheSimulatedBoardsSignals) {
    using Sim::GeneratorSetting;
    using Sim::Waveform;
    // Two equal sines: A - B is flat but for the two channels' noise.
    const SimFrame same = FromBoard(GeneratorSetting{Waveform::Sine, 1000.0, 1.0},
                                    GeneratorSetting{Waveform::Sine, 1000.0, 1.0}, 5);
    const MathTrace flat = Compute(Op(MathOperation::Difference), same);
    ASSERT_TRUE(flat.valid);
    // Noise of opposite sign on the two channels adds up in A - B, hence the factor 2. Channel 0's
    // scale serves for both because they are on the same range.
    const double noiseVolts = 2 * Sim::kNoiseCounts * VoltsPerCount(same.header, 0);
    EXPECT_LE(flat.largest, noiseVolts + 1e-9);
    const ChannelMeasurements d = MeasureMath(flat, SampleSeconds(same.header));
    EXPECT_NEAR(d.MeanVolts(), 0.0, 0.01 * noiseVolts + 1e-3);
    // Noise is no signal: no frequency, period or duty of it.
    EXPECT_FALSE(d.frequencyHz);
    EXPECT_FALSE(d.dutyPercent);

    // A x B of two sines in phase, 1.0 V and 0.5 V peak: its mean is
    // 1.0 * 0.5 / 2 = 0.25 V^2.
    const SimFrame product = FromBoard(GeneratorSetting{Waveform::Sine, 1000.0, 1.0},
                                       GeneratorSetting{Waveform::Sine, 1000.0, 0.5}, 5);
    const ChannelMeasurements p =
        MeasureMath(Compute(Op(MathOperation::Product), product), SampleSeconds(product.header));
    EXPECT_NEAR(p.MeanVolts(), 0.25, 0.0025);
    ASSERT_TRUE(p.frequencyHz);  // the product runs at twice the frequency
    EXPECT_NEAR(*p.frequencyHz, 2000.0, 20.0);
    // A difference and a slope of real signals keep their frequency.
    const SimFrame quadrature = FromBoard(GeneratorSetting{Waveform::Sine, 1000.0, 1.0},
                                          GeneratorSetting{Waveform::Cosine, 1000.0, 0.5}, 5);
    for (const MathOperation op : {MathOperation::Difference, MathOperation::Derivative,
                                   MathOperation::Integral, MathOperation::Smooth}) {
        SCOPED_TRACE(static_cast<int>(op));
        const ChannelMeasurements q =
            MeasureMath(Compute(Op(op), quadrature), SampleSeconds(quadrature.header));
        ASSERT_TRUE(q.frequencyHz);
        EXPECT_NEAR(*q.frequencyHz, 1000.0, 5.0);
    }
}

}  // namespace
}  // namespace Varnel
