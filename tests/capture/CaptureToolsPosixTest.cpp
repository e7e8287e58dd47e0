// Saved captures opened by the tools people already have: sigrok-cli reads
// the volts of a session back, sox reads the rate, channels and values of a
// WAV file. Both are needed here (the test command installs them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "capture/CaptureFile.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;

// Whatever the tool prints comes back as one string. Its stderr is merged in, so an error from the
// tool shows up in the failure text of the checks that print this output. The exit status is
// dropped, and a pipe that cannot be opened gives an empty string, which fails the callers'
// searches and row counts.
std::string RunTool(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Counts inside the plot's full range (sox clips what lies beyond ±1.0).
SavedFrame MakeFrame(std::uint32_t points, std::uint32_t interval) {
    SavedFrame c;
    c.frame.header = MakeFrameHeader(points, interval);
    c.frame.header.SetUvPerCnt1(1171);
    c.frame.header.SetUvPerCnt2(25000);
    for (std::uint32_t i = 0; i < points; ++i) {
        // 7919 is odd, so the counts visit all 4096 values from -2048 to 2047 before repeating.
        // The arithmetic is unsigned: i = 0 wraps below zero and the cast brings it back to -2048,
        // while i = 1 gives 3823 - 2048 = 1775.
        c.frame.channel1.push_back(static_cast<std::int16_t>((i * 7919) % 4096 - 2048));
        c.frame.channel2.push_back(static_cast<std::int16_t>(2047 - (i * 31) % 4096));
    }
    c.probeFactor1 = 10;
    c.probeFactor2 = 1;
    return c;
}

class CaptureTools : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        m_dir = fs::temp_directory_path() / ("varnel-tools-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // With an error code, a removal that fails does not throw out of the teardown.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // The extension of name picks the format, so it must be one CaptureFormatFor knows, as the
    // result is dereferenced unchecked. A failed write is recorded, but the path is still returned
    // and the test goes on.
    fs::path Save(const SavedFrame& c, const std::string& name, const MathColumn* math = nullptr) {
        const fs::path path = m_dir / name;
        std::string error;
        EXPECT_TRUE(WriteCapture(path, *CaptureFormatFor(path), {}, c, error, math)) << error;
        return path;
    }
    fs::path m_dir;
};

TEST_F(CaptureTools, SigrokCliReadsBackTheVoltsWeWrote) {
    ASSERT_TRUE(Have("sigrok-cli")) << "sigrok-cli is needed (Debian package sigrok-cli)";
    for (const std::uint32_t points : {128u, 1000u, 32768u}) {
        const SavedFrame c = MakeFrame(points, 4);
        const std::string out =
            RunTool("sigrok-cli -i '" + Save(c, "frame.sr").string() + "' -O csv");
        // The interval of 4 is in microseconds: 1 / 4 us = 250 kHz.
        EXPECT_NE(out.find("Samplerate: 250 kHz"), std::string::npos) << out.substr(0, 300);
        // The rows of both channels: "v1,v2" with the digits sigrok prints.
        std::istringstream lines(out);
        std::string line;
        std::size_t row = 0;
        while (std::getline(lines, line)) {
            double v1, v2;
            char comma;
            std::istringstream fields(line);
            // Lines that do not start with number, comma, number are headers and are skipped
            // without counting as a row.
            if (!(fields >> v1 >> comma >> v2) || comma != ',') continue;
            // Stops the test before a surplus row could index past the end of the channels.
            ASSERT_LT(row, points);
            // Counts times microvolts per count, without the probe factor: row 0 is -2048 * 1171 /
            // 1e6 = -2.398208 V.
            const double want1 = c.frame.channel1[row] * 1171 / 1e6;
            const double want2 = c.frame.channel2[row] * 25000 / 1e6;
            // Six significant digits, as printed.
            EXPECT_NEAR(v1, want1, 1e-5 * std::max(1.0, std::fabs(want1)))
                << points << " row " << row;
            EXPECT_NEAR(v2, want2, 1e-5 * std::max(1.0, std::fabs(want2)))
                << points << " row " << row;
            ++row;
        }
        // Without this count, output with no readable rows would pass the loop unnoticed.
        EXPECT_EQ(row, points) << out.substr(0, 300);
    }
}

TEST_F(CaptureTools, SigrokCliReadsMAsAThirdChannel) {
    ASSERT_TRUE(Have("sigrok-cli")) << "sigrok-cli is needed (Debian package sigrok-cli)";
    SavedFrame c = MakeFrame(1000, 4);
    MathColumn math{"A*B_V2", {}};
    // Steps of 1/64 are exact in a float; the values run from -3 to 12.609375, one for each of the
    // frame's 1000 points.
    for (std::size_t i = 0; i < 1000; ++i) math.values.push_back(float(i) / 64.0f - 3.0f);
    const std::string out =
        RunTool("sigrok-cli -i '" + Save(c, "math.sr", &math).string() + "' -O csv");
    EXPECT_NE(out.find("A*B_V2"), std::string::npos) << out.substr(0, 300);
    std::istringstream lines(out);
    std::string line;
    std::size_t row = 0;
    while (std::getline(lines, line)) {
        double v1, v2, v3;
        char comma1, comma2;
        std::istringstream fields(line);
        // All three columns are required, so a file saved without the math column leaves row at 0
        // and fails the final count.
        if (!(fields >> v1 >> comma1 >> v2 >> comma2 >> v3) || comma1 != ',' || comma2 != ',')
            continue;
        ASSERT_LT(row, 1000u);
        EXPECT_NEAR(v1, c.frame.channel1[row] * 1171 / 1e6, 1e-5 * 3) << row;
        EXPECT_NEAR(v3, math.values[row], 1e-5 * std::max(1.0, std::fabs(double(math.values[row]))))
            << row;
        ++row;
    }
    EXPECT_EQ(row, 1000u) << out.substr(0, 300);
}

TEST_F(CaptureTools, SoxAgreesOnRateChannelsAndValues) {
    ASSERT_TRUE(Have("sox")) << "sox is needed (Debian package sox)";
    for (const std::uint32_t points : {128u, 32768u}) {
        const SavedFrame c = MakeFrame(points, 20);
        const std::string wav = Save(c, "frame.wav").string();
        const std::string info = RunTool("sox --i '" + wav + "'");
        EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
        EXPECT_NE(info.find("Sample Rate    : 50000"), std::string::npos) << info;
        EXPECT_NE(info.find("32-bit Floating Point"), std::string::npos) << info;
        EXPECT_NE(info.find(std::to_string(points) + " samples"), std::string::npos) << info;

        std::istringstream lines(RunTool("sox '" + wav + "' -t dat -"));
        std::string line;
        std::size_t row = 0;
        while (std::getline(lines, line)) {
            // sox starts its dat output with header lines marked by a semicolon.
            if (line.empty() || line[0] == ';') continue;
            std::istringstream fields(line);
            double t, a, b;
            ASSERT_TRUE(fields >> t >> a >> b) << line;
            ASSERT_LT(row, points);
            EXPECT_NEAR(t, row * 20e-6, 1e-9);
            // Exact equality holds because dividing by 2048, a power of two, loses nothing in a
            // 32-bit float: -2048 becomes -1.0 and 2047 becomes 0.99951171875. The microvolt
            // scales play no part here.
            EXPECT_EQ(a, c.frame.channel1[row] / 2048.0) << row;
            EXPECT_EQ(b, c.frame.channel2[row] / 2048.0) << row;
            ++row;
        }
        EXPECT_EQ(row, points);
    }
}

}  // namespace
}  // namespace Varnel
