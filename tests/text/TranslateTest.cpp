/*
 * Checks that display texts pass through a replaceable word lookup while the figures in them stay
 * as formatted. A lookup function is installed with SetTranslator, and the measurement, recording
 * and caption builders are then called and their finished lines compared. The installed function
 * is shared state that outlasts a test, so the fixture clears it afterwards and the plain tests
 * that need English clear it themselves first. Placeholder filling is tested separately, on
 * patterns given directly.
 */
#include "text/Translate.h"

#include <string>

#include <gtest/gtest.h>

#include "analysis/Measurements.h"
#include "capture/Recorder.h"
#include "display/MeasureOverlay.h"
#include "display/PictureCaption.h"

namespace Varnel {
namespace {

// A catalog of a few words, as the shell's translator would look them up.
std::string Shouting(const char* english) {
    const std::string text(english);
    // Matches are exact and whole, so a longer text containing "Max" comes back unchanged.
    if (text == "Max") return "MAKS";
    if (text == "Freq") return "FRÉQ";
    if (text == "clipped") return "übersteuert";
    if (text == "probe") return "Tastkopf";
    if (text == "REC %s  %s frames  %s") return "AUFN %s | %s Bilder | %s";
    return text;
}

class WithTranslator : public ::testing::Test {
protected:
    void SetUp() override { SetTranslator(&Shouting); }
    void TearDown() override { SetTranslator(nullptr); }
};

TEST(Translate, WithoutATranslatorEveryTextIsAsWritten) {
    SetTranslator(nullptr);
    EXPECT_EQ(Tr("Max"), "Max");
    EXPECT_EQ(Tr(""), "");
}

TEST(Translate, FillReplacesEachPlaceholderInTurnAndNeverMore) {
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> values;
        const char* filled;
    };
    // In the last case the first %s becomes the value "%s", the next % is followed by another %
    // and stays, and the remaining %s takes "y", giving "%s%y".
    const Case cases[] = {
        {"No answer from %s: is it there?", {"COM3"}, "No answer from COM3: is it there?"},
        {"%s-%s-%s", {"a", "b", "c"}, "a-b-c"},
        // A catalog whose text lost or gained a placeholder: a garbled line, no more.
        {"%s and %s", {"one"}, "one and "},
        {"no placeholder", {"dropped"}, "no placeholder"},
        {"50%", {"x"}, "50%"},
        {"%d stays", {"x"}, "%d stays"},
        {"%s%%s", {"%s", "y"}, "%s%y"},  // a value is never read as a pattern
    };
    for (const Case& c : cases) EXPECT_EQ(Fill(c.pattern, c.values), c.filled) << c.pattern;
}

TEST_F(WithTranslator, ReadoutsTakeTheWordsFromTheCatalogAndKeepTheirFigures) {
    ChannelMeasurements m;
    m.haveSamples = true;
    m.clipped = true;
    // At 0.0025 V per count, 1000 and -1000 counts give the 2.5 V and -2.5 V expected below.
    m.maxCounts = 1000;
    m.minCounts = -1000;
    m.voltsPerCount = 0.0025;
    m.frequencyHz = 1234.5;
    m.periodSeconds = 1 / 1234.5;
    const std::vector<std::string> lines = MeasurementLines(m, 0);
    // Stops the test here if lines are lacking, since lines[3] is read below.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "CH1 übersteuert");
    // The figures are the formatter's, with their decimal point: only the names change.
    EXPECT_NE(lines[1].find("  MAKS " + FormatMeasurement(2.5, "V")), std::string::npos)
        << lines[1];
    // rfind from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(lines[3].rfind("FRÉQ " + FormatMeasurement(1234.5, "Hz") + "  Period ", 0), 0u)
        << lines[3];
    EXPECT_EQ(lines[3].find(','), std::string::npos) << lines[3];
    // Words with no entry stay English.
    EXPECT_NE(lines[1].find("  Min " + FormatMeasurement(-2.5, "V")), std::string::npos)
        << lines[1];
}

TEST_F(WithTranslator, TheRecordIndicatorAndTheCaptionAreTranslatedToo) {
    // 3725 s is 1 h + 2 min + 5 s, and 2500000 bytes count as 2.5 MB in decimal units.
    EXPECT_EQ(RecordingIndicator(std::chrono::seconds(3725), 42, 2500000),
              "AUFN 01:02:05 | 42 Bilder | 2.5 MB");
    PictureCaptionFacts facts;
    facts.localTime = "2026-12-31 18:00:00";
    facts.channels[0].shown = true;
    facts.channels[0].voltsPerDivision = "0.8V";
    facts.channels[0].probeFactor = 10;
    facts.timePerDivision = "1 mSec/div";
    const std::vector<std::string> lines = PictureCaptionLines(facts);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "CH1 0.8V/div, Tastkopf 10x   1 mSec/div");
}

TEST(Translate, EnglishReadoutsAreUnchangedWithoutATranslator) {
    SetTranslator(nullptr);
    EXPECT_EQ(RecordingIndicator(std::chrono::seconds(3725), 42, 2500000),
              "REC 01:02:05  42 frames  2.5 MB");
}

}  // namespace
}  // namespace Varnel
