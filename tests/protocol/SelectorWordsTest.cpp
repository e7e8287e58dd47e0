/*
 * Checks that typed text for the scale and sweep selectors resolves to a position in kScaleWords
 * or kSweepWords, or to nothing. Each test runs a table of spellings, then passes the selector's
 * own words back through the parser. The tables fix positions as well as spellings, so reordering
 * either word list breaks them.
 */
#include "protocol/SelectorWords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Varnel {
namespace {

TEST(SelectorWords, ScalesByWordOrIndex) {
    struct Case {
        const char* text;
        // Text without a unit can go either way: "6" is an index, while "4.0" is read as volts and
        // gives 1.
        std::optional<int> index;
    };
    const Case cases[] = {
        {"4.8V", 0},
        {"0.4V", 6},
        {"0.2v", 7},
        {" 0.4 V ", 6},
        {"0.40V", 6},
        {"4.0V", 1},
        {"4V", 1},
        {"4.0", 1},
        {"6", 6},
        {"0", 0},
        {"7", 7},
        // An index beyond the list, a value no selector has, or anything else.
        {"8", std::nullopt},
        {"0.3V", std::nullopt},
        {"-0.4V", std::nullopt},
        {"", std::nullopt},
        {"V", std::nullopt},
        {"0,4V", std::nullopt},
        {"0.4mV", std::nullopt},
        {"1e0V", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseScaleWord(c.text), c.index) << '"' << c.text << '"';
    // Each selector word reads back as its own index.
    for (std::size_t i = 0; i < kScaleWords.size(); ++i) {
        EXPECT_EQ(ParseScaleWord(kScaleWords[i]), static_cast<int>(i));
    }
}

TEST(SelectorWords, SweepsByWordOrIndex) {
    struct Case {
        const char* text;
        // A bare whole number is an index, not a time: "1" gives 1, though "1ms" gives 3. "2ms" is
        // refused rather than moved to a neighbour, 1 ms (3) or 4 ms (4).
        std::optional<int> index;
    };
    const Case cases[] = {
        {"1ms", 3},
        {"1 mSec/div", 3},
        {"1000us", 3},
        {"0.25ms", 2},
        {"250us", 2},
        {"62.5us", 1},
        {"62.5 uSec/div", 1},
        {"4ms", 4},
        {"16MS", 5},
        {"X-Y", 0},
        {"xy", 0},
        {"5", 5},
        {"0", 0},
        {"2ms", std::nullopt},
        {"1", 1},
        {"6", std::nullopt},
        {"1s", std::nullopt},
        {"1", 1},
        {"ms", std::nullopt},
        {"1 m", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseSweepWord(c.text), c.index) << '"' << c.text << '"';
    for (std::size_t i = 0; i < kSweepWords.size(); ++i) {
        EXPECT_EQ(ParseSweepWord(kSweepWords[i]), static_cast<int>(i));
    }
}

}  // namespace
}  // namespace Varnel
