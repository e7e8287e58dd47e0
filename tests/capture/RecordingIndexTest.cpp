// A recording stepped through a frame at a time: its index finds every whole
// frame, and each frame read through it is the one recorded, measured as
// such.
#include "capture/RecordingIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/Measurements.h"
#include "capture/SampleCsv.h"
#include "protocol/FrameEncoder.h"
#include "settings/AtomicFile.h"
#include "settings/AtomicFileDetail.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;

// Frame f holds a sine of (f + 1) kHz at 4 us a sample.
DecodedFrame ToneFrame(int f) {
    DecodedFrame frame;
    frame.header = MakeFrameHeader(1000, 4);
    frame.header.SetUvPerCnt1(1000);
    frame.header.SetUvPerCnt2(1000);
    for (int i = 0; i < 1000; ++i) {
        frame.channel1.push_back(static_cast<std::int16_t>(
            std::lround(1500.0 * std::sin(2 * kPi * (f + 1) * 1000.0 * i * 4e-6))));
        frame.channel2.push_back(static_cast<std::int16_t>(f * 10));
    }
    return frame;
}

class RecordingIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = fs::temp_directory_path() / ("varnel-index-" + TempFileSuffix() + ".csv");
        const SampleCsvSource about{"Varnel", "2026-12-16 09:30:00", "COM3", 1, 1};
        m_text = SampleCsvPreamble(about, ToneFrame(0).header, true);
        for (int f = 0; f < 5; ++f) AppendSampleCsvRows(m_text, ToneFrame(f), f);
        ASSERT_TRUE(WriteFileAtomically(m_path, m_text));
    }
    void TearDown() override { fs::remove(m_path); }

    std::optional<RecordingIndex> Index(std::string* error = nullptr) {
        std::atomic<bool> stop{false};
        std::atomic<std::uint64_t> bytes{0};
        std::string why;
        auto index = RecordingIndex::Build(m_path, stop, bytes, why);
        if (error) *error = why;
        if (index) {
            EXPECT_EQ(bytes.load(), fs::file_size(m_path));
        }
        return index;
    }

    fs::path m_path;
    std::string m_text;
};

TEST_F(RecordingIndexTest, EachFrameIsReadAndMeasuredOnItsOwn) {
    const std::optional<RecordingIndex> index = Index();
    ASSERT_TRUE(index);
    ASSERT_EQ(index->Frames(), 5u);
    for (const std::size_t f : {3u, 0u, 4u, 1u, 2u}) {
        SCOPED_TRACE(f);
        const CaptureRead read = ReadRecordingFrame(m_path, *index, f);
        ASSERT_TRUE(read.capture) << read.error;
        const DecodedFrame expected = ToneFrame(int(f));
        EXPECT_EQ(read.capture->frame.channel1, expected.channel1);
        EXPECT_EQ(read.capture->frame.channel2, expected.channel2);
        const FrameMeasurements m = MeasureFrame(
            read.capture->frame.channel1, read.capture->frame.channel2, read.capture->frame.header);
        ASSERT_TRUE(m.channel[0].frequencyHz);
        EXPECT_NEAR(*m.channel[0].frequencyHz, (f + 1) * 1000.0, 1.0);
    }
    EXPECT_FALSE(ReadRecordingFrame(m_path, *index, 5).capture);
}

// A recording killed mid-frame: the cut frame is not one of its frames.
TEST_F(RecordingIndexTest, AFrameCutShortIsNotCounted) {
    for (const std::size_t cut : {m_text.size() - 10, m_text.size() - 3000}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteFileAtomically(m_path, m_text.substr(0, cut)));
        const std::optional<RecordingIndex> index = Index();
        ASSERT_TRUE(index);
        EXPECT_EQ(index->Frames(), 4u);
        EXPECT_TRUE(ReadRecordingFrame(m_path, *index, 3).capture);
    }
}

TEST_F(RecordingIndexTest, WhatIsNoRecordingOrIsStoppedGivesNoIndex) {
    std::atomic<bool> stop{true};
    std::atomic<std::uint64_t> bytes{0};
    std::string error;
    // A megabyte at least, so the scan looks at the stop flag on its way.
    std::string big = m_text;
    for (int f = 5; big.size() < (3u << 20); ++f) AppendSampleCsvRows(big, ToneFrame(f % 5), f);
    ASSERT_TRUE(WriteFileAtomically(m_path, big));
    EXPECT_FALSE(RecordingIndex::Build(m_path, stop, bytes, error));
    EXPECT_LT(bytes.load(), big.size());

    ASSERT_TRUE(WriteFileAtomically(m_path, "index,time_s\n0,0\n"));
    EXPECT_FALSE(Index(&error));
    EXPECT_EQ(error, "It is not a Varnel recording (no frame column).");
}

}  // namespace
}  // namespace Varnel
