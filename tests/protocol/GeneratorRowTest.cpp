/*
 * Pins down the text side of a generator's settings: typed volts to whole hundredths, a voltage
 * back to field text, and the summary note.
 */
#include "protocol/GeneratorRow.h"

#include <gtest/gtest.h>

#include <optional>

namespace Varnel {
namespace {

TEST(GeneratorRow, TypedAmplitudesFromZeroToOneAndAHalfVolts) {
    struct Case {
        const char* text;
        // Hundredths of a volt, so "0.05" is 5. An empty optional means the text is refused, which
        // keeps it apart from a valid "0".
        std::optional<int> hundredths;
    };
    const Case cases[] = {
        {"0.8", 80},
        {"0.80", 80},
        {".8", 80},
        {"1", 100},
        {"1.5", 150},
        {"0", 0},
        {"0.05", 5},
        {" 0.80 V", 80},
        {"1.50v", 150},
        {"1.51", std::nullopt},
        {"2", std::nullopt},
        {"10", std::nullopt},
        {"0.805", std::nullopt},
        {"-0.5", std::nullopt},
        {"0,8", std::nullopt},
        {"", std::nullopt},
        {"V", std::nullopt},
        {".", std::nullopt},
        {"0.8.0", std::nullopt},
        {"abc", std::nullopt},
        {"1e0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseAmplitudeVolts(c.text), c.hundredths) << '"' << c.text << '"';
    }
    // What the field shows reads back as itself, for every slider step.
    for (int h = 0; h <= 150; ++h) {
        // 0.29 * 100 lands just under 29 in binary, so cutting off where the round trip should
        // round could give 28.
        EXPECT_EQ(ParseAmplitudeVolts(FormatAmplitudeField(h / 100.0)), h) << h;
    }
}

TEST(GeneratorRow, TheNoteSaysWhatTheBoardWasSent) {
    EXPECT_EQ(GeneratorNote(1, 440.0, 80), "Sine 440 Hz 0.80 V");
    EXPECT_EQ(GeneratorNote(7, 1000.5, 150), "Sq 10% 1000.5 Hz 1.50 V");
    EXPECT_EQ(GeneratorNote(0, 1000.0, 50), "Off");
}

}  // namespace
}  // namespace Varnel
