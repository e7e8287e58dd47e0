/*
 * Compares whole caption lines, spaces included, for two shown channels and then for one hidden
 * channel with measurements added.
 */
#include "display/PictureCaption.h"

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(PictureCaption, SaysWhenWhereAndTheScalesOfTheShownChannels) {
    PictureCaptionFacts facts;
    facts.localTime = "2026-12-16 09:30:00";
    facts.source = "COM3";
    facts.channels[0] = {true, "4.8V", 10};
    facts.channels[1] = {true, "480mV", 1};
    facts.timePerDivision = "1 mSec/div";
    EXPECT_EQ(PictureCaptionLines(facts),
              (std::vector<std::string>{"2026-12-16 09:30:00   COM3",
                                        "CH1 4.8V/div, probe 10x   CH2 480mV/div, probe 1x   "
                                        "1 mSec/div"}));

    // A hidden channel is left out; measurement lines follow, one each.
    facts.channels[0].shown = false;
    // With no source, the three spaces that would set it off from the time must go too, so the
    // first line ends at the time.
    facts.source.clear();
    facts.measurementLines = {"CH2 Vpp 1.02 V", "CH2 f 1.000 kHz"};
    EXPECT_EQ(
        PictureCaptionLines(facts),
        (std::vector<std::string>{"2026-12-16 09:30:00", "CH2 480mV/div, probe 1x   1 mSec/div",
                                  "CH2 Vpp 1.02 V", "CH2 f 1.000 kHz"}));
}

}  // namespace
}  // namespace Varnel
