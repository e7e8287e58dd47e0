/*
 * Feeds synthetic sine frames to PlotExtras and checks what comes back against values worked out
 * from the same samples: line points, labels, readout text and spectra, with no window or device
 * context. SetView brings the options together with the frame and is called again after a change
 * of options; references are set on their own and need no frame. Lines come out through callbacks,
 * which the helpers gather into vectors for the tests to inspect. The last test leaves drawing
 * aside and takes the options through their text form, intact and with unusable values.
 */
#include "display/PlotExtras.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

constexpr int kW = 800;
constexpr int kH = 400;

// Both channels' samples with the header that describes them. The header's point count has to
// equal the length of the vectors, as MathLines takes its count from the header.
struct Frame {
    std::array<std::vector<std::int16_t>, 2> samples;
    FrameHeader header;
};

// Two sines in phase, 200 samples a period. At the header's 10 us a sample that is 2 ms, or 500
// Hz, so the default 1000 samples hold five whole periods. At 1953 uV a count, A's 1000 counts are
// 1.953 V.
Frame Sines(std::size_t n = 1000, int amplitudeB = 500) {
    Frame f;
    f.header = MakeFrameHeader(static_cast<std::uint32_t>(n), 10);
    f.header.SetUvPerCnt1(1953);
    f.header.SetUvPerCnt2(1953);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * 3.14159265358979 * i / 200.0;
        f.samples[0].push_back(static_cast<std::int16_t>(std::lround(1000 * std::sin(t))));
        f.samples[1].push_back(static_cast<std::int16_t>(std::lround(amplitudeB * std::sin(t))));
    }
    return f;
}

ExtrasView WithMath(MathOperation op) {
    ExtrasView v;
    v.math.on = true;
    v.math.operation = op;
    return v;
}

struct Line {
    Rgb colour;
    std::vector<PlotPoint> points;
};

// Gathers the lines in the order they are handed out. The points are copied, so they stay valid
// whatever becomes of the callback's vector after the call.
std::vector<Line> MathLines(PlotExtras& e, const Frame& f) {
    std::vector<Line> lines;
    e.ForEachMathLine(kW, kH, f.header.Points(), true, [&](Rgb c, const std::vector<PlotPoint>& p) {
        lines.push_back({c, p});
    });
    return lines;
}

std::vector<Line> ReferenceLines(PlotExtras& e) {
    std::vector<Line> lines;
    e.ForEachReferenceLine(kW, kH, [&](Rgb c, const std::vector<PlotPoint>& p) {
        lines.push_back({c, p});
    });
    return lines;
}

bool Same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// M's spectrum readout finds its tone as the channels' does: over the whole
// frame, past an offset's skirt, at the frame's true rate. A + B of a
// 1234.5 Hz tone of 1.17 V on an offset of 2.34 V, at 10 us a sample.
TEST(PlotExtras, MsSpectrumPeakIsTheWholeFramesAtTheTrueRate) {
    constexpr std::size_t n = 16384;
    constexpr double kHz = 1234.5;
    Frame f;
    f.header = MakeFrameHeader(n, 10);
    f.header.SetUvPerCnt1(1953);
    f.header.SetUvPerCnt2(1953);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i * 10e-6;
        f.samples[0].push_back(static_cast<std::int16_t>(
            std::lround(1200 + 600 * std::sin(2 * 3.14159265358979 * kHz * t))));
        f.samples[1].push_back(0);
    }
    ExtrasView v = WithMath(MathOperation::Sum);
    v.mathSpectrum = true;
    // The level expected is the tone's RMS without the offset: 600 counts are 1.172 V at the peak,
    // 0.829 V RMS, about -1.63 dBV.
    const double rmsDbV = 20 * std::log10(600 * 1953e-6 / std::sqrt(2.0));
    struct Case {
        double sampleSeconds;  // as the frame's origin gives it; 0: the header's
        double hz;
    };
    // The second case leaves samples and header alone and gives 1.25 us a sample instead of 10.
    // The same counts then stand for a tone eight times as fast, 9876 Hz, which shows that a given
    // rate wins over the header's.
    for (const Case& c : {Case{0.0, kHz}, Case{10e-6 / 8, kHz * 8}}) {
        SCOPED_TRACE(c.sampleSeconds);
        PlotExtras e;
        e.SetView(v, f.samples, f.header, c.sampleSeconds);
        const std::optional<SpectrumPeak>& peak = e.MathPeak();
        ASSERT_TRUE(peak);
        // Tighter than one bin: 16384 samples at 10 us give bins of 6.1 Hz, and the tone falls at
        // about bin 202.26, while the error allowed is 0.25 Hz. Taking the strongest bin's own
        // frequency would miss by 1.6 Hz.
        EXPECT_NEAR(peak->frequencyHz, c.hz, c.hz * 2e-4);
        EXPECT_NEAR(peak->levelDbV, rmsDbV, 0.1);
        // The channel's own readout, on the same frame, says the same.
        const std::optional<SpectrumPeak> channel = FrameSpectrumPeak(
            f.samples[0].data(), n, c.sampleSeconds > 0 ? c.sampleSeconds : 10e-6, 1953e-6);
        ASSERT_TRUE(channel);
        // B is zero throughout, so A + B is channel 1 itself and both readouts must find the same
        // tone.
        EXPECT_NEAR(peak->frequencyHz, channel->frequencyHz, c.hz * 1e-4);
    }
    v.mathSpectrum = false;
    PlotExtras off;
    off.SetView(v, f.samples, f.header);
    EXPECT_FALSE(off.MathPeak());
}

TEST(PlotExtras, OffDrawsAndSaysNothing) {
    const Frame f = Sines();
    PlotExtras e;
    // No view is set here, so this checks the defaults: a frame alone turns nothing on.
    e.SetFrame(f.samples, f.header);
    EXPECT_FALSE(e.DrawsAnything());
    EXPECT_TRUE(MathLines(e, f).empty());
    EXPECT_TRUE(ReferenceLines(e).empty());
    EXPECT_TRUE(e.ReadoutLines(FrameMeasurements(), {true, true}).empty());
    EXPECT_TRUE(e.ReferenceLabels(10e-6).empty());
}

TEST(PlotExtras, MIsDrawnInItsColourAtItsOwnScale) {
    const Frame f = Sines();
    PlotExtras e;
    e.SetView(WithMath(MathOperation::Difference), f.samples, f.header);
    ASSERT_TRUE(e.MathShown());
    // A - B peaks at 500 counts of 1953 uV: 0.98 V, fitted to 0.5 V a division.
    EXPECT_DOUBLE_EQ(e.Math().ScalePerDivision(), 0.5);
    const std::vector<Line> lines = MathLines(e, f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Same(lines[0].colour, MathColour));
    ASSERT_EQ(lines[0].points.size(), f.samples[0].size());
    for (std::size_t k = 0; k < f.samples[0].size(); k += 29) {
        // At sample 50, for instance, A is 1000 and B is 500: 0.9765 V, or 800 counts at this
        // scale. 800 * 400 / 4096 is cut to 78, so the point lies at y = 200 - 78 = 122.
        const double volts = (f.samples[0][k] - f.samples[1][k]) * 1953e-6;
        // h / 2 - counts * h / 4096, the counts at 409.6 a division of 0.5 V.
        const long counts = std::lround(volts / 0.5 * 409.6);
        EXPECT_EQ(lines[0].points[k].y, kH / 2 - static_cast<int>(counts * kH / 4096)) << k;
        EXPECT_EQ(lines[0].points[k].x, static_cast<int>(k * kW / f.samples[0].size()));
    }
    // Labels run from the top down, one a division: index 0 is five divisions of 0.5 V above the
    // middle, index 5 the middle and index 9 four divisions below it.
    EXPECT_EQ(e.ScaleLabel(0), "2.5V");
    EXPECT_EQ(e.ScaleLabel(5), "0V");
    EXPECT_EQ(e.ScaleLabel(9), "-2V");
    // A quotient through B's zeros is drawn in pieces, never across a gap.
    ExtrasView q = WithMath(MathOperation::Quotient);
    e.SetView(q, f.samples, f.header);
    const std::vector<Line> pieces = MathLines(e, f);
    EXPECT_GT(pieces.size(), 2u);
    std::size_t drawn = 0;
    for (const Line& l : pieces) drawn += l.points.size();
    // Every sample is either a drawn point or a counted gap, so no point is lost or drawn twice
    // where the line is broken.
    EXPECT_EQ(drawn + e.Math().gaps, f.samples[0].size());
    EXPECT_EQ(e.ScaleLabel(5), "0V/V");
}

TEST(PlotExtras, ReadoutNamesMHiddenSourcesGapsAndThePhase) {
    const Frame f = Sines();
    PlotExtras e;
    ExtrasView v = WithMath(MathOperation::Sum);
    v.phase = true;
    e.SetView(v, f.samples, f.header);
    const FrameMeasurements m = MeasureFrame(f.samples[0], f.samples[1], f.header);
    std::vector<std::string> lines = e.ReadoutLines(m, {true, false});
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "M A+B  (CH2 hidden)");
    // Just the start of the line is compared, which leaves the rest of it free. Five periods in 10
    // ms give the 500 Hz.
    EXPECT_EQ(lines[3].substr(0, 13), "Freq 500.0Hz ");
    // The 17 are bytes, not characters: the arrow takes three in UTF-8 and the degree sign two.
    // The literal is split before the B because a hex escape runs on through any hex digit, and B
    // is one.
    EXPECT_EQ(lines[5].substr(0, 17),
              "Phase A\xE2\x86\x92"
              "B 0.0\xC2\xB0");
    // Without M, the phase alone.
    v.math.on = false;
    e.SetView(v, f.samples, f.header);
    lines = e.ReadoutLines(m, {true, true});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], PhaseLine(m.phase));
    // A quotient says how many points it left out.
    e.SetView(WithMath(MathOperation::Quotient), f.samples, f.header);
    // This view has the phase off, so the note on the gaps is the last line.
    lines = e.ReadoutLines(m, {true, true});
    EXPECT_EQ(lines.back(), std::to_string(e.Math().gaps) + " points left out: B near 0");
}

TEST(PlotExtras, ReferencesAreDashedInTheirTintAndHiddenWhenAsked) {
    const Frame f = Sines(2000);
    PlotExtras e;
    e.SetReference(0, ReferenceFromChannel(f.samples[0].data(), 2000, 1953e-6, 0, 3, 10e-6, 1,
                                           "2026-12-31 18:00:00"));
    // 500 samples of 40 us span the same 20 ms as the first reference's 2000 of 10 us, but the
    // sample time differs from the 10 us given to ReferenceLabels below, so this one alone is
    // labelled with its own time scale.
    ReferenceTrace second =
        ReferenceFromChannel(f.samples[1].data(), 500, 1953e-6, 1, 3, 40e-6, 1, "");
    e.SetReference(1, second);
    EXPECT_TRUE(e.DrawsAnything());
    std::vector<Line> lines = ReferenceLines(e);
    ASSERT_FALSE(lines.empty());
    int slot0 = 0, slot1 = 0;
    // Far enough left that the first dash of either reference passes the check on the space before
    // it.
    int lastEnd[2] = {-1000, -1000};
    for (const Line& l : lines) {
        // Any colour but the first reference's counts as the second's, and the next line then
        // requires exactly that tint, so a foreign colour fails there.
        const int slot = Same(l.colour, Reference1Colour) ? 0 : 1;
        EXPECT_TRUE(Same(l.colour, ReferenceColour(slot)));
        (slot == 0 ? slot0 : slot1)++;
        // Each dash spans its length and leaves a space before the next.
        EXPECT_LE(l.points.back().x - l.points.front().x, kReferenceDash + 2);
        // Spaces are measured within one reference, as the two may overlap in x. The 2 pixels of
        // slack are for dashes that begin and end on sample points: 500 samples over 800 pixels
        // lie 1.6 pixels apart.
        EXPECT_GE(l.points.front().x - lastEnd[slot], kReferenceDash - 2);
        lastEnd[slot] = l.points.back().x;
    }
    // Both span the width at their own time scale: about width / (2 dash) dashes each.
    EXPECT_NEAR(slot0, kW / (2 * kReferenceDash), 3);
    EXPECT_NEAR(slot1, kW / (2 * kReferenceDash), 3);
    const std::vector<std::string> labels = e.ReferenceLabels(10e-6);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].find("own time scale"), std::string::npos);
    EXPECT_NE(labels[1].find("own time scale"), std::string::npos);
    second.shown = false;
    e.SetReference(1, second);
    for (const Line& l : ReferenceLines(e)) EXPECT_TRUE(Same(l.colour, Reference1Colour));
    EXPECT_EQ(e.ReferenceLabels(10e-6).size(), 1u);
}

TEST(PlotExtras, MAgainstAChannelAndItsSpectrum) {
    const Frame f = Sines();
    PlotExtras e;
    ExtrasView v = WithMath(MathOperation::NegateA);
    v.mathXY = MathXY::AgainstA;
    v.mathSpectrum = true;
    e.SetView(v, f.samples, f.header);
    std::vector<PlotPoint> xy;
    e.MathXYPoints(f.samples, kW, kH, xy);
    ASSERT_EQ(xy.size(), f.samples[0].size());
    // -A against A: a line falling from left to right through the middle.
    for (std::size_t k = 0; k < xy.size(); k += 31) {
        // The channel is drawn at its raw counts and M at its fitted display counts, both with
        // 4096 counts to the full side. A's peak of 1000 counts lands at x = 400 + 195 = 595.
        EXPECT_EQ(xy[k].x, kW / 2 + f.samples[0][k] * kW / 4096);
        EXPECT_EQ(xy[k].y, kH / 2 - e.Math().displayCounts[k] * kH / 4096);
    }
    // The spectrum of -A at 500 Hz peaks in the bin of 500 Hz: 1000 samples
    // transformed over 512, 10 us apart, bins of 195.3 Hz.
    const std::vector<ComplexF>& s = e.MathSpectrum();
    ASSERT_FALSE(s.empty());
    std::size_t peak = 1;
    // Bin 0 is the constant part and is passed over. A real signal's spectrum mirrors itself above
    // bin 256 of 512, so the lower half is enough.
    for (std::size_t k = 1; k < 256; ++k) {
        if (std::abs(s[k]) > std::abs(s[peak])) peak = k;
    }
    // 500 Hz falls at bin 2.56. Bin 3, at 586 Hz, is within the 100 Hz allowed and bin 2, at 391
    // Hz, is not, so bin 3 alone passes.
    EXPECT_NEAR(peak * 1e5 / 512.0, 500.0, 100.0);
    v.mathXY = MathXY::Off;
    e.SetView(v, f.samples, f.header);
    // The vector still holds the points of the call above, so this also shows that it is emptied
    // when X-Y is off.
    e.MathXYPoints(f.samples, kW, kH, xy);
    EXPECT_TRUE(xy.empty());
}

TEST(PlotExtras, MathOptionsFileReadsBackWhatItWroteAndDropsWhatItCannotUse) {
    // Filled with values away from the defaults, such as k of 0.1 where the default is 1 and 32
    // smoothing samples where it is 8. A field lost in writing or reading would come back at its
    // default and break the comparison.
    ExtrasView all;
    all.math.on = true;
    all.math.operation = MathOperation::Linear;
    all.math.k = 0.1;
    all.math.c = -0.25;
    all.math.includeDc = true;
    all.math.smoothSamples = 32;
    all.math.customUnit = "mA";
    all.math.unitFactor = 10.0;
    all.math.scaleIndex = 30;
    all.mathSpectrum = true;
    all.mathXY = MathXY::AgainstB;
    all.phase = true;
    for (const ExtrasView& v : {ExtrasView{}, all}) {
        EXPECT_EQ(ReadMathOptions(WriteMathOptions(v)), v);
        std::string crlf;
        // The same text with Windows line ends has to read the same. It matters most for the unit,
        // which is free text: a carriage return left on would turn mA into another unit.
        for (const char c : WriteMathOptions(v))
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(ReadMathOptions(crlf), v);
    }
    struct Case {
        const char* text;
        const char* what;
        std::function<bool(const ExtrasView&)> holds;
    };
    // Each text gives a few options and the rest stay at their defaults, which is also where a
    // refused value ends up. Values that belong together fall together: a factor of 0 drops the
    // unit mA as well, and k of 0 drops the C of 5 beside it.
    const Case cases[] = {
        {"Math 2\n", "a flag of 2 stays off", [](const ExtrasView& v) { return !v.math.on; }},
        {"Operation 12\n", "no such operation",
         [](const ExtrasView& v) { return v.math.operation == MathOperation::Difference; }},
        {"Smooth 1\n", "too few samples",
         [](const ExtrasView& v) { return v.math.smoothSamples == 8; }},
        {"Unit m,A\nUnitFactor 10\n", "a unit with a comma",
         [](const ExtrasView& v) { return v.math.customUnit.empty() && v.math.unitFactor == 1.0; }},
        {"Unit mA\nUnitFactor 0\n", "a factor of 0",
         [](const ExtrasView& v) { return v.math.customUnit.empty(); }},
        {"Operation 8\nK 0\nC 5\n", "k of 0",
         [](const ExtrasView& v) { return v.math.k == 1.0 && v.math.c == 0.0; }},
        {"Scale 99\nXY 7\n", "a scale and X-Y out of range",
         [](const ExtrasView& v) { return v.math.scaleIndex == -1 && v.mathXY == MathXY::Off; }},
        {"K nan\nC 1e999\n", "numbers that are none",
         [](const ExtrasView& v) { return v.math.k == 1.0 && v.math.c == 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.holds(ReadMathOptions(c.text)));
    }
}

}  // namespace
}  // namespace Varnel
