#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "protocol/Commands.h"
#include "protocol/FrameHeader.h"
#include "serial/SerialPortChecks.h"

namespace Varnel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Testing::ExpectClosedAfterClosingTwice;
using Testing::ReadFromPort;

// The Windows port is driven against a simulated board on the other end of a
// real COM device: tests/support/with-wine starts varnel-sim on a pty, maps a
// COM port to it and names that port in VARNEL_TEST_PORT and the board's record
// of received commands in VARNEL_TEST_RECORD.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class SerialPortWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = Env("VARNEL_TEST_PORT");
        m_record = Env("VARNEL_TEST_RECORD");
        if (m_port.empty()) {
            GTEST_SKIP() << "VARNEL_TEST_PORT names no board (run through tests/support/with-wine)";
        }
    }

    static int WriteText(SerialPort& port, std::string_view text) {
        return port.Write(reinterpret_cast<const std::uint8_t*>(text.data()),
                          static_cast<int>(text.size()));
    }

    // The board's record holds one line per command: a time stamp, a blank
    // and the command with its control bytes escaped ("\\r").
    std::vector<std::string> RecordedCommands() const {
        std::vector<std::string> commands;
        std::ifstream in(m_record, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            commands.push_back(line.substr(line.find(' ') + 1));
        }
        return commands;
    }

    std::string m_port;
    std::string m_record;
};

TEST(SerialPortWin32, MissingAndMalformedPortsDoNotExist) {
    // COM99 is not mapped; the others are no port names and must never become
    // device paths, whatever the device namespace makes of them.
    for (const std::string name : {"COM99", "COM5\\..\\COM5", "COM05", "com5", "C:\\COM5", ""}) {
        SCOPED_TRACE("name \"" + name + "\"");
        SerialPort port;
        EXPECT_FALSE(port.Open(name));
        EXPECT_EQ(port.LastError(), name + " does not exist");
        EXPECT_EQ(port.Name(), name);
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST_F(SerialPortWin32Test, ClosedPortRefusesIoAndCanCloseTwice) {
    SerialPort port;
    ASSERT_TRUE(port.Open(m_port)) << port.LastError();
    ExpectClosedAfterClosingTwice(port);
}

TEST_F(SerialPortWin32Test, ConfiguredPortExchangesAFrameWithTheBoard) {
    SerialPort port;
    ASSERT_TRUE(port.Open(m_port)) << port.LastError();
    ASSERT_TRUE(port.Configure(115200, 8, 1, true)) << port.LastError();

    // Nothing asked, nothing sent: the read time-out ends the read empty.
    std::uint8_t scratch[64];
    EXPECT_EQ(port.Read(scratch, sizeof(scratch)), 0);

    ASSERT_EQ(WriteText(port, kFrameRequest), 3);
    const Bytes header = ReadFromPort(port, FrameHeader::kSize);
    ASSERT_EQ(header.size(), FrameHeader::kSize);
    ASSERT_TRUE(FrameHeader::IsValidStart(header.data()));

    // The whole body follows: Points pairs of 16-bit samples.
    const std::size_t body = FrameHeader::ReadU32(header.data() + FrameHeader::kPointsAt) * 4u;
    EXPECT_EQ(ReadFromPort(port, body).size(), body);
    EXPECT_EQ(port.Read(scratch, sizeof(scratch)), 0);

    // Command bytes reach the board unchanged, carriage return included; the
    // board answers in order, so once the next frame starts it has recorded
    // the command before it.
    const std::string sweep = FormatSweepCommand(7);
    ASSERT_EQ(WriteText(port, sweep), static_cast<int>(sweep.size()));
    ASSERT_EQ(WriteText(port, kFrameRequest), 3);
    const Bytes next = ReadFromPort(port, FrameHeader::kSize);
    ASSERT_EQ(next.size(), FrameHeader::kSize);
    EXPECT_TRUE(FrameHeader::IsValidStart(next.data()));
    if (!m_record.empty()) {
        const std::vector<std::string> expected = {"%z\\r", "%H7\\r", "%z\\r"};
        const std::vector<std::string> commands = RecordedCommands();
        ASSERT_GE(commands.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()), expected);
    }
}

// Wine lets a second opener have a COM port that is already open; only a
// real Windows driver refuses it.
bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(SerialPortWin32Test, OpenPortIsExclusiveUntilClosed) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine does not enforce exclusive use of COM ports";
    }
    SerialPort holder;
    ASSERT_TRUE(holder.Open(m_port)) << holder.LastError();

    SerialPort other;
    EXPECT_FALSE(other.Open(m_port));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.Name(), m_port);
    EXPECT_EQ(other.LastError(), "Error opening " + m_port + " (code 5)");
    const std::vector<std::string> whileHeld = SerialPort::EnumeratePorts();
    EXPECT_EQ(std::count(whileHeld.begin(), whileHeld.end(), m_port), 0);

    holder.Close();
    EXPECT_TRUE(other.Open(m_port)) << other.LastError();
}

TEST_F(SerialPortWin32Test, FreePortIsListedAndReopens) {
    const std::vector<std::string> ports = SerialPort::EnumeratePorts();
    EXPECT_EQ(std::count(ports.begin(), ports.end(), m_port), 1);
    // Enumerating closed every port it tried.
    SerialPort port;
    EXPECT_TRUE(port.Open(m_port)) << port.LastError();
    port.Close();
    EXPECT_TRUE(port.Open(m_port)) << port.LastError();
}

TEST_F(SerialPortWin32Test, OpeningAnotherNameReleasesTheFirst) {
    SerialPort port;
    ASSERT_TRUE(port.Open(m_port)) << port.LastError();
    EXPECT_FALSE(port.Open("COM99"));
    EXPECT_FALSE(port.IsOpen());

    SerialPort other;
    EXPECT_TRUE(other.Open(m_port)) << other.LastError();
}

}  // namespace
}  // namespace Varnel
