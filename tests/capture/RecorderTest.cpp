/*
 * Drives a recorder through times handed in by the test, so nothing here sleeps, and reads the
 * file back from disk while the recording is still open. Frames go in with Add, reach the file by
 * Tick or Stop, and are compared with freshly built ones of the same seed. A start that must fail
 * and the text of the status line are checked apart from that.
 */
#include "capture/Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture/CaptureFile.h"
#include "capture/RecorderFixture.h"
#include "capture/SampleCsvReader.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;
using Clock = Recorder::Clock;
using std::chrono::milliseconds;

DecodedFrame Frame(int seed) {
    return Testing::RecorderFrame(seed);
}

// Reading ends at the first empty result, which a failure gives as well as the end of the file;
// only the error text tells the two apart.
std::vector<SavedFrame> ReadAll(const fs::path& path, std::string* error = nullptr) {
    std::ifstream in(path, std::ios::binary);
    SampleCsvReader reader(in);
    std::vector<SavedFrame> frames;
    while (auto c = reader.Next()) frames.push_back(*c);
    if (error) *error = reader.Error();
    return frames;
}

using RecorderTest = Testing::RecorderFixture;

TEST_F(RecorderTest, WhatArrivedUpToTheLastSecondIsReadableWhileRecording) {
    Recorder recorder;
    ASSERT_TRUE(recorder.Start(m_path, m_about, m_t0));
    ASSERT_TRUE(recorder.Add(Frame(1), 10, 1, m_t0 + milliseconds(100)));
    ASSERT_TRUE(recorder.Add(Frame(2), 10, 1, m_t0 + milliseconds(600)));
    // Less than a second in: nothing need have reached the file yet.
    EXPECT_TRUE(ReadAll(m_path).empty());
    ASSERT_TRUE(recorder.Tick(m_t0 + milliseconds(1000)));
    // No Tick follows this frame, so it is still missing from the read below and only Stop brings
    // it to the file.
    ASSERT_TRUE(recorder.Add(Frame(3), 10, 1, m_t0 + milliseconds(1200)));
    // The program "killed" here: the file is read as it is on disk.
    const std::vector<SavedFrame> seen = ReadAll(m_path);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].frame.channel1, Frame(1).channel1);
    EXPECT_EQ(seen[1].frame.channel2, Frame(2).channel2);
    EXPECT_EQ(seen[1].probeFactor1, 10);

    recorder.Stop();
    EXPECT_EQ(ReadAll(m_path).size(), 3u);
    EXPECT_EQ(recorder.Frames(), 3u);
    EXPECT_EQ(recorder.Bytes(), fs::file_size(m_path));
    // Elapsed time is cut to whole seconds, not rounded: 3999 ms gives 3.
    EXPECT_EQ(recorder.Elapsed(m_t0 + milliseconds(3999)), std::chrono::seconds(3));
    EXPECT_FALSE(recorder.Add(Frame(4), 1, 1, m_t0 + milliseconds(5000)));
}

TEST_F(RecorderTest, AFileThatCannotBeMadeIsRefusedAtOnce) {
    Recorder recorder;
    // Nothing creates the "missing" folder, so the file cannot be opened.
    EXPECT_FALSE(recorder.Start(m_dir / "missing" / "run.csv", m_about, m_t0));
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_NE(recorder.Error().find("Could not create"), std::string::npos);
}

TEST(RecordingIndicator, ShowsTimeFramesAndSize) {
    const struct {
        long long seconds;
        std::uint64_t frames, bytes;
        const char* text;
    } cases[] = {
        {0, 0, 0, "REC 00:00:00  0 frames  0.0 MB"},
        {3723, 2600, 12'345'678, "REC 01:02:03  2600 frames  12.3 MB"},
        {90000, 123456, 512'600'000, "REC 25:00:00  123456 frames  513 MB"},
    };
    // Hours run on past a day: 90000 s is 25:00:00. A megabyte is 1,000,000 bytes, so 12,345,678
    // bytes show as 12.3 MB, while 512,600,000 round to 513 without a decimal.
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingIndicator(std::chrono::seconds(c.seconds), c.frames, c.bytes), c.text);
    }
}

}  // namespace
}  // namespace Varnel
