#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "serial/PortNames.h"
#include "serial/SerialPortChecks.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;
using Testing::ExpectClosedAfterClosingTwice;
using Testing::ReadFromPort;

using Bytes = std::vector<std::uint8_t>;

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A temporary ports folder in which pseudo-terminals stand in for serial ports.
// Port numbers above 96 are used so that nothing falls back to a real /dev device.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "varnel-serial-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_ports = m_root / "ports";
        fs::create_directory(m_ports);
        m_previousPortsDir = SerialPort::PortsDirectory();
        SerialPort::SetPortsDirectory(m_ports.string());
    }

    void TearDown() override {
        SerialPort::SetPortsDirectory(m_previousPortsDir);
        for (int fd : m_masters) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Creates a pty and links its terminal side as COM<number>; returns the
    // controlling side, which plays the board.
    int LinkPty(int number) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char slave[128] = {};
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            ::ptsname_r(master, slave, sizeof(slave)) != 0) {
            ADD_FAILURE() << "cannot create a pty, errno " << errno;
            return -1;
        }
        m_masters.push_back(master);
        fs::create_symlink(slave, m_ports / ComPortName(number));
        return master;
    }

    void CloseMaster(int master) {
        std::replace(m_masters.begin(), m_masters.end(), master, -1);
        ::close(master);
    }

    static Bytes ReadFromMaster(int master, std::size_t count) {
        Bytes data;
        while (data.size() < count) {
            pollfd request{master, POLLIN, 0};
            if (::poll(&request, 1, 5000) <= 0) {
                break;
            }
            std::uint8_t chunk[256];
            const ssize_t n = ::read(master, chunk, std::min(sizeof(chunk), count - data.size()));
            if (n <= 0) {
                break;
            }
            data.insert(data.end(), chunk, chunk + n);
        }
        return data;
    }

    fs::path m_root;
    fs::path m_ports;

private:
    std::string m_previousPortsDir;
    std::vector<int> m_masters;
};

TEST_F(SerialPortTest, MissingPortDoesNotExist) {
    SerialPort port;
    EXPECT_FALSE(port.Open("COM99"));
    EXPECT_EQ(port.LastError(), "COM99 does not exist");
    EXPECT_EQ(port.Name(), "COM99");
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortTest, MalformedNamesNeverReachTheFileSystem) {
    // Every name below exists as a path once it is joined to the ports folder,
    // so only a name check keeps them from opening.
    for (const char* entry : {"COM0", "COM257", "COM01", "com3", " COM3", "x"}) {
        std::ofstream(m_ports / entry) << "not a port";
    }
    fs::create_directory(m_ports / "COM3");
    std::ofstream(m_root / "COM3") << "not a port";

    for (const std::string name :
         {"COM0", "COM257", "COM01", "com3", "COM3/../x", "../COM3", " COM3", ""}) {
        SCOPED_TRACE("name \"" + name + "\"");
        SerialPort port;
        EXPECT_FALSE(port.Open(name));
        EXPECT_EQ(port.LastError(), name + " does not exist");
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST_F(SerialPortTest, ClosedPortRefusesIo) {
    ASSERT_GE(LinkPty(201), 0);
    SerialPort port;
    ASSERT_TRUE(port.Open("COM201"));
    ExpectClosedAfterClosingTwice(port);

    std::uint8_t byte = 0x55;
    SerialPort neverOpened;
    neverOpened.Close();
    EXPECT_EQ(neverOpened.Read(&byte, 1), -1);
    EXPECT_FALSE(neverOpened.Configure(115200, 8, 1, true));
    EXPECT_EQ(neverOpened.LastError(), "Port not open");
}

TEST_F(SerialPortTest, OpenPortIsExclusiveUntilClosed) {
    ASSERT_GE(LinkPty(201), 0);
    SerialPort holder;
    ASSERT_TRUE(holder.Open("COM201")) << holder.LastError();

    SerialPort other;
    EXPECT_FALSE(other.Open("COM201"));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.Name(), "COM201");
    // Locked against us (root) or refused as exclusively held (everyone else).
    const std::string& error = other.LastError();
    EXPECT_TRUE(error == "Error opening COM201 (code " + std::to_string(EWOULDBLOCK) + ")" ||
                error == "Error opening COM201 (code " + std::to_string(EBUSY) + ")")
        << error;

    // Closing gives the port up completely, exclusive flag included.
    holder.Close();
    EXPECT_TRUE(other.Open("COM201")) << other.LastError();
}

TEST_F(SerialPortTest, EnumerationListsOnlyPortsThatAreFree) {
    ASSERT_GE(LinkPty(201), 0);
    ASSERT_GE(LinkPty(203), 0);

    const auto byNumber = [](const std::string& a, const std::string& b) {
        return *ParseComPortNumber(a) < *ParseComPortNumber(b);
    };
    const std::vector<std::string> all = SerialPort::EnumeratePorts();
    EXPECT_TRUE(Contains(all, "COM201"));
    EXPECT_TRUE(Contains(all, "COM203"));
    EXPECT_FALSE(Contains(all, "COM202"));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), byNumber));

    SerialPort holder;
    ASSERT_TRUE(holder.Open("COM203")) << holder.LastError();
    const std::vector<std::string> whileHeld = SerialPort::EnumeratePorts();
    EXPECT_TRUE(Contains(whileHeld, "COM201"));
    EXPECT_FALSE(Contains(whileHeld, "COM203"));
    // Enumerating did not disturb the holder's claim.
    SerialPort other;
    EXPECT_FALSE(other.Open("COM203"));

    holder.Close();
    EXPECT_TRUE(Contains(SerialPort::EnumeratePorts(), "COM203"));
}

// What the late-kit search polls: ports whose device is there, busy or not;
// a dangling link (an adapter pulled out) and a plain file are not ports.
TEST_F(SerialPortTest, PresentPortsNamesDevicesThatExistWithoutOpeningThem) {
    ASSERT_GE(LinkPty(201), 0);
    ASSERT_GE(LinkPty(204), 0);
    fs::create_symlink(m_root / "unplugged", m_ports / "COM202");
    std::ofstream(m_ports / "COM203") << "not a port";

    SerialPort holder;
    ASSERT_TRUE(holder.Open("COM204")) << holder.LastError();
    const std::vector<std::string> present = SerialPort::PresentPorts();
    EXPECT_TRUE(Contains(present, "COM201"));
    EXPECT_TRUE(Contains(present, "COM204"));  // held by us, still present
    EXPECT_FALSE(Contains(present, "COM202"));
    EXPECT_FALSE(Contains(present, "COM203"));

    // Nothing was opened: the holder keeps its claim.
    SerialPort other;
    EXPECT_FALSE(other.Open("COM204"));
    fs::remove(m_ports / "COM201");
    EXPECT_FALSE(Contains(SerialPort::PresentPorts(), "COM201"));
}

TEST_F(SerialPortTest, OpeningAnotherNameReleasesTheFirst) {
    ASSERT_GE(LinkPty(201), 0);
    ASSERT_GE(LinkPty(202), 0);
    SerialPort port;
    ASSERT_TRUE(port.Open("COM201"));
    ASSERT_TRUE(port.Open("COM202"));
    EXPECT_EQ(port.Name(), "COM202");

    SerialPort other;
    EXPECT_TRUE(other.Open("COM201")) << other.LastError();

    // A failed open still closes what was open.
    EXPECT_FALSE(port.Open("COM99"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(other.Open("COM202")) << other.LastError();
}

TEST_F(SerialPortTest, ConfiguredPtyCarriesRawBytesBothWays) {
    const int board = LinkPty(204);
    ASSERT_GE(board, 0);
    SerialPort port;
    ASSERT_TRUE(port.Open("COM204"));
    ASSERT_TRUE(port.Configure(115200, 8, 1, true)) << port.LastError();

    std::uint8_t scratch[16];
    EXPECT_EQ(port.Read(scratch, sizeof(scratch)), 0);

    // Line ends, flow-control characters and the interrupt character pass untouched.
    const Bytes request = {'%', 'z', '\r', 0x00, '\n', 0x11, 0x13, 0x03, 0x7F, 0xFF};
    EXPECT_EQ(port.Write(request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    EXPECT_EQ(ReadFromMaster(board, request.size()), request);

    Bytes frame(600);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    ASSERT_EQ(::write(board, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    EXPECT_EQ(ReadFromPort(port, frame.size()), frame);

    // Without waiting: what is queued, then nothing.
    ASSERT_EQ(::write(board, frame.data(), 100), 100);
    ASSERT_EQ(ReadFromPort(port, 1), Bytes{frame[0]});
    std::uint8_t rest[256];
    EXPECT_EQ(port.ReadAvailable(rest, sizeof(rest)), 99);
    EXPECT_EQ(port.ReadAvailable(rest, sizeof(rest)), 0);
    EXPECT_FALSE(port.DeviceGone());
}

// A device that goes away (here: the board's side of the pty closes) is seen
// by whichever call touches it first, and stays gone until the port is closed.
TEST_F(SerialPortTest, HangUpIsSeenOnReadAndOnWrite) {
    const Bytes request = {'%', 'z', '\r'};
    std::uint8_t scratch[16];
    struct Case {
        const char* call;
        std::function<int(SerialPort&)> io;
    };
    const Case cases[] = {
        {"ReadAvailable", [&](SerialPort& p) { return p.ReadAvailable(scratch, 16); }},
        {"Read", [&](SerialPort& p) { return p.Read(scratch, 16); }},
        {"Write", [&](SerialPort& p) { return p.Write(request.data(), 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        fs::remove(m_ports / "COM207");
        const int board = LinkPty(207);
        ASSERT_GE(board, 0);
        SerialPort port;
        ASSERT_TRUE(port.Open("COM207"));
        ASSERT_TRUE(port.Configure(115200, 8, 1, true)) << port.LastError();
        EXPECT_GE(c.io(port), 0);
        EXPECT_FALSE(port.DeviceGone());

        CloseMaster(board);
        EXPECT_EQ(c.io(port), -1);
        EXPECT_TRUE(port.DeviceGone());
        EXPECT_TRUE(port.IsOpen());
        port.Close();
        EXPECT_FALSE(port.DeviceGone());
    }
}

TEST_F(SerialPortTest, ConfigureAppliesTheLineSettings) {
    const int board = LinkPty(206);
    ASSERT_GE(board, 0);
    SerialPort port;
    ASSERT_TRUE(port.Open("COM206"));

    EXPECT_FALSE(port.Configure(12345, 8, 1, true));
    EXPECT_EQ(port.LastError(), "Failed to set port state");
    EXPECT_FALSE(port.Configure(115200, 9, 1, true));
    EXPECT_EQ(port.LastError(), "Failed to set port state");
    EXPECT_TRUE(port.IsOpen());

    // A pty always keeps 8 data bits, so the character size is not varied here.
    struct Case {
        std::uint32_t baud;
        int stopBits;
        bool rts;
        speed_t speed;
    };
    for (const Case& c : {Case{115200, 1, true, B115200}, Case{9600, 2, false, B9600}}) {
        SCOPED_TRACE(c.baud);
        ASSERT_TRUE(port.Configure(c.baud, 8, c.stopBits, c.rts)) << port.LastError();
        // The controlling side of a pty reports the terminal side's settings.
        termios settings{};
        ASSERT_EQ(::tcgetattr(board, &settings), 0);
        EXPECT_EQ(::cfgetospeed(&settings), c.speed);
        EXPECT_EQ(::cfgetispeed(&settings), c.speed);
        EXPECT_EQ(settings.c_cflag & CSIZE, tcflag_t{CS8});
        EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.stopBits == 2);
        // RTS is driven (a modem-line call, which a pty ignores), but output
        // never waits for CTS: CRTSCTS stays clear with the handshake too.
        EXPECT_EQ(settings.c_cflag & CRTSCTS, tcflag_t{0});
        EXPECT_EQ(settings.c_cflag & (PARENB | CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{0});
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t{0});
        EXPECT_EQ(settings.c_oflag & OPOST, tcflag_t{0});
    }
}

// A port name is only ever a device: a regular file behind it is never
// opened (so never written to), and is not listed.
TEST_F(SerialPortTest, PlainFileIsNotAPort) {
    std::ofstream(m_root / "plain") << "a user's file";
    fs::create_symlink(m_root / "plain", m_ports / "COM205");

    SerialPort port;
    EXPECT_FALSE(port.Open("COM205"));
    EXPECT_EQ(port.LastError(), "Error opening COM205 (code " + std::to_string(ENODEV) + ")");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(Contains(SerialPort::EnumeratePorts(), "COM205"));
    std::uint8_t byte = 'x';
    EXPECT_EQ(port.Write(&byte, 1), -1);
    std::ifstream in(m_root / "plain");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a user's file");
}

TEST_F(SerialPortTest, DeviceThatIsNotATerminalOpensButCannotBeConfigured) {
    fs::create_symlink("/dev/null", m_ports / "COM205");
    SerialPort port;
    ASSERT_TRUE(port.Open("COM205")) << port.LastError();
    EXPECT_FALSE(port.Configure(115200, 8, 1, true));
    EXPECT_EQ(port.LastError(), "Failed to get port state");
    EXPECT_TRUE(port.IsOpen());
}

}  // namespace
}  // namespace Varnel
