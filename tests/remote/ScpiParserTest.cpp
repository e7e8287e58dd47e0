/*
 * Turns SCPI lines into commands and compares the result with tables, then checks the helpers that
 * commands use on the parts: matching a header's short and long forms, reading numbers, booleans
 * and words, and writing numbers. Parsed lines go through Render, which flattens commands,
 * suffixes, parameters and the error code into one text, so that a case is just a line and the
 * text expected from it.
 */
#include "remote/ScpiParser.h"

#include <gtest/gtest.h>

#include <string>

#include "support/LocaleSupport.h"

namespace Varnel {
namespace {

// A parsed line written back as one text: each command as
// "<*|path with suffixes>[?](params|...)", commands joined by " ; ".
std::string Render(const ScpiLine& line) {
    // For "CHAN1:SCAL 2;PROB 10" this gives "CHAN#1:SCAL(2) ; CHAN#1:PROB(10)": the path is
    // written out in full for each command, which shows what a relative header took over from the
    // one before.
    std::string out;
    for (const ScpiCommand& c : line.commands) {
        if (!out.empty()) out += " ; ";
        for (std::size_t i = 0; i < c.path.size(); ++i) {
            if (i) out += ':';
            out += c.path[i].mnemonic;
            if (c.path[i].suffix) out += "#" + std::to_string(*c.path[i].suffix);
        }
        if (c.query) out += '?';
        out += '(';
        for (std::size_t i = 0; i < c.params.size(); ++i) out += (i ? "|" : "") + c.params[i];
        out += ')';
    }
    // The error comes last because it stopped the line: "*RST;;*CLS" gives "*RST() !-102", and a
    // line with nothing usable before the error gives "!-102" alone.
    if (line.error) out += (out.empty() ? "!" : " !") + std::to_string(line.error);
    return out;
}

// The line is a std::string and not a char pointer because some cases hold a zero byte, which
// would otherwise end the text early.
struct LineCase {
    std::string line;
    const char* parsed;
};

TEST(ScpiParser, SplitsLinesIntoCommands) {
    const LineCase cases[] = {
        {"*IDN?", "*IDN?()"},
        {"*idn?", "*IDN?()"},
        {"  *RST  ", "*RST()"},
        {"CHAN1:SCAL 0.4", "CHAN#1:SCAL(0.4)"},
        {"channel2:scale?", "CHANNEL#2:SCALE?()"},
        {":TRIG:SOUR CHAN2", "TRIG:SOUR(CHAN2)"},
        // A relative header after ';' keeps the path of the one before.
        {"CHAN1:SCAL 2;PROB 10", "CHAN#1:SCAL(2) ; CHAN#1:PROB(10)"},
        {"CHAN1:SCAL 2;:TIM:SCAL 1e-3", "CHAN#1:SCAL(2) ; TIM:SCAL(1e-3)"},
        // Common commands leave the path alone.
        {"SYST:ERR?;*IDN?;ERR?", "SYST:ERR?() ; *IDN?() ; SYST:ERR?()"},
        {"MEAS:VPP? CHAN1;FREQ? CHAN2", "MEAS:VPP?(CHAN1) ; MEAS:FREQ?(CHAN2)"},
        {"A:B 1, 2 ,\"x;y, z\"", "A:B(1|2|\"x;y, z\")"},
        {"", ""},
        {"   ", ""},
        // Errors stop the line; what came before still runs.
        {"*RST;;*CLS", "*RST() !-102"},
        {"CHAN1:SCAL 1,", "!-102"},
        {"CHAN1::SCAL 1", "!-102"},
        {"123", "!-102"},
        {"*", "!-102"},
        {"CHAN1:SCAL? x;*RST", "CHAN#1:SCAL?(x) ; *RST()"},
        {"A:B \"open", "!-102"},
        {"CHAN999999999:SCAL?", "!-114"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ?", "!-112"},
        {"CHAN1$SCAL 1", "!-102"},
        {std::string("\x00\xff\x01", 3), "!-102"},
        {std::string("*IDN?\x00", 6), "!-102"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(Render(ParseScpiLine(c.line)), c.parsed) << "line: " << c.line;
    }
}

// All 256 byte values in one line, beginning with zero. The very first byte is already an error,
// so no command may come out of the letters further on.
TEST(ScpiParser, TakesAnyBytesWithoutFailing) {
    std::string garbage;
    for (int i = 0; i < 256; ++i) garbage += static_cast<char>(i);
    const ScpiLine line = ParseScpiLine(garbage);
    EXPECT_EQ(line.error, -102);
    EXPECT_TRUE(line.commands.empty());
}

struct NodeCase {
    const char* pattern;
    const char* mnemonic;
    int suffix;  // 0: none
    bool matches;
};

// Capitals in a pattern are the short form and the whole word is the long one; anything between,
// such as CHANN, matches neither. A # allows a number but doesn't demand it, while the digits of
// SQ10 belong to the name itself.
TEST(ScpiParser, MatchesShortAndLongForms) {
    const NodeCase cases[] = {
        {"CHANnel#", "CHAN", 1, true},     {"CHANnel#", "CHANNEL", 2, true},
        {"CHANnel#", "CHAN", 0, true},     {"CHANnel#", "CHANN", 1, false},
        {"CHANnel#", "CHA", 1, false},     {"SCALe", "SCAL", 0, true},
        {"SCALe", "SCALE", 0, true},       {"SCALe", "SCAL", 1, false},
        {"SQ10", "SQ10", 0, true},         {"SQ10", "SQ", 0, false},
        {"*IDN", "*IDN", 0, true},         {"VAVerage", "VAV", 0, true},
        {"VAVerage", "VAVERAGE", 0, true}, {"VAVerage", "VAVER", 0, false},
    };
    for (const NodeCase& c : cases) {
        // Zero in the table means no suffix, which the parser itself reports as an empty optional.
        ScpiNode node{c.mnemonic, c.suffix ? std::optional<int>(c.suffix) : std::nullopt};
        EXPECT_EQ(MatchScpiNode(c.pattern, node), c.matches) << c.pattern << " " << c.mnemonic;
    }
}

TEST(ScpiParser, ReadsParameters) {
    EXPECT_EQ(ScpiNumber("0.25"), 0.25);
    EXPECT_EQ(ScpiNumber("+1e3"), 1000.0);
    EXPECT_EQ(ScpiNumber("-2.5E-3"), -0.0025);
    EXPECT_EQ(ScpiNumber("1,5"), std::nullopt);
    EXPECT_EQ(ScpiNumber("1 kHz"), std::nullopt);
    // The C library's strtod would accept inf and nan as numbers, so they have to be turned down
    // on purpose.
    EXPECT_EQ(ScpiNumber("inf"), std::nullopt);
    EXPECT_EQ(ScpiNumber("nan"), std::nullopt);
    EXPECT_EQ(ScpiNumber("+-1"), std::nullopt);
    EXPECT_EQ(ScpiNumber(""), std::nullopt);
    EXPECT_EQ(ScpiBoolean("on"), true);
    EXPECT_EQ(ScpiBoolean("0"), false);
    EXPECT_EQ(ScpiBoolean("2"), std::nullopt);
    std::optional<int> suffix;
    EXPECT_TRUE(ScpiWord("CHANnel#", "chan2", &suffix));
    EXPECT_EQ(suffix, 2);
    EXPECT_TRUE(ScpiWord("CHANnel#", "CHANNEL", &suffix));
    // The variable still held 2 from the call before; a word without a number has to empty it, or
    // the caller would act on an old channel.
    EXPECT_EQ(suffix, std::nullopt);
    EXPECT_FALSE(ScpiWord("CHANnel#", "CHAN2x"));
    EXPECT_TRUE(ScpiWord("SQ90", "sq90"));
    EXPECT_FALSE(ScpiWord("SQ90", "sq9"));
}

TEST(ScpiParser, WritesNumbersWithAFullStopInEveryLocale) {
    Testing::ScopedCommaLocale comma;
    // Without such a locale the checks below would pass and prove nothing, so its absence is a
    // failure.
    ASSERT_TRUE(comma.Active())
        << "no locale with a decimal comma (scripts/install-deps test makes de_DE.UTF-8)";
    EXPECT_EQ(ScpiFormat(0.5), "0.5");
    EXPECT_EQ(ScpiFormat(1000.0), "1000");
    EXPECT_EQ(ScpiFormat(-0.0025), "-0.0025");
    EXPECT_EQ(ScpiNumber("0.5"), 0.5);
    EXPECT_EQ(ScpiFormat(kScpiNotANumber), "9.91E+37");
    // Every answer reads back as the value it came from.
    for (double v : {1.0 / 3.0, 6.25e-5, 12345.678, -1e-9}) EXPECT_EQ(ScpiNumber(ScpiFormat(v)), v);
}

}  // namespace
}  // namespace Varnel
