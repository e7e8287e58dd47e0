// Another instrument's capture replayed through the simulated board is an
// outside signal on its inputs: digitised at the board's own range and sweep,
// clipped at the converter's ends like any signal, so the app's trace, labels
// and readout agree with the capture's true rate and volts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BoardModel.h"
#include "FrameReplay.h"
#include "analysis/Measurements.h"
#include "capture/SessionFiles.h"
#include "settings/AtomicFile.h"
#include "settings/AtomicFileDetail.h"
#include "sim/FrameBytes.h"

namespace Varnel::Sim {
namespace {

namespace fs = std::filesystem;
using Test::FrameBytes;
constexpr double kPi = 3.14159265358979323846;

// A 2 kHz sine of 1.5 V peak on a 0.25 V offset at 44.1 kHz, whose interval
// (22.68 us) no board header can say, as a sigrok session without our entry.
std::vector<float> Capture() {
    std::vector<float> v(4410);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float(0.25 + 1.5 * std::sin(2 * kPi * 2000.0 * double(i) / 44100.0));
    return v;
}

FrameMeasurements Measure(const std::vector<std::uint8_t>& bytes) {
    const FrameBytes f(bytes);
    std::vector<std::int16_t> a(f.ch[0].begin(), f.ch[0].end());
    std::vector<std::int16_t> b(f.ch[1].begin(), f.ch[1].end());
    return MeasureFrame(a, b, f.header);
}

TEST(ForeignReplay, ACaptureIsDigitisedAtTheBoardsRangeAndSweep) {
    const fs::path path =
        fs::temp_directory_path() / ("varnel-foreign-" + TempFileSuffix() + ".sr");
    ASSERT_TRUE(WriteFileAtomically(
        path,
        Testing::Zip({{"version", "2\n"},
                      {"metadata", "[device 1]\nsamplerate=44.1 kHz\ntotal analog=1\nanalog1=A0\n"},
                      {"analog-1-1-1", Testing::Floats(Capture())}})));
    FrameReplay replay;
    std::string error;
    ASSERT_TRUE(replay.Open(path, error)) << error;
    fs::remove(path);
    ASSERT_TRUE(replay.Foreign());

    BoardModel model;
    model.SetNoise(0);
    ASSERT_TRUE(model.Apply("%H3\r"));  // 1 mSec/div: 20 periods
    struct Case {
        const char* range;  // channel 1's
        bool clipped;
    };
    for (const Case& c : {Case{"%X4\r", false}, Case{"%X7\r", true}}) {
        SCOPED_TRACE(c.range);
        ASSERT_TRUE(model.Apply(c.range));
        model.SetRecordedInput(replay.NextInput());
        std::vector<std::uint8_t> bytes;
        model.BuildFrame(bytes);
        const FrameBytes f(bytes);
        // The board's own header: its range's scale and its sweep's interval.
        EXPECT_EQ(f.header.UvPerCnt1(), model.UvPerCount(0));
        EXPECT_EQ(f.header.SampleInterval(), model.SampleIntervalUs());
        const ChannelMeasurements m = Measure(bytes).channel[0];
        ASSERT_TRUE(m.frequencyHz);
        EXPECT_NEAR(*m.frequencyHz, 2000.0, 2.0);
        EXPECT_EQ(m.clipped, c.clipped);
        const auto [lo, hi] = std::minmax_element(f.ch[0].begin(), f.ch[0].end());
        if (c.clipped) {
            EXPECT_EQ(*hi, kCountMax);
            EXPECT_EQ(*lo, kCountMin);
        } else {
            // 1.75 V and -1.25 V, within a step of the capture's samples.
            EXPECT_NEAR(*hi * m.voltsPerCount, 1.75, 0.02);
            EXPECT_NEAR(*lo * m.voltsPerCount, -1.25, 0.02);
            EXPECT_NEAR(m.PeakToPeakVolts(), 3.0, 0.04);
        }
        // Channel 2 had nothing in the capture: it keeps the board's own signal.
        EXPECT_FALSE(f.header.SyncPos() >= 0);
    }
}

}  // namespace
}  // namespace Varnel::Sim
