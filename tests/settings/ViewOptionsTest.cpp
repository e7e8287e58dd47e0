/*
 * Checks the text form of the view options and the stepping of the spectrum zoom. Options are
 * written to a string and read back, and the two sets must be equal; hand-written text then shows
 * that the reader passes over unknown keys and values it does not accept, leaving the default. The
 * two colour options are written only while they are on, so a text without them has to read as
 * off.
 */
#include "settings/ViewOptions.h"

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(ViewOptions, WrittenOptionsReadBack) {
    ViewOptions o;
    o.measurements = true;
    o.spectrumDb = true;
    o.spectrumZoom = 20;
    o.traceWidth = 3;
    o.largeLabels = true;
    EXPECT_EQ(WriteViewOptions(o),
              "Measurements 1\nCursors 0\nSpectrumDb 1\nSpectrumZoom 20\nTraceWidth 3\n"
              "LargeLabels 1\n");
    EXPECT_TRUE(ReadViewOptions(WriteViewOptions(o)) == o);
}

TEST(ViewOptions, UnknownKeysAndBadValuesAreSkippedQuietly) {
    const ViewOptions o = ReadViewOptions(
        "ProjectorScale 3\r\n"  // a key of a later version
        "Cursors 1\r\n"
        "Measurements yes\n"  // not a flag: stays off
        "SpectrumZoom 7\n"    // not a step: stays 1
        "SpectrumDb 2\n"
        "TraceWidth 4\n"  // wider than offered: stays 1
        "LargeLabels 1\n"
        "garbage\n"
        "  Measurements   1  ");  // blanks around, no line end
    EXPECT_TRUE(o.cursors);
    EXPECT_TRUE(o.measurements);
    EXPECT_FALSE(o.spectrumDb);
    EXPECT_EQ(o.spectrumZoom, 1);
    EXPECT_EQ(o.traceWidth, 1);
    EXPECT_TRUE(o.largeLabels);
    // A refused value does not block a later line with the same key: 0 is skipped, then 2 is
    // taken.
    EXPECT_EQ(ReadViewOptions("TraceWidth 0\nTraceWidth 2\n").traceWidth, 2);
    EXPECT_TRUE(ReadViewOptions("") == ViewOptions());
}

TEST(ViewOptions, TheColourOptionsAreKeptOnlyWhenOn) {
    ViewOptions o;
    EXPECT_EQ(WriteViewOptions(o).find("Colours"), std::string::npos);
    EXPECT_EQ(WriteViewOptions(o).find("LightPlot"), std::string::npos);
    o.safeColours = true;
    // The line ends on both sides tie the match to a whole line.
    EXPECT_NE(WriteViewOptions(o).find("\nSafeColours 1\n"), std::string::npos);
    EXPECT_TRUE(ReadViewOptions(WriteViewOptions(o)) == o);
    o.lightPlot = true;
    EXPECT_TRUE(ReadViewOptions(WriteViewOptions(o)) == o);
    o.safeColours = false;
    EXPECT_EQ(WriteViewOptions(o).find("SafeColours"), std::string::npos);
    EXPECT_TRUE(ReadViewOptions(WriteViewOptions(o)) == o);
    // Off by default, and a value that is not a flag leaves them off.
    EXPECT_FALSE(ReadViewOptions("").safeColours);
    EXPECT_FALSE(ReadViewOptions("").lightPlot);
    EXPECT_FALSE(ReadViewOptions("SafeColours 2\nLightPlot yes\n").safeColours);
    EXPECT_FALSE(ReadViewOptions("SafeColours 2\nLightPlot yes\n").lightPlot);
}

TEST(ViewOptions, ZoomStepsHoldAtTheEnds) {
    struct Case {
        int zoom;
        int direction;
        int next;
    };
    // At 100 and at 1 a step outwards changes nothing. A zoom that is not a step, such as 7, goes
    // on to the next step in the given direction, here 10.
    const Case cases[] = {{1, 1, 2},     {2, 1, 5},  {50, 1, 100}, {100, 1, 100},
                          {100, -1, 50}, {5, -1, 2}, {1, -1, 1},   {7, 1, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(NextSpectrumZoom(c.zoom, c.direction), c.next) << c.zoom << " " << c.direction;
    }
}

}  // namespace
}  // namespace Varnel
