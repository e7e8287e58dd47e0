// Failures only POSIX systems can stage: a device that is always full, and a
// folder removed while a file in it is still open (Windows refuses that).
#include "capture/Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "capture/RecorderFixture.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;
using Clock = Recorder::Clock;
using std::chrono::milliseconds;

DecodedFrame Frame(int seed) {
    return Testing::RecorderFrame(seed);
}

using RecorderFailureTest = Testing::RecorderFixture;

TEST_F(RecorderFailureTest, FullDiskStopsTheRecordingWithAReason) {
    Recorder recorder;
    ASSERT_TRUE(recorder.Start("/dev/full", m_about, m_t0));
    ASSERT_TRUE(recorder.Add(Frame(1), 1, 1, m_t0));
    EXPECT_FALSE(recorder.Tick(m_t0 + milliseconds(1000)));
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_NE(recorder.Error().find("disk full"), std::string::npos) << recorder.Error();
}

TEST_F(RecorderFailureTest, VanishedFolderStopsTheRecordingWithAReason) {
    Recorder recorder;
    ASSERT_TRUE(recorder.Start(m_path, m_about, m_t0));
    ASSERT_TRUE(recorder.Add(Frame(1), 1, 1, m_t0));
    ASSERT_TRUE(recorder.Tick(m_t0 + milliseconds(1000)));
    fs::remove_all(m_dir);
    ASSERT_TRUE(recorder.Add(Frame(2), 1, 1, m_t0 + milliseconds(1500)));
    EXPECT_FALSE(recorder.Tick(m_t0 + milliseconds(2000)));
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_NE(recorder.Error().find("is gone"), std::string::npos) << recorder.Error();
}

}  // namespace
}  // namespace Varnel
