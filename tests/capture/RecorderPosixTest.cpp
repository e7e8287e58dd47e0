// Failures only POSIX systems can stage: a file that can grow no further (the
// process's file size limit, which fails a write as a full disk does), and a
// folder removed while a file in it is still open (Windows refuses that).
#include "capture/Recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "capture/RecorderFixture.h"
#include "capture/SampleCsvReader.h"
#include "settings/AtomicFile.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;
using Clock = Recorder::Clock;
using std::chrono::milliseconds;

DecodedFrame Frame(int seed) {
    return Testing::RecorderFrame(seed);
}

// Writes beyond `bytes` fail for as long as it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_signal = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_signal);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

using RecorderFailureTest = Testing::RecorderFixture;

TEST_F(RecorderFailureTest, FullDiskStopsTheRecordingWithAReason) {
    Recorder recorder;
    // A device is no place for a recording (and /dev/full is always full).
    EXPECT_FALSE(recorder.Start("/dev/full", m_about, m_t0));
    EXPECT_NE(recorder.Error().find("It is a device"), std::string::npos) << recorder.Error();
    const FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Set());
    ASSERT_TRUE(recorder.Start(m_path, m_about, m_t0));
    ASSERT_TRUE(recorder.Add(Frame(1), 1, 1, m_t0));
    EXPECT_FALSE(recorder.Tick(m_t0 + milliseconds(1000)));
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_NE(recorder.Error().find("disk full"), std::string::npos) << recorder.Error();
}

// The disk fills in the middle of the sixth frame of twenty handed over at
// once: the file is cut back to the end of the fifth, reads back as five
// whole frames, and the message says five.
TEST_F(RecorderFailureTest, AFullDiskLeavesTheFileAtItsLastWholeFrame) {
    std::string expected = SampleCsvPreamble(m_about, Frame(0).header, true);
    std::size_t fiveAndAHalf = 0;
    for (int f = 0; f < 6; ++f) {
        const std::size_t before = expected.size();
        AppendFrameTime(expected, 0);  // all came at m_t0
        AppendSampleCsvRows(expected, Frame(f), f);
        if (f == 5) {
            fiveAndAHalf = before + (expected.size() - before) / 2;
            expected.resize(before);
        }
    }
    Recorder recorder;
    {
        const FileSizeLimit limit(fiveAndAHalf);
        ASSERT_TRUE(limit.Set());
        ASSERT_TRUE(recorder.Start(m_path, m_about, m_t0));
        for (int f = 0; f < 20; ++f) ASSERT_TRUE(recorder.Add(Frame(f), 1, 1, m_t0));
        EXPECT_FALSE(recorder.Tick(m_t0 + milliseconds(1000)));
    }
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(recorder.Frames(), 20u);
    EXPECT_EQ(recorder.SavedFrames(), 5u);
    EXPECT_FALSE(recorder.FileGone());
    EXPECT_EQ(ReadWholeFile(m_path), expected);
    EXPECT_EQ(RecordingKeptText(recorder),
              "run.csv holds the 5 whole frames written before; they can be opened.");
    std::ifstream in(m_path, std::ios::binary);
    SampleCsvReader reader(in);
    int read = 0;
    while (reader.Next()) ++read;
    EXPECT_EQ(read, 5);
    EXPECT_EQ(reader.Error(), "");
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
    EXPECT_TRUE(recorder.FileGone());
    EXPECT_EQ(RecordingKeptText(recorder), "Nothing of the recording was kept.");
}

}  // namespace
}  // namespace Varnel
