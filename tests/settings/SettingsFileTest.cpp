/*
 * Checks the text form of the settings without opening a window. Text goes through ParseSettings,
 * which yields a list of entries, or through Load, which turns it into a whole record;
 * WriteSettings makes the opposite trip. Round trips compare records field by field, while tables
 * of single lines pin down what the parser keeps, limits or drops. The last test covers the number
 * formatting behind the amplitude values and labels, once in the starting locale and once with a
 * decimal comma.
 */
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <tuple>

#include "support/LocaleSupport.h"
#include "support/SettingsRecordLoad.h"

namespace Varnel {
namespace {

using Kind = SettingsEntry::Kind;

using Testing::RecordFields;

// The reader's tests feed only known keys.
SettingsRecord Load(std::string_view text) {
    // The count is checked with EXPECT because ASSERT needs a function that returns void. An
    // unknown key therefore fails the test but the record still comes back.
    int unknownKeys = 0;
    const SettingsRecord r = Testing::LoadRecord(text, &unknownKeys);
    EXPECT_EQ(unknownKeys, 0);
    return r;
}

// Only five fields are set; the other twenty values come from a default-constructed record. The
// text pins the key order, the spelling and the final line end, so a changed default or a moved
// key shows up here. The amplitude is written in volts: slider position 50 becomes 0.5.
TEST(SettingsFile, WritesTheDefaultRecordByteForByte) {
    SettingsRecord r;
    r.comPort = "COM3";
    r.winX = 300;
    r.winY = 140;
    r.winW = 1320;
    r.winH = 800;
    EXPECT_EQ(WriteSettings(r),
              "Scale1 0\nScale2 0\nSweep 3\nProbe1 0\nProbe2 0\nComPort COM3\nSyncSource 0\n"
              "SyncPolarity 0\nSyncPos 50\nSyncLevel 50\nHold 0\nFFT1 0\nFFT2 0\nScope1 1\n"
              "Scope2 1\nSigGen1Wave 0\nSigGen1Freq 1000\nSigGen1Ampl 0.5\nSigGen2Wave 0\n"
              "SigGen2Freq 1000\nSigGen2Ampl 0.5\nWinX 300\nWinY 140\nWinW 1320\nWinH 800\n");
}

// Apart from the window, the values differ from the defaults, so a key that is lost on the way
// cannot pass by chance. Several sit at the end of their range, such as scale 7, position 4000,
// level -2000 and waveform 11.
TEST(SettingsFile, SaveAndLoadGiveBackEveryValue) {
    SettingsRecord saved;
    saved.scale1 = 7;
    saved.scale2 = 5;
    saved.sweep = 0;
    saved.probe1 = 1;
    saved.probe2 = 1;
    saved.comPort = "COM 12";
    saved.syncSource = 1;
    saved.syncPolarity = 1;
    saved.syncPos = 4000;
    saved.syncLevel = -2000;
    saved.hold = true;
    saved.fft1 = true;
    saved.fft2 = true;
    saved.scope1 = false;
    saved.scope2 = false;
    saved.sigGen1Wave = 11;
    // The leading blank must come back too. One blank separates key and value, and what follows it
    // belongs to the value, even when that is another blank or, as for the second generator,
    // nothing.
    saved.sigGen1Freq = " 0.5";
    saved.sigGen1Ampl = 150;
    saved.sigGen2Wave = 9;
    saved.sigGen2Freq = "";
    saved.sigGen2Ampl = 7;
    saved.winX = -20;
    saved.winY = 0;
    saved.winW = 800;
    saved.winH = 600;
    for (std::string_view eol : {"\n", "\r\n"}) {
        const std::string text = WriteSettings(saved, eol);
        // Comparing records would not reveal a line written twice, since a repeated key just
        // overwrites the field. The entry count does.
        EXPECT_EQ(ParseSettings(text).size(), static_cast<std::size_t>(kSettingKeyCount));
        EXPECT_EQ(RecordFields(Load(text)), RecordFields(saved));
    }

    // Every amplitude slider position survives the trip through volts.
    for (int slider = 0; slider <= 150; ++slider) {
        // The two sliders run in opposite directions, so mixed-up generators are noticed at each
        // position but 75. Reading has to round: 0.29 times 100 is slightly below 29 in a double,
        // and cutting it off would bring slider 29 back as 28.
        SettingsRecord r;
        r.sigGen1Ampl = slider;
        r.sigGen2Ampl = 150 - slider;
        const SettingsRecord back = Load(WriteSettings(r));
        EXPECT_EQ(back.sigGen1Ampl, slider);
        EXPECT_EQ(back.sigGen2Ampl, 150 - slider);
    }
}

TEST(SettingsFile, ReadsEachLineByTheRulesOfItsKey) {
    // Integers are read as far as they go, so 3abc gives 3, and are dropped when out of range.
    // Amplitudes are limited instead: 2 V gives slider 150. A flag is on for exactly "1"; other
    // text still yields an entry, switched off. Keys are case sensitive and start in the first
    // column, so a leading blank makes an empty unknown key. A line with no blank after its key
    // yields nothing.
    struct Case {
        std::string_view line;
        bool kept = false;  // false: the line yields no entry
        Kind kind = Kind::Value;
        std::string_view keyText = {};
        std::string_view valueText = {};
        int intValue = 0;
        bool flag = false;
        // The number as read, while intValue carries the limited slider position: 0.125 V is 12.5
        // steps and rounds to 13.
        double volts = 0.0;
    };
    const Kind V = Kind::Value;
    const Kind U = Kind::UnknownKey;
    // clang-format off
    const Case cases[] = {
        // line                 kept  kind key          value          int      flag   volts
        {"SyncPos 3.7",           true, V, "SyncPos",     "3.7",         3,       false, 0},
        {"SyncPos 3abc",          true, V, "SyncPos",     "3abc",        3,       false, 0},
        {"SyncPos  +12",          true, V, "SyncPos",     " +12",        12,      false, 0},
        {"SyncPos 99999999999",   false},
        {"SyncPos abc",           false},
        {"SyncLevel +-5",         false},
        {"SyncPos ",              false},
        {"SyncPos 4001",          false},
        {"SyncLevel -2000",       true, V, "SyncLevel",   "-2000",       -2000,   false, 0},
        {"SyncLevel 2001",        false},
        {"Scale1 7",              true, V, "Scale1",      "7",           7,       false, 0},
        {"Scale1 8",              false},
        {"Scale2 -1",             false},
        {"Sweep 6",               false},
        {"Probe1 2",              false},
        {"SyncSource 2",          false},
        {"SyncPolarity -1",       false},
        {"SigGen1Wave 11",        true, V, "SigGen1Wave", "11",          11,      false, 0},
        {"SigGen2Wave 12",        false},
        {"WinX -2147483648",      true, V, "WinX",        "-2147483648", INT_MIN, false, 0},
        {"WinW 2147483648",       false},
        {"Hold 1",                true, V, "Hold",        "1",           0,       true,  0},
        {"Hold true",             true, V, "Hold",        "true",        0,       false, 0},
        {"Hold 1 ",               true, V, "Hold",        "1 ",          0,       false, 0},
        {"Scope2 0",              true, V, "Scope2",      "0",           0,       false, 0},
        {"ComPort COM 7",         true, V, "ComPort",     "COM 7",       0,       false, 0},
        {"ComPort ",              true, V, "ComPort",     "",            0,       false, 0},
        {"SigGen1Freq 1e3 Hz",    true, V, "SigGen1Freq", "1e3 Hz",      0,       false, 0},
        {"SigGen1Ampl 0.5",       true, V, "SigGen1Ampl", "0.5",         50,      false, 0.5},
        {"SigGen1Ampl -1",        true, V, "SigGen1Ampl", "-1",          0,       false, -1},
        {"SigGen2Ampl 2",         true, V, "SigGen2Ampl", "2",           150,     false, 2},
        {"SigGen2Ampl 0.125",     true, V, "SigGen2Ampl", "0.125",       13,      false, 0.125},
        {"SigGen2Ampl 1e300",     true, V, "SigGen2Ampl", "1e300",       150,     false, 1e300},
        {"SigGen2Ampl -1e300",    true, V, "SigGen2Ampl", "-1e300",      0,       false, -1e300},
        {"SigGen1Ampl nan",       false},
        {"SigGen1Ampl inf",       false},
        {"SigGen1Ampl 1e999",     false},
        {"scale1 3",              true, U, "scale1",      "3",           0,       false, 0},
        {" Scale1 3",             true, U, "",            "Scale1 3",    0,       false, 0},
        {"Scale1\t3",             false},
        {"Scale1=3",              false},
        // Carriage returns before the line end belong to the line end.
        {"SigGen1Freq 1000\r\r\n", true, V, "SigGen1Freq", "1000",  0, false, 0},
        {"ComPort COM3\r\r",        true, V, "ComPort",     "COM3",  0, false, 0},
        {"Hold 1\r\r\r\n",          true, V, "Hold",        "1",     0, true,  0},
        {"SigGen2Freq 5\r0\r\n",     true, V, "SigGen2Freq", "5\r0", 0, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        const std::vector<SettingsEntry> entries = ParseSettings(c.line);
        if (!c.kept) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        // This has to stop the test, because the next line takes the first element.
        ASSERT_EQ(entries.size(), 1u);
        const SettingsEntry& e = entries[0];
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.keyText, c.keyText);
        EXPECT_EQ(e.valueText, c.valueText);
        EXPECT_EQ(e.intValue, c.intValue);
        EXPECT_EQ(e.flag, c.flag);
        // Exact comparison works here because the text and the literal in the table round to the
        // same double.
        EXPECT_EQ(e.volts, c.volts);
        if (c.kind == Kind::Value) {
            EXPECT_STREQ(SettingKeyName(e.key), e.keyText.c_str());
        }
    }
}

TEST(SettingsFile, KeepsFileOrderAcrossLineEndsAndSkippedLines) {
    const std::string_view text =
        "SyncPos 10\r\n\r\nbogus\nComPort COM3\r\nWhatever 1\nSyncPos x\nSyncPos 20";
    // Of the seven lines, the empty one, "bogus" and "SyncPos x" yield no entry, which leaves
    // four. The unknown key stays in the list at its place, and the last line counts although
    // nothing ends it.
    const std::vector<SettingsEntry> entries = ParseSettings(text);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].key, SettingKey::SyncPos);
    EXPECT_EQ(entries[0].intValue, 10);
    EXPECT_EQ(entries[1].valueText, "COM3");
    EXPECT_EQ(entries[2].kind, Kind::UnknownKey);
    EXPECT_EQ(entries[2].keyText, "Whatever");
    EXPECT_EQ(entries[3].intValue, 20);
    // The parser keeps both entries for a repeated key; applying them in file order makes the
    // later one win.
    EXPECT_EQ(Load("SyncPos 10\nSyncPos 20\n").syncPos, 20);
}

TEST(SettingsFile, AValueFollowedByStrayCarriageReturnsSurvivesSaveAndLoad) {
    const SettingsRecord loaded = Load("SigGen1Freq 1000\r\r\nComPort COM3\r\r\n");
    EXPECT_EQ(loaded.sigGen1Freq, "1000");
    EXPECT_EQ(loaded.comPort, "COM3");
    EXPECT_EQ(RecordFields(Load(WriteSettings(loaded, "\n"))), RecordFields(loaded));
}

TEST(SettingsFile, FormatsAmplitudes) {
    // Slider steps are hundredths of a volt, printed with up to six significant digits and no
    // trailing zeros. INT_MAX therefore becomes 21474836.47 and then 2.14748e+07.
    const std::pair<int, std::string_view> values[] = {
        {50, "0.5"}, {100, "1"},   {125, "1.25"}, {7, "0.07"},
        {0, "0"},    {150, "1.5"}, {-50, "-0.5"}, {INT_MAX, "2.14748e+07"},
    };
    // Two decimals, rounded from the binary value: 0.125 is an exact tie and goes to the even
    // digit, and 1.005 is stored slightly below itself, so it gives 1.00.
    const std::pair<double, std::string_view> labels[] = {
        {0.5, "0.50V"}, {-1.0, "-1.00V"}, {2.0, "2.00V"}, {0.125, "0.12V"}, {1.005, "1.00V"},
    };
    auto check = [&] {
        for (const auto& [slider, text] : values) EXPECT_EQ(FormatAmplitudeValue(slider), text);
        for (const auto& [volts, text] : labels) EXPECT_EQ(FormatAmplitudeLabel(volts), text);
        // The longest label there can be for a finite number: a sign, 309 digits and ".00V" make
        // 314 characters, so a short fixed buffer would cut it.
        const std::string huge = FormatAmplitudeLabel(-DBL_MAX);
        EXPECT_EQ(huge.size(), 314u);
        EXPECT_EQ(huge.substr(0, 6), "-17976");
        EXPECT_EQ(huge.substr(huge.size() - 4), ".00V");
        EXPECT_EQ(ReadDouble(" 1.25V"), 1.25);
    };
    check();
    // Declared after the first run so that only the second one sees the comma. The C library's
    // number functions follow the locale and would turn 0.5 into "0,5", which no longer reads back
    // as the same file.
    Testing::ScopedCommaLocale comma;
    // Without such a locale the second run would merely repeat the first and prove nothing.
    ASSERT_TRUE(comma.Active())
        << "no locale with a decimal comma (scripts/install-deps test makes de_DE.UTF-8)";
    check();
}

}  // namespace
}  // namespace Varnel
