/*
 * Pins down the exact text of the commands for the board, and which frequency and scale inputs are
 * accepted. One table of formatted commands serves two tests, once under the normal locale and
 * once under one with a decimal comma, because the bytes must not depend on it. The remaining
 * tests compare frequency rounding with printf and try the edges of the scale index and of the
 * frequency text.
 */
#include "protocol/Commands.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "support/LocaleSupport.h"

namespace Varnel {
namespace {

// `got` owns its text, while `expected` views a string literal, which lives as long as the
// program.
struct CommandCase {
    std::string got;
    std::string_view expected;
};

// Builds the table anew on each call, so the formatting runs under the locale in force at that
// moment. Sync positions are halved (4000 gives 2000, 1 gives 0), and a last argument of true
// sends level 2000 whatever the level, here -1234. Frequencies are held to 1 to 40000, and
// amplitudes are hundredths: 150 gives 1.500. Waveforms are one character counted up from '0', so
// 10 is ':' and 11 is ';'.
std::vector<CommandCase> CommandCases() {
    return {
        {FormatScaleCommand(0, 3), "%X3\r"},
        {FormatScaleCommand(1, 7), "%Y7\r"},
        {FormatSweepCommand(5), "%H5\r"},
        {FormatSyncCommand(0, 1, 4000, -2000, false), "%S01 2000-2000\r"},
        {FormatSyncCommand(0, 0, 50, 50, false), "%S00   25   50\r"},
        {FormatSyncCommand(1, 0, 1, 0, false), "%S10    0    0\r"},
        {FormatSyncCommand(0, 0, 50, -1234, true), "%S00   25 2000\r"},
        {FormatSigGenCommand(0, 1, 1000.0, 50), "%G011000.000, 0.500\r"},
        {FormatSigGenCommand(1, 11, 1000.0, 0), "%G1;1000.000, 0.000\r"},
        {FormatSigGenCommand(0, 10, 0.5, 150), "%G0: 1.000, 1.500\r"},
        {FormatSigGenCommand(0, 6, 50000.0, 100), "%G0640000.000, 1.000\r"},
        {FormatSigGenCommand(0, 6, 12.3456, 1), "%G0612.346, 0.010\r"},
        // Far outside the controls' ranges: formatted as printf would, no overflow.
        {FormatScaleCommand(0, INT_MIN), "%X-2147483648\r"},
        {FormatSweepCommand(INT_MAX), "%H2147483647\r"},
        {FormatSyncCommand(INT_MAX, INT_MIN, INT_MIN, INT_MAX, false),
         "%S/0-10737418242147483647\r"},
        {FormatSigGenCommand(1, -1, DBL_MAX, INT_MAX), "%G1/40000.000,21474836.470\r"},
        {FormatSigGenCommand(0, 0, -DBL_MAX, INT_MIN), "%G00 1.000,-21474836.480\r"},
    };
}

TEST(Commands, FormatsTheBytesOnTheWire) {
    for (const CommandCase& c : CommandCases()) EXPECT_EQ(c.got, c.expected);
}

TEST(Commands, FrequencyDigitsRoundLikePrintf) {
    // Halfway cases and values whose binary form lies just below or above one.
    for (double hz : {1.0625, 1.0005, 2.0015, 12.3455, 999.9995, 39999.9995, 1234.56789}) {
        // snprintf follows the current locale, so this test needs one with a full stop. The
        // doubled percent sign yields the single one that starts the command.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%%G00%6.3f, 0.000\r", hz);
        EXPECT_EQ(FormatSigGenCommand(0, 0, hz, 0), expected) << hz;
    }
}

TEST(Commands, UseAFullStopWhateverTheLocale) {
    Testing::ScopedCommaLocale comma;
    // Without a comma locale the checks below would pass and prove nothing, so its absence fails
    // the test.
    ASSERT_TRUE(comma.Active())
        << "no locale with a decimal comma (scripts/install-deps test makes de_DE.UTF-8)";
    for (const CommandCase& c : CommandCases()) EXPECT_EQ(c.got, c.expected);
    EXPECT_EQ(FormatSigGenCommand(0, 1, 1000.0, 50), "%G011000.000, 0.500\r");
    EXPECT_EQ(ParseFrequency("0.5"), 0.5);
    EXPECT_EQ(ParseFrequency("0,5"), std::nullopt);
}

// Indexes 0 to 7 are valid, and the neighbours on either side give no value instead of the nearest
// scale.
TEST(Commands, ScaleMillivoltsPerDivision) {
    EXPECT_EQ(ScaleMillivolts(0), 4800.0f);
    EXPECT_EQ(ScaleMillivolts(3), 2400.0f);
    EXPECT_EQ(ScaleMillivolts(7), 200.0f);
    EXPECT_EQ(ScaleMillivolts(-1), std::nullopt);
    EXPECT_EQ(ScaleMillivolts(8), std::nullopt);
}

// Leading blanks and one sign are accepted; trailing characters, hex, nan, infinities and overflow
// are not. There is no range check at this stage: -3 parses.
TEST(Commands, ParsesFrequencyFields) {
    struct Case {
        std::string_view text;
        std::optional<double> hz;
    };
    const Case cases[] = {
        {"0.5", 0.5},           {"50000", 50000.0},
        {"1e3", 1000.0},        {"  1000", 1000.0},
        {"\t7", 7.0},           {"+5", 5.0},
        {"-3", -3.0},           {"1000abc", std::nullopt},
        {"", std::nullopt},     {"abc", std::nullopt},
        {"nan", std::nullopt},  {"inf", std::nullopt},
        {"-inf", std::nullopt}, {"1e999", std::nullopt},
        {"+-5", std::nullopt},  {"1000 ", std::nullopt},
        {"   ", std::nullopt},  {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFrequency(c.text), c.hz) << '"' << c.text << '"';
}

}  // namespace
}  // namespace Varnel
