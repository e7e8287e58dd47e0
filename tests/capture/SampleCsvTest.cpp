/*
 * Fixes the text of sample CSV files, first character by character for a tiny frame and then value
 * by value for larger ones. Frames are built by hand and turned into text by FormatSampleCsv, or
 * by SampleCsvPreamble followed by AppendSampleCsvRows for each frame. The text is then searched
 * directly or parsed by ReadCsv and checked against the same frames by CompareWithFrames. Two
 * tests run under a locale with a decimal comma, because neither numbers nor dates may change with
 * it.
 */
#include "capture/SampleCsv.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <regex>
#include <string>
#include <vector>

#include "protocol/FrameEncoder.h"
#include "support/CsvSupport.h"
#include "support/LocaleSupport.h"

namespace Varnel {
namespace {

using Testing::CompareWithFrames;
using Testing::ReadCsv;

// The header's point count comes from ch1 alone, so both channels must be passed with the same
// length. It is read before ch1 is moved from.
DecodedFrame MakeFrame(std::uint32_t interval, std::uint32_t uv1, std::uint32_t uv2,
                       std::vector<std::int16_t> ch1, std::vector<std::int16_t> ch2) {
    DecodedFrame frame;
    frame.header = MakeFrameHeader(static_cast<std::uint32_t>(ch1.size()), interval);
    frame.header.SetUvPerCnt1(uv1);
    frame.header.SetUvPerCnt2(uv2);
    frame.channel1 = std::move(ch1);
    frame.channel2 = std::move(ch2);
    return frame;
}

// The extremes of both the counts and the header's uV per count.
DecodedFrame ExtremeFrame() {
    std::vector<std::int16_t> ch1, ch2;
    for (int i = 0; i < 200; ++i) {
        // Scatters the counts over the whole 16-bit range: i = 10 gives 79190 % 65536 - 32768 =
        // -19114.
        ch1.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
        ch2.push_back(static_cast<std::int16_t>(32767 - (i * 104729) % 65536));
    }
    ch1[0] = -32768;
    ch2[0] = 32767;
    ch1[1] = -1;
    ch2[1] = 1;
    // The largest 32-bit scale times 32767 counts is about 140.7 million volts, so the uV product
    // needs more than 32 bits.
    return MakeFrame(4294967295u, 1171, 4294967295u, ch1, ch2);
}

const SampleCsvSource kSource{"Varnel Version 1.52", "2026-12-16 09:30:00", "COM215", 10, 1};

TEST(SampleCsv, FirstLinesReadAsWritten) {
    const DecodedFrame frame = MakeFrame(20, 1171, 2500, {0, -1, 2047, -2048}, {5, 300, -7, 0});
    const std::string text = FormatSampleCsv(kSource, frame);
    // Volts are counts times uV per count: 2047 x 1171 = 2397037 uV, written 2.397037. The 10x
    // probe is named in its comment line but not multiplied in.
    EXPECT_EQ(text,
              "# Varnel Version 1.52\n"
              "# Date: 2026-12-16 09:30:00\n"
              "# Port: COM215\n"
              "# Points: 4\n"
              "# SampleInterval: 20 us\n"
              "# Ch1: 1171 uV/count; probe 10x\n"
              "# Ch2: 2500 uV/count; probe 1x\n"
              "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V\n"
              "0,0.000000,0,5,0.000000,0.012500\n"
              "1,0.000020,-1,300,-0.001171,0.750000\n"
              "2,0.000040,2047,-7,2.397037,-0.017500\n"
              "3,0.000060,-2048,0,-2.398208,0.000000\n");
}

TEST(SampleCsv, ReadsBackValueByValueUnderADecimalComma) {
    Testing::ScopedCommaLocale comma;
    // Without such a locale the test would pass and prove nothing, so it fails instead.
    ASSERT_TRUE(comma.Active())
        << "no locale with a decimal comma (scripts/install-deps test makes de_DE.UTF-8)";
    const DecodedFrame frame = ExtremeFrame();
    const std::optional<Testing::CsvTable> table = ReadCsv(FormatSampleCsv(kSource, frame));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->comments.size(), std::size_t(kSampleCsvCommentLines));
    EXPECT_EQ(table->comments[3], " Points: 200");
    EXPECT_EQ(table->comments[4], " SampleInterval: 4294967295 us");
    EXPECT_EQ(CompareWithFrames(*table, {frame}, false), "");
}

TEST(SampleCsv, SeveralFramesCarryAFrameColumn) {
    const std::vector<DecodedFrame> frames = {
        MakeFrame(20, 1171, 1171, {1, 2, 3}, {-1, -2, -3}),
        MakeFrame(80, 2342, 585, {100, -100, 0}, {7, 8, 9}),
    };
    // The preamble sees the first header alone, so the second frame's interval and scales must
    // reach its rows through its own header.
    std::string text = SampleCsvPreamble(kSource, frames[0].header, true);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        AppendSampleCsvRows(text, frames[f], static_cast<int>(f));
    }
    const std::optional<Testing::CsvTable> table = ReadCsv(text);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->comments.size(), std::size_t(kSampleCsvCommentLines));
    EXPECT_EQ(CompareWithFrames(*table, frames, true), "");
    // Three points a frame make row 3 the first of frame 1.
    EXPECT_EQ(table->rows[3][0], "1");
    EXPECT_EQ(table->rows[3][2], "0.000000");  // time starts again with each frame
}

TEST(SampleCsv, UnknownPortAndProbeSelections) {
    SampleCsvSource source = kSource;
    source.port.clear();
    const DecodedFrame frame = MakeFrame(20, 1, 1, {1}, {1});
    EXPECT_NE(FormatSampleCsv(source, frame).find("# Port: unknown\n"), std::string::npos);

    // An averaged trace says so on the port line, the comment lines staying seven
    // and the file reading back as before.
    source.averagedFrames = 12;
    const std::string averaged = FormatSampleCsv(source, frame);
    EXPECT_NE(averaged.find("# Port: unknown; mean of 12 frames\n"), std::string::npos);
    EXPECT_EQ(std::count(averaged.begin(), averaged.end(), '#'), kSampleCsvCommentLines);
    // A mean of one frame is just that frame, so the port line says nothing.
    source.averagedFrames = 1;
    EXPECT_NE(FormatSampleCsv(source, frame).find("# Port: unknown\n"), std::string::npos);

    EXPECT_EQ(ProbeFactor(0), 10);  // "10x"
    EXPECT_EQ(ProbeFactor(1), 1);   // "1x"
    EXPECT_EQ(ProbeFactor(-1), 1);  // no selection
}

TEST(SampleCsv, TimestampsAreDigitsInAFixedLayout) {
    Testing::ScopedCommaLocale comma;  // month names or separators must not leak in
    const std::time_t when = 1797420000;
    // The pattern fixes the layout, not the digits, so the test does not depend on the machine's
    // time zone.
    EXPECT_TRUE(std::regex_match(LocalTimestamp(when),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    EXPECT_TRUE(std::regex_match(TimestampedFileName("varnel", when, ".png"),
                                 std::regex(R"(varnel-\d{8}-\d{6}\.png)")));
}

}  // namespace
}  // namespace Varnel
