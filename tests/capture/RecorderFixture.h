#pragma once
// What the recorder tests share: a small frame that tells its seed apart, and
// a fixture with a folder of its own for each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "capture/Recorder.h"
#include "capture/SampleCsv.h"
#include "protocol/FrameEncoder.h"
#include "settings/AtomicFileDetail.h"

namespace Varnel::Testing {

inline DecodedFrame RecorderFrame(int seed) {
    DecodedFrame f;
    f.header = MakeFrameHeader(128, 10);
    f.header.SetUvPerCnt1(1000);
    f.header.SetUvPerCnt2(1000);
    for (int i = 0; i < 128; ++i) {
        f.channel1.push_back(static_cast<std::int16_t>(seed * 100 + i));
        f.channel2.push_back(static_cast<std::int16_t>(-seed * 100 - i));
    }
    return f;
}

class RecorderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("varnel-recorder-" + TempFileSuffix() + "-" + info->name());
        std::filesystem::create_directories(m_dir);
        m_path = m_dir / "run.csv";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::filesystem::path m_dir;
    std::filesystem::path m_path;
    const SampleCsvSource m_about{"Varnel Version 1.52", "2026-12-16 09:30:00", "COM3", 1, 1};
    const Recorder::Clock::time_point m_t0{};
};

}  // namespace Varnel::Testing
