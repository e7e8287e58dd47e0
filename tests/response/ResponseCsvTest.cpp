/*
 * Fixes the text format of a saved sweep in both directions. ResponseCsvText writes the facts as
 * comment lines, then the column header and a row per point; ReadResponseCsv turns such text back
 * into facts and points, or gives an error. The shared sample mixes valid points with an invalid
 * one, so writing and reading back both meet empty fields.
 */
#include "response/ResponseCsv.h"

#include <gtest/gtest.h>

#include "support/LocaleSupport.h"

namespace Varnel {
namespace {

std::vector<ResponsePoint> SomePoints() {
    ResponsePoint a;
    a.frequencyHz = 20;
    a.valid = true;
    a.gainDb = -0.0017;
    a.phaseDeg = -1.146;
    a.peakVolts = {0.99912, 0.99893};
    ResponsePoint b;
    b.frequencyHz = 1000;
    b.valid = true;
    b.gainDb = -3.0103;
    b.phaseDeg = -45.0;
    b.peakVolts = {0.999, 0.7064};
    ResponsePoint c;
    c.frequencyHz = 20000;
    // Gain and phase stay unset here and their fields are written empty, while the peak voltages
    // are still saved.
    c.reason = "no signal on channel 2";
    c.peakVolts = {0.998, 0.00012};
    return {a, b, c};
}

ResponseFacts SomeFacts() {
    // The 0 is the reference channel counted from zero, which the file shows as "channel 1".
    return ResponseFacts{"2026-12-31 17:30:00", "COM3", 1.0, 0, {10, 1}};
}

TEST(ResponseCsv, WritesCommentsHeaderAndOneRowPerPoint) {
    const std::string text = ResponseCsvText(SomeFacts(), SomePoints());
    // The whole text is compared, so the column order, the decimals of each column and the
    // trailing comma of an empty reason are all part of the format.
    EXPECT_EQ(text,
              "# Varnel frequency response\n"
              "# date: 2026-12-31 17:30:00\n"
              "# port: COM3\n"
              "# amplitude_V: 1.00\n"
              "# reference: channel 1\n"
              "# probe1: 10\n"
              "# probe2: 1\n"
              "freq_Hz,gain_dB,phase_deg,ch1_Vpk,ch2_Vpk,valid,reason\n"
              "20.000,-0.0017,-1.146,0.999120,0.998930,1,\n"
              "1000.000,-3.0103,-45.000,0.999000,0.706400,1,\n"
              "20000.000,,,0.998000,0.000120,0,no signal on channel 2\n");
}

TEST(ResponseCsv, ReadsBackWhatItWrote) {
    const ResponseCsvRead r = ReadResponseCsv(ResponseCsvText(SomeFacts(), SomePoints()));
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.response.facts.port, "COM3");
    EXPECT_EQ(r.response.facts.localTime, "2026-12-31 17:30:00");
    EXPECT_DOUBLE_EQ(r.response.facts.amplitudeV, 1.0);
    EXPECT_EQ(r.response.facts.probe[1], 1);
    const std::vector<ResponsePoint> want = SomePoints();
    // Must stop the test on a mismatch, because the loop indexes the points read by the size of
    // the expected list.
    ASSERT_EQ(r.response.points.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const ResponsePoint& got = r.response.points[i];
        EXPECT_DOUBLE_EQ(got.frequencyHz, want[i].frequencyHz);
        EXPECT_EQ(got.valid, want[i].valid);
        EXPECT_EQ(got.reason, want[i].reason);
        // The tolerances follow the decimals written: four for gain, three for phase and six for
        // volts.
        EXPECT_NEAR(got.gainDb, want[i].gainDb, 1e-4);
        EXPECT_NEAR(got.phaseDeg, want[i].phaseDeg, 1e-3);
        EXPECT_NEAR(got.peakVolts[1], want[i].peakVolts[1], 1e-6);
    }
}

TEST(ResponseCsv, FullStopsUnderACommaLocale) {
    // Stays in force for writing and reading alike. A decimal comma would turn 1000.000 into two
    // fields and shift every column after it.
    Testing::ScopedCommaLocale comma;
    // Without such a locale the checks below would pass and prove nothing, so the test fails
    // instead.
    ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma installed";
    const std::string text = ResponseCsvText(SomeFacts(), SomePoints());
    EXPECT_NE(text.find("1000.000,-3.0103,-45.000,"), std::string::npos) << text;
    EXPECT_TRUE(ReadResponseCsv(text).Ok());
}

TEST(ResponseCsv, RefusesWhatIsNotASavedSweepWithTheReason) {
    const std::string header = "freq_Hz,gain_dB,phase_deg,ch1_Vpk,ch2_Vpk,valid,reason\n";
    const std::pair<std::string, const char*> cases[] = {
        {"", "no row of the columns"},
        {"# only a comment\n", "no row of the columns"},
        {"sample,ch1_V,ch2_V\n0,0.1,0.2\n", "line 1: not a saved frequency response"},
        {header, "holds no points"},
        {header + "100,1,2,0.5,0.5,1\n", "line 2: expected 7 fields"},
        {header + "abc,1,2,0.5,0.5,1,\n", "freq_Hz is not a frequency of 1 to 40000 Hz"},
        {header + "-5,1,2,0.5,0.5,1,\n", "freq_Hz is not a frequency of 1 to 40000 Hz"},
        {header + "0.0002,1,2,0.5,0.5,1,\n", "freq_Hz is not a frequency of 1 to 40000 Hz"},
        {header + "40000.5,1,2,0.5,0.5,1,\n", "freq_Hz is not a frequency of 1 to 40000 Hz"},
        {header + "100,1,2,0.5,0.5,yes,\n", "valid must be 0 or 1"},
        {header + "100,,,0.5,0.5,1,\n", "needs gain_dB and phase_deg"},
        {header + "100,1,2,x,0.5,1,\n", "ch1_Vpk is not a number"},
        {header + "100,1,2,0.5,0.5,1,\n100,1,2,0.5,0.5,1,\n", "line 3: the frequencies must rise"},
        {header + "100,1,2,0.5,0.5,0,\"unclosed\n", "expected 7 fields"},
    };
    for (const auto& [text, reason] : cases) {
        const ResponseCsvRead r = ReadResponseCsv(text);
        EXPECT_FALSE(r.Ok()) << text;
        EXPECT_NE(r.error.find(reason), std::string::npos) << r.error;
    }
}

TEST(ResponseCsv, QuotedReasonsAndWindowsLineEnds) {
    // Inside quotes a comma does not split the field and a doubled quote stands for one. The
    // carriage return must not end up in the reason, which is the last field.
    const std::string text =
        "freq_Hz,gain_dB,phase_deg,ch1_Vpk,ch2_Vpk,valid,reason\r\n"
        "100,,,0.5,0.5,0,\"odd, \"\"quoted\"\" reason\"\r\n";
    const ResponseCsvRead r = ReadResponseCsv(text);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.response.points[0].reason, "odd, \"quoted\" reason");
    ResponsePoint p = r.response.points[0];
    // Writing the point again restores the quoting, but the row ends in a bare line feed and the
    // numbers get their fixed decimals.
    EXPECT_EQ(ResponseCsvRow(p), "100.000,,,0.500000,0.500000,0,\"odd, \"\"quoted\"\" reason\"\n");
}

}  // namespace
}  // namespace Varnel
