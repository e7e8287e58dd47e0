// A recording stepped through a frame at a time: its index finds every whole
// frame, and each frame read through it is the one recorded, measured as
// such.
#include "capture/RecordingIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "analysis/Measurements.h"
#include "capture/Recorder.h"
#include "capture/SampleCsv.h"
#include "capture/SampleCsvReader.h"
#include "protocol/FrameEncoder.h"
#include "settings/AtomicFile.h"
#include "settings/AtomicFileDetail.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;
// The tone's phase is worked out from this value, and a frame lasts 4 ms, so frame f holds exactly
// 4 x (f + 1) periods.
constexpr double kPi = 3.14159265358979323846;

// Frame f holds a sine of (f + 1) kHz at 4 us a sample.
DecodedFrame ToneFrame(int f) {
    DecodedFrame frame;
    // The header says 1000 points, which has to agree with the 1000 counts pushed to each channel
    // below.
    frame.header = MakeFrameHeader(1000, 4);
    frame.header.SetUvPerCnt1(1000);
    frame.header.SetUvPerCnt2(1000);
    for (int i = 0; i < 1000; ++i) {
        // Rounding to whole counts keeps the tone close enough to measure: the peak is 1500
        // counts, or 1.5 V at 1000 uV per count.
        frame.channel1.push_back(static_cast<std::int16_t>(
            std::lround(1500.0 * std::sin(2 * kPi * (f + 1) * 1000.0 * i * 4e-6))));
        // A flat level that names the frame: frame 3 holds 30 throughout, so a frame mixed up with
        // its neighbour shows on this channel too.
        frame.channel2.push_back(static_cast<std::int16_t>(f * 10));
    }
    return frame;
}

// Gives each test a file of five whole frames at m_path. Tests overwrite that file freely, while
// m_text keeps the starting text to cut, extend or put back.
class RecordingIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = fs::temp_directory_path() / ("varnel-index-" + TempFileSuffix() + ".csv");
        const SampleCsvSource about{"Varnel", "2026-12-16 09:30:00", "COM3", 1, 1};
        // The last argument asks for a frame column, which the index needs to tell frames apart.
        // The rows below are appended without any frame times, and the test of recorded times
        // relies on that.
        m_text = SampleCsvPreamble(about, ToneFrame(0).header, true);
        for (int f = 0; f < 5; ++f) AppendSampleCsvRows(m_text, ToneFrame(f), f);
        ASSERT_TRUE(WriteFileAtomically(m_path, m_text));
    }
    void TearDown() override { fs::remove(m_path); }

    // Builds the index of whatever m_path holds now, with a stop flag that stays false. The reason
    // for a refusal is copied out when the caller passes somewhere to put it.
    std::optional<RecordingIndex> Index(std::string* error = nullptr) {
        std::atomic<bool> stop{false};
        std::atomic<std::uint64_t> bytes{0};
        std::string why;
        auto index = RecordingIndex::Build(m_path, stop, bytes, why);
        if (error) *error = why;
        if (index) {
            // A finished index must have counted the file to its last byte. A refused one may end
            // early, so the count is compared on success alone.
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
    // The order jumps back and forth, so a read that leaned on where the previous one ended would
    // return the wrong frame.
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
        // Frame 4 must measure 5000 Hz within 1 Hz; the next tone is 1000 Hz away, so no other
        // frame can pass for it.
        EXPECT_NEAR(*m.channel[0].frequencyHz, (f + 1) * 1000.0, 1.0);
    }
    // Frames run from 0 to 4, so 5 is the first number past the end and must give no capture.
    EXPECT_FALSE(ReadRecordingFrame(m_path, *index, 5).capture);
}

// A recording killed mid-frame: the cut frame is not one of its frames.
TEST_F(RecordingIndexTest, AFrameCutShortIsNotCounted) {
    // Ten bytes take the last row's final field, ",0.040000" and its line end; 3000 bytes take
    // many rows. Both cuts fall inside frame 4 and leave frames 0 to 3 whole.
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
    // The flag is already set when Build starts, so the scan has to give up the first time it
    // looks.
    std::atomic<bool> stop{true};
    std::atomic<std::uint64_t> bytes{0};
    std::string error;
    // A megabyte at least, so the scan looks at the stop flag on its way.
    std::string big = m_text;
    // Frame numbers go on from the fixture's five while the tones repeat, so the text stays one
    // continuous recording until it passes 3 MiB.
    for (int f = 5; big.size() < (3u << 20); ++f) AppendSampleCsvRows(big, ToneFrame(f % 5), f);
    ASSERT_TRUE(WriteFileAtomically(m_path, big));
    EXPECT_FALSE(RecordingIndex::Build(m_path, stop, bytes, error));
    // Fewer bytes than the file holds shows that the scan broke off, not that it read everything
    // and then failed.
    EXPECT_LT(bytes.load(), big.size());

    // This goes through Index, whose stop flag is false, so the refusal can come from the contents
    // alone.
    ASSERT_TRUE(WriteFileAtomically(m_path, "index,time_s\n0,0\n"));
    EXPECT_FALSE(Index(&error));
    EXPECT_EQ(error, "It is not a Varnel recording (no frame column).");
}

// A recording made by the recorder keeps each frame's time: the index, a
// frame read through it and the file read straight through all give it.
// Frames of a file made before (the fixture's, without times) have none.
TEST_F(RecordingIndexTest, EachRecordedFrameKeepsTheTimeItCame) {
    using std::chrono::milliseconds;
    // The recorder's clock starts at three hours, not zero, so times stored without subtracting
    // the start would be far off the expected ones.
    const Recorder::Clock::time_point t0{std::chrono::hours(3)};
    // Milliseconds after t0, unevenly spaced so that no fixed step could reproduce them; the last
    // two are 1 ms apart. The file gives microseconds: 250 becomes 250000.
    const int at[] = {0, 250, 750, 12400, 12401};
    Recorder recorder;
    ASSERT_TRUE(recorder.Start(m_path, {"Varnel", "2026-12-16 09:30:00", "COM3", 1, 1}, t0));
    for (int f = 0; f < 5; ++f)
        ASSERT_TRUE(recorder.Add(ToneFrame(f), 1, 1, t0 + milliseconds(at[f])));
    // Stopping comes before indexing, since Index compares the bytes it read with the size of the
    // file.
    recorder.Stop();

    const std::optional<RecordingIndex> index = Index();
    ASSERT_TRUE(index);
    ASSERT_EQ(index->Frames(), 5u);
    std::ifstream in(m_path, std::ios::binary);
    SampleCsvReader reader(in);
    // Two ways of reading run side by side: the index fetches frames from 4 down to 0 while the
    // reader goes straight through from 0 to 4.
    for (std::size_t f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(index->TimeMicros(f), std::int64_t(at[f]) * 1000);
        const CaptureRead read = ReadRecordingFrame(m_path, *index, 4 - f);
        ASSERT_TRUE(read.capture) << read.error;
        EXPECT_EQ(read.capture->timeMicros, std::int64_t(at[4 - f]) * 1000);
        EXPECT_EQ(read.capture->frame.channel1, ToneFrame(int(4 - f)).channel1);
        const std::optional<SavedFrame> next = reader.Next();
        ASSERT_TRUE(next) << reader.Error();
        EXPECT_EQ(next->timeMicros, std::int64_t(at[f]) * 1000);
        EXPECT_EQ(next->frame.channel2, ToneFrame(int(f)).channel2);
    }
    // No sixth frame and an empty error together mean the reader reached a proper end, not a row
    // it could not read.
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.Error(), "");
    // Windows replaces no file that is still open.
    in.close();

    ASSERT_TRUE(WriteFileAtomically(m_path, m_text));
    const std::optional<RecordingIndex> old = Index();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Frames(), 5u);
    // A missing time is an empty optional and not zero, because zero is a real time: the first
    // recorded frame above has it.
    EXPECT_FALSE(old->TimeMicros(2));
    EXPECT_FALSE(ReadRecordingFrame(m_path, *old, 2).capture->timeMicros);
}

// While a long recording is being indexed, the frames found so far are
// whole and can be read; the last one being read is not among them yet.
TEST_F(RecordingIndexTest, FramesFoundSoFarCanBeReadWhileIndexing) {
    std::string big = SampleCsvPreamble({"Varnel", "", "", 1, 1}, ToneFrame(0).header, true);
    int frames = 0;
    // Frames are stamped 50 ms apart, so frame 3 carries 150000. Growing past 4 MiB gives Build
    // enough to read that it reports several times on the way.
    for (; big.size() < (4u << 20); ++frames) {
        AppendFrameTime(big, std::int64_t(frames) * 50000);
        AppendSampleCsvRows(big, ToneFrame(frames % 5), frames);
    }
    ASSERT_TRUE(WriteFileAtomically(m_path, big));
    std::vector<std::size_t> told;
    std::vector<std::string> problems;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> bytes{0};
    std::string error;
    const std::optional<RecordingIndex> index = RecordingIndex::Build(
        m_path, stop, bytes, error, [&](const RecordingIndex& sofar, std::size_t whole) {
            // The callback gets a count, so the newest whole frame is whole - 1. It has to be at
            // least 1, or the subtraction would wrap around.
            told.push_back(whole);
            // The whole ones read back as the frames they are.
            const CaptureRead read = ReadRecordingFrame(m_path, sofar, whole - 1);
            // The missing capture is tested first, so the frame is not looked at when there is
            // none. Faults are collected and judged after Build returns.
            if (!read.capture ||
                read.capture->frame.channel1 != ToneFrame(int(whole - 1) % 5).channel1)
                problems.push_back(std::to_string(whole - 1) + ": " + read.error);
        });
    ASSERT_TRUE(index) << error;
    EXPECT_EQ(index->Frames(), std::size_t(frames));
    ASSERT_GE(told.size(), 3u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LT(told.back(), index->Frames());
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();

    // On its thread: told as it goes, then done, the frames the same.
    std::mutex lock;
    // These are declared ahead of the background index, so they are destroyed after it and its
    // callbacks never refer to something already gone.
    std::condition_variable changed;
    bool done = false;
    std::size_t grew = 0;
    BackgroundIndex background(
        m_path,
        [&] {
            const std::lock_guard<std::mutex> hold(lock);
            done = true;
            changed.notify_all();
        },
        [&] {
            const std::lock_guard<std::mutex> hold(lock);
            ++grew;
        });
    {
        std::unique_lock<std::mutex> hold(lock);
        // The condition also covers indexing that finished before this wait began, when the
        // notification would have come too early to be heard.
        changed.wait(hold, [&] { return done; });
    }
    EXPECT_GE(grew, 2u);
    EXPECT_EQ(background.PercentRead(), 100);
    EXPECT_EQ(background.SoFar().Frames(), std::size_t(frames));
    const std::optional<RecordingIndex> taken = background.Take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->TimeMicros(std::size_t(frames - 1)), std::int64_t(frames - 1) * 50000);
}

TEST(RecordingFrameTextTest, SaysTheFrameItsTimeAndHowFarTheIndexIs) {
    struct Case {
        std::size_t frame, frames;
        std::optional<std::int64_t> time;
        std::optional<int> percent;
        const char* text;
    };
    // Frames count from 0 inside and from 1 in the text. Times round to hundredths with halves
    // going up: 12395000 us reads 12.40 s, while 4999 us stays 0.00 s. While a percentage is given
    // the total is left out, since it is still growing.
    const Case cases[] = {
        {2, 172, std::nullopt, std::nullopt, "Frame 3 of 172"},
        {2, 172, 12395000, std::nullopt, "Frame 3 of 172  12.40 s"},
        {0, 2, 4999, std::nullopt, "Frame 1 of 2  0.00 s"},
        {0, 2, 3723005000, std::nullopt, "Frame 1 of 2  3723.01 s"},
        {9, 40, 450000, 40, "Frame 10  0.45 s  Indexing... 40 %"},
        {0, 0, std::nullopt, 0, "Frame 1  Indexing... 0 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingFrameText(c.frame, c.frames, c.time, c.percent), c.text);
}

}  // namespace
}  // namespace Varnel
