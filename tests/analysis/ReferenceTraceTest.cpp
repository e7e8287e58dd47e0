/*
 * Follows a reference trace from its making, out of a channel, a math result or a capture file,
 * through encoding and the per-slot files, to the counts and label it is drawn with. Stored builds
 * three differing traces that several tests share, so a change there shifts expectations in the
 * round trip, the damage cases and the labels. The tests that touch the disk use a fixture that
 * gives each one its own temporary folder and removes it afterwards.
 */
#include "analysis/ReferenceCapture.h"
#include "analysis/ReferenceTrace.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/CaptureFile.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;

std::vector<std::int16_t> Ramp(std::size_t n, int step) {
    std::vector<std::int16_t> s(n);
    // The remainder keeps the sign of the product. A positive step runs from -2000 up to at most
    // 1999 and starts again (step 37 gives 1996 at sample 108 and -1967 at 109), while a negative
    // step runs downwards from -2000.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>((int(i) * step) % 4000 - 2000);
    return s;
}

class ReferenceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps runs at the same time apart, and the test name does so for tests
        // within a run.
        m_dir = fs::temp_directory_path() /
                ("varnel-ref-" + std::to_string(std::random_device{}()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // The overload with an error code does not throw for a file system error, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path m_dir;
};

// What a store can hold: a channel, M with gaps in a unit of its own, a
// trace from a file.
std::vector<ReferenceTrace> Stored() {
    const std::vector<std::int16_t> a = Ramp(4096, 37);
    ReferenceTrace channel =
        ReferenceFromChannel(a.data(), a.size(), 1953e-6, 0, 3, 5e-6, 10, "2026-12-31 18:00:00");
    MathSettings product;
    product.on = true;
    product.operation = MathOperation::Product;
    MathTrace m;
    const std::vector<std::int16_t> b(a.size(), 3);  // within the quotient's guard too
    ComputeMath(product, a.data(), a.size(), 1953e-6, b.data(), b.size(), 976e-6, 5e-6, m);
    // Puts one gap at a known index; the drawing test looks at samples 4 and 5 for it.
    m.values[5] = std::numeric_limits<float>::quiet_NaN();
    ReferenceTrace math = ReferenceFromMath(m, product, 2, 5e-6, "2026-12-31 18:01:02");
    math.shown = false;
    // The sparse case: no sample interval, a probe factor of 1 and no time text. Its label leaves
    // all three out.
    ReferenceTrace one = ReferenceFromChannel(a.data(), 128, 25000e-6, 1, -1, 0.0, 1, "");
    return {channel, math, one};
}

TEST_F(ReferenceFiles, StoredTracesReadBackAsTheyWere) {
    const std::vector<ReferenceTrace> all = Stored();
    EXPECT_EQ(all[0].source, "CH1");
    // A division is 409.6 counts, so 1953 uV a count makes 799.9 mV.
    EXPECT_NEAR(all[0].scalePerDivision, 1953e-6 * 409.6, 1e-12);
    // Values are kept in volts: sample 10 is 370 - 2000 = -1630 counts, or about -3.183 V.
    EXPECT_FLOAT_EQ(all[0].values[10], float(((10 * 37) % 4000 - 2000) * 1953e-6));
    EXPECT_EQ(all[1].unit, "V\xC2\xB2");
    EXPECT_FALSE(all[1].prefixed);
    for (std::size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE(k);
        const ReferenceRead back = DecodeReference(EncodeReference(all[k]));
        ASSERT_TRUE(back.reference) << back.error;
        // The math trace has a NaN in it, and NaN is not equal to itself, so this equality has to
        // count matching gaps as equal.
        EXPECT_EQ(*back.reference, all[k]);
        // And through the folder beside config.cfg, one file a slot.
        const int slot = static_cast<int>(k % kReferenceSlots);
        std::string error;
        ASSERT_TRUE(SaveReferenceFile(m_dir, slot, all[k], error)) << error;
        // Slots count from zero in the code and from one in the file names, so slot 0 is R1.ref.
        EXPECT_TRUE(fs::exists(m_dir / "references" / ("R" + std::to_string(slot + 1) + ".ref")));
        const ReferenceRead loaded = LoadReferenceFile(m_dir, slot);
        ASSERT_TRUE(loaded.reference) << loaded.error;
        EXPECT_EQ(*loaded.reference, all[k]);
    }
    // Clearing a slot removes its file; a slot without one is empty, no error.
    std::string error;
    // Saving an empty trace is how a slot is cleared. The loop above has written slot 0, so there
    // is a file to remove.
    ASSERT_TRUE(SaveReferenceFile(m_dir, 0, ReferenceTrace{}, error)) << error;
    EXPECT_FALSE(fs::exists(ReferenceFilePath(m_dir, 0)));
    const ReferenceRead none = LoadReferenceFile(m_dir, 0);
    // An empty slot still returns a reference, one that is Empty; a missing reference is kept for
    // failures.
    ASSERT_TRUE(none.reference);
    EXPECT_TRUE(none.reference->Empty());
    EXPECT_EQ(none.error, "");
}

TEST_F(ReferenceFiles, DamagedFilesAreRefusedWithAReason) {
    const std::string good = EncodeReference(Stored()[0]);
    // Changes the first match in a good encoding, so that each case has a single defect. The check
    // inside cannot be an ASSERT, which needs a function returning void.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        const char* reason;
    };
    // Three cases change the point count: 4095 leaves one value too many, 5000 leaves too few, and
    // 99999 is refused as a number before any values are counted. Renaming the scale's key makes
    // it missing rather than unreadable, so the reason differs from that of a negative scale.
    const Case cases[] = {
        {"", "not a Varnel reference trace"},
        {"index,time_s\n1,2\n", "not a Varnel reference trace"},
        {good.substr(0, good.find("values")), "ends before its values"},
        {replaced("points=4096", "points=4095"), "more values than"},
        {replaced("points=4096", "points=5000"), "4096 of its 5000 points"},
        {replaced("points=4096", "points=99999"), "(points) cannot be read"},
        {replaced("scale_per_div=", "scale_per_div=-"), "(scale_per_div) cannot be read"},
        {replaced("probe=10", "probe=0"), "(probe) cannot be read"},
        {replaced("\nvalues\n", "\nvalues\nhello\n"), "is not a number"},
        {replaced("unit=V\n", "unit=a,b\n"), "(unit) cannot be read"},
        {replaced("scale_per_div", "scale"), "gives no scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const ReferenceRead r = DecodeReference(c.text);
        EXPECT_FALSE(r.reference);
        // Looks for a part of the message only, so the wording around the reason may change.
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
    // A damaged file in the folder says so and is left where it is.
    fs::create_directories(m_dir / "references");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(ReferenceFilePath(m_dir, 1)) << "# Varnel reference trace\npoints=3\n";
    const ReferenceRead r = LoadReferenceFile(m_dir, 1);
    EXPECT_FALSE(r.reference);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(fs::exists(ReferenceFilePath(m_dir, 1)));
    // A file standing where the folder should be: writing fails with a reason.
    const fs::path blocked = m_dir / "blocked";
    fs::create_directories(blocked);
    // A plain file already has the folder's name, so the folder cannot be created.
    std::ofstream(blocked / "references") << "a file";
    std::string error;
    EXPECT_FALSE(SaveReferenceFile(blocked, 0, Stored()[0], error));
    EXPECT_NE(error.find("Could not make the folder"), std::string::npos) << error;
}

TEST_F(ReferenceFiles, OneChannelOfACaptureFile) {
    SavedFrame c;
    c.frame.header = MakeFrameHeader(1000, 20);
    // The two channels get different scales, and only the first a probe factor, so a mix-up of
    // channels would show in the values or the probe.
    c.frame.header.SetUvPerCnt1(1171);
    c.frame.header.SetUvPerCnt2(25000);
    c.frame.channel1 = Ramp(1000, 7);
    c.frame.channel2 = Ramp(1000, -3);
    c.probeFactor1 = 10;
    for (const char* name : {"capture.sr", "capture.csv"}) {
        SCOPED_TRACE(name);
        const fs::path path = m_dir / name;
        std::string error;
        // The format follows from the path, so the same frame is written and read back in both
        // kinds of file.
        ASSERT_TRUE(WriteCapture(path, *CaptureFormatFor(path), {}, c, error)) << error;
        for (int channel = 0; channel < 2; ++channel) {
            const ReferenceRead r = ReferenceFromCapture(path, channel, "now");
            ASSERT_TRUE(r.reference) << r.error;
            const std::vector<std::int16_t>& s = channel == 0 ? c.frame.channel1 : c.frame.channel2;
            const double volts = (channel == 0 ? 1171 : 25000) * 1e-6;
            ASSERT_EQ(r.reference->values.size(), s.size());
            // Every 37th sample is compared, after the length has been checked in full.
            for (std::size_t i = 0; i < s.size(); i += 37) {
                EXPECT_FLOAT_EQ(r.reference->values[i], float(s[i] * volts));
            }
            EXPECT_DOUBLE_EQ(r.reference->sampleSeconds, 20e-6);
            EXPECT_EQ(r.reference->probe, channel == 0 ? 10 : 1);
            EXPECT_EQ(r.reference->source, std::string(name) + (channel == 0 ? " CH1" : " CH2"));
        }
    }
    const ReferenceRead missing = ReferenceFromCapture(m_dir / "none.sr", 0, "now");
    EXPECT_FALSE(missing.reference);
    EXPECT_FALSE(missing.error.empty());
    std::ofstream(m_dir / "junk.csv") << "not a capture\n";
    const ReferenceRead junk = ReferenceFromCapture(m_dir / "junk.csv", 0, "now");
    EXPECT_FALSE(junk.reference);
    EXPECT_NE(junk.error.find("not a Varnel sample file"), std::string::npos) << junk.error;
}

TEST(ReferenceTrace, DrawnAtItsOwnScaleAndLabelledWithItsSettings) {
    const std::vector<ReferenceTrace> all = Stored();
    // A channel's reference is drawn at the counts it was taken at (1953 uV a
    // count is 799.9 mV a division).
    std::vector<std::int16_t> counts;
    ReferenceDisplayCounts(all[0], counts);
    const std::vector<std::int16_t> a = Ramp(4096, 37);
    // One count of tolerance, as the counts are worked back from volts stored as floats.
    for (std::size_t i = 0; i < a.size(); i += 101) EXPECT_NEAR(counts[i], a[i], 1) << i;
    // A gap holds the value before it.
    ReferenceDisplayCounts(all[1], counts);
    // Sample 5 is the NaN set in Stored; it has no count of its own.
    EXPECT_EQ(counts[5], counts[4]);

    struct Case {
        int index;
        int slot;
        double frameSeconds;
        const char* label;
    };
    // The note about the time scale depends on the frame's interval: at 5 us it matches the trace
    // and is left out, at 10 us it appears. The slot changes only the leading R number.
    const Case cases[] = {
        {0, 0, 5e-6, "R1 CH1  799.9mV/div  5.000us/pt  probe 10x  2026-12-31 18:00:00"},
        {0, 1, 10e-6,
         "R2 CH1  799.9mV/div  5.000us/pt  probe 10x  2026-12-31 18:00:00  (own time scale)"},
        {2, 0, 5e-6, "R1 CH2  10.24V/div"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReferenceLabel(all[c.index], c.slot, c.frameSeconds), c.label);
    }
    // Eleven bytes, as the multiplication sign takes two. The literal is split so that the B after
    // it is not read as a hex digit.
    EXPECT_EQ(ReferenceLabel(all[1], 0, 5e-6).substr(0, 11),
              "R1 M A\xC3\x97"
              "B  ");
}

}  // namespace
}  // namespace Varnel
