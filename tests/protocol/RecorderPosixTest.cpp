// Failures only POSIX systems can stage: a device that is always full, and a
// folder removed while a file in it is still open (Windows refuses that).
#include "protocol/Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/AtomicFileDetail.h"
#include "support/FrameBuilder.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;
using Clock = Recorder::Clock;
using std::chrono::milliseconds;

// Samples depend on the seed, and channel 2 is the negative of channel 1: seed 1 gives 100 to 227
// and -100 to -227, while seed 2 starts at 200, so the two frames of a test differ.
DecodedFrame Frame(int seed) {
    DecodedFrame f;
    f.header = Testing::MakeHeader(128, 10);
    f.header.SetU32(12, 1000);
    f.header.SetU32(16, 1000);
    for (int i = 0; i < 128; ++i) {
        f.channel1.push_back(static_cast<std::int16_t>(seed * 100 + i));
        f.channel2.push_back(static_cast<std::int16_t>(-seed * 100 - i));
    }
    return f;
}

class RecorderFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suffix and the test name together keep one test's folder from colliding with
        // another's.
        m_dir = fs::temp_directory_path() /
                ("varnel-recorder-failure-" + TempFileSuffix() + "-" + info->name());
        fs::create_directories(m_dir);
        m_path = m_dir / "run.csv";
    }
    void TearDown() override {
        // With an error_code, remove_all reports file system errors instead of throwing, so a
        // failed cleanup doesn't fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path m_dir;
    fs::path m_path;
    const SampleCsvSource m_about{"Varnel Version 1.52", "2026-12-16 09:30:00", "COM3", 1, 1};
    const Clock::time_point m_t0{};
};

TEST_F(RecorderFailureTest, FullDiskStopsTheRecordingWithAReason) {
    Recorder recorder;
    ASSERT_TRUE(recorder.Start("/dev/full", m_about, m_t0));
    ASSERT_TRUE(recorder.Add(Frame(1), 1, 1, m_t0));
    // Start and Add both succeed on the full device; the failure surfaces only at this Tick, one
    // second in by the time passed to it, with no real waiting.
    EXPECT_FALSE(recorder.Tick(m_t0 + milliseconds(1000)));
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_NE(recorder.Error().find("disk full"), std::string::npos) << recorder.Error();
}

TEST_F(RecorderFailureTest, VanishedFolderStopsTheRecordingWithAReason) {
    Recorder recorder;
    ASSERT_TRUE(recorder.Start(m_path, m_about, m_t0));
    ASSERT_TRUE(recorder.Add(Frame(1), 1, 1, m_t0));
    // Has to succeed while the folder still exists, so that the later failure can be put down to
    // its removal.
    ASSERT_TRUE(recorder.Tick(m_t0 + milliseconds(1000)));
    fs::remove_all(m_dir);
    ASSERT_TRUE(recorder.Add(Frame(2), 1, 1, m_t0 + milliseconds(1500)));
    // POSIX still accepts writes to an open file whose name is gone, so a write error alone would
    // not reveal the loss.
    EXPECT_FALSE(recorder.Tick(m_t0 + milliseconds(2000)));
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_NE(recorder.Error().find("is gone"), std::string::npos) << recorder.Error();
}

}  // namespace
}  // namespace Varnel
