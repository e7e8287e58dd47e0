#include "serial/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>

#include "serial/PortNames.h"

namespace Varnel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kReadTotalTimeout = std::chrono::milliseconds(10);
constexpr auto kReadIntervalTimeout = std::chrono::milliseconds(1);
constexpr auto kWriteTotalTimeout = std::chrono::milliseconds(2000);

std::atomic<bool> g_fixedDevicesEnabled{true};

// The device behind a port name, or empty when the port does not exist. Only a
// well-formed name ever becomes a path, so "COM3/../x" or "../COM3" never reach
// the file system.
std::string ResolveDevicePath(const std::string& name) {
    const std::optional<int> number = ParseComPortNumber(name);
    if (!number) {
        return {};
    }
    const std::string folderEntry = PosixPortsFolderPath(SerialPort::PortsDirectory(), *number);
    struct stat info {};
    if (!folderEntry.empty() && ::lstat(folderEntry.c_str(), &info) == 0) {
        return folderEntry;
    }
    return g_fixedDevicesEnabled ? PosixFixedDevicePath(*number) : std::string();
}

// Milliseconds for poll(), rounded up so that a wait never ends early.
int PollTimeoutMs(Clock::duration remaining) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return ms < 1 ? 1 : static_cast<int>(ms);
}

// Releases a descriptor obtained from OpenExclusive. The exclusive-use flag is
// cleared first: it belongs to the tty, not to our descriptor, so a pty whose
// other end stays open would otherwise keep refusing every later open.
void CloseExclusive(int fd) {
    ::ioctl(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

// Opens a port for reading and writing so that no other SerialPort, in this
// process or another, can open it at the same time. Never waits for a carrier.
// Returns the descriptor, or -1 with the errno value in *error (ENOENT when the
// port does not exist).
int OpenExclusive(const std::string& name, int* error) {
    const std::string path = ResolveDevicePath(name);
    if (path.empty()) {
        *error = ENOENT;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    // Only a device can be a serial port. A regular file behind a port name
    // would otherwise take every command written to it.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        *error = ENODEV;
        ::close(fd);
        return -1;
    }
    // TIOCEXCL keeps other non-root openers out, but root ignores it; the lock
    // is what makes the port exclusive between our own processes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    // A character device that is not a tty (/dev/null): it opens, and
    // Configure reports it.
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        *error = errno;
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SpeedFromBaudRate(std::uint32_t baudRate, speed_t* speed) {
    struct Rate {
        std::uint32_t baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {1200, B1200},     {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
        {38400, B38400},   {57600, B57600}, {115200, B115200}, {230400, B230400},
#ifdef B460800
        {460800, B460800},
#endif
#ifdef B921600
        {921600, B921600},
#endif
    };
    for (const Rate& rate : kRates) {
        if (rate.baud == baudRate) {
            *speed = rate.speed;
            return true;
        }
    }
    return false;
}

bool CharacterSizeFlag(std::uint8_t byteSize, tcflag_t* flag) {
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (byteSize < 5 || byteSize > 8) {
        return false;
    }
    *flag = kSizes[byteSize - 5];
    return true;
}

// Modem-line calls that the device does not support (a pty) are not an error:
// the line simply does not exist there.
bool SetModemLine(int fd, unsigned long request, int line) {
    return ::ioctl(fd, request, &line) == 0 || errno == ENOTTY || errno == EINVAL;
}

// errno values with which a read or write says the device itself is gone
// (a pulled USB adapter, a pseudo-terminal whose other side closed).
bool DeviceGoneError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;

// Takes what the driver holds right now, at most `count` bytes, without
// waiting. Returns the bytes read; a failed read leaves its errno in *error.
int ReadQueued(int fd, std::uint8_t* buffer, int count, int* error) {
    int received = 0;
    while (received < count) {
        // A tty with VMIN = VTIME = 0 answers 0 rather than EAGAIN when empty.
        const ssize_t n = ::read(fd, buffer + received, static_cast<size_t>(count - received));
        if (n > 0) {
            received += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) *error = errno;
            break;
        }
    }
    return received;
}

// The settings whose loss would break the link: tcsetattr succeeds when any
// part of a change took, so these are read back and compared.
bool LineSettingsTook(const termios& wanted, const termios& applied) {
    constexpr tcflag_t kControl = CSIZE | PARENB | CSTOPB | CRTSCTS;
    constexpr tcflag_t kInput = IXON | IXOFF | IXANY;
    return ::cfgetispeed(&applied) == ::cfgetispeed(&wanted) &&
           ::cfgetospeed(&applied) == ::cfgetospeed(&wanted) &&
           (applied.c_cflag & kControl) == (wanted.c_cflag & kControl) &&
           (applied.c_iflag & kInput) == (wanted.c_iflag & kInput);
}

}  // namespace

void SerialPort::SetFixedDevicesEnabled(bool enabled) {
    g_fixedDevicesEnabled = enabled;
}

std::string SerialPort::DevicePath(const std::string& name) {
    return ResolveDevicePath(name);
}

std::vector<std::string> SerialPort::PresentPorts() {
    std::vector<std::string> present;
    for (int number = 1; number <= kMaxComPort; ++number) {
        const std::string name = ComPortName(number);
        const std::string path = ResolveDevicePath(name);
        struct stat info {};
        if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) {
            present.push_back(name);
        }
    }
    return present;
}

std::intptr_t SerialPort::OpenDevice(const std::string& name, bool& missing, unsigned long& code) {
    int error = 0;
    const int fd = OpenExclusive(name, &error);
    missing = fd < 0 && error == ENOENT;
    code = static_cast<unsigned long>(error);
    return fd < 0 ? kInvalidHandle : fd;
}

void SerialPort::CloseDevice(std::intptr_t handle) {
    CloseExclusive(static_cast<int>(handle));
}

bool SerialPort::Configure(std::uint32_t baudRate, std::uint8_t byteSize, int stopBits,
                           bool rtsHandshake) {
    if (!Usable()) {
        m_lastError = "Port not open";
        return false;
    }
    const int fd = static_cast<int>(m_handle);
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        m_lastError = "Failed to get port state";
        return false;
    }

    speed_t speed = B0;
    tcflag_t sizeFlag = 0;
    if (!SpeedFromBaudRate(baudRate, &speed) || !CharacterSizeFlag(byteSize, &sizeFlag)) {
        m_lastError = "Failed to set port state";
        return false;
    }

    // Binary frames: no line editing, no translation, no flow control on
    // output. CRTSCTS stays off even with the RTS handshake: it would also
    // hold every byte we send until the other side raises CTS, which many kits
    // and adapters never do, while write() still reports success. The Windows
    // build likewise drives only RTS.
    ::cfmakeraw(&settings);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= sizeFlag | CLOCAL | CREAD;
    if (stopBits == 2) {
        settings.c_cflag |= CSTOPB;
    }
    // Reads never block in the driver; Read applies its own time-outs.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    termios applied{};
    if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &settings) != 0 || ::tcgetattr(fd, &applied) != 0 ||
        !LineSettingsTook(settings, applied)) {
        m_lastError = "Failed to set port state";
        return false;
    }

    // DTR on while the port is open; RTS on for the handshake (the board may
    // wait for it before it sends), off otherwise.
    if (!SetModemLine(fd, TIOCMBIS, TIOCM_DTR) ||
        !SetModemLine(fd, rtsHandshake ? TIOCMBIS : TIOCMBIC, TIOCM_RTS)) {
        m_lastError = "Failed to set port state";
        return false;
    }
    return true;
}

int SerialPort::Read(std::uint8_t* buffer, int count) {
    if (!Usable(buffer, count)) return -1;
    const int fd = static_cast<int>(m_handle);
    // Bytes already taken from the driver are handed over; the error shows on
    // the next call.
    int received = 0;
    const auto fail = [&received] { return received > 0 ? received : -1; };

    const Clock::time_point start = Clock::now();
    Clock::time_point lastByte{};
    short lastEvents = 0;  // what the previous poll reported
    while (received < count) {
        int error = 0;
        const int got = ReadQueued(fd, buffer + received, count - received, &error);
        if (got > 0) {
            received += got;
            lastByte = Clock::now();
            lastEvents = 0;
        }
        if (error != 0) {
            m_deviceGone = m_deviceGone || DeviceGoneError(error);
            return fail();
        }
        if (received == count) {
            break;
        }
        if ((lastEvents & kHangUpEvents) != 0) {
            // The device went away (a pty whose other end closed, a pulled
            // adapter): an error, not an endless stream of empty reads.
            m_deviceGone = true;
            return fail();
        }
        if ((lastEvents & POLLIN) != 0) {
            break;  // reported readable yet empty: end of file
        }

        Clock::time_point deadline = start + kReadTotalTimeout;
        if (received > 0 && lastByte + kReadIntervalTimeout < deadline) {
            deadline = lastByte + kReadIntervalTimeout;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            break;
        }
        pollfd request{fd, POLLIN, 0};
        const int ready = ::poll(&request, 1, PollTimeoutMs(deadline - now));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail();
        }
        lastEvents = ready > 0 ? request.revents : 0;
    }
    return received;
}

int SerialPort::ReadAvailable(std::uint8_t* buffer, int count) {
    if (!Usable(buffer, count)) return -1;
    const int fd = static_cast<int>(m_handle);
    int error = 0;
    const int received = ReadQueued(fd, buffer, count, &error);
    if (error != 0) {
        m_deviceGone = m_deviceGone || DeviceGoneError(error);
        return received > 0 ? received : -1;
    }
    if (received == 0) {
        // A tty answers 0 both when it is empty and after a hang-up: ask
        // which, without waiting.
        pollfd request{fd, POLLIN, 0};
        if (::poll(&request, 1, 0) > 0 && (request.revents & kHangUpEvents) != 0) {
            m_deviceGone = true;
            return -1;
        }
    }
    return received;
}

int SerialPort::Write(const std::uint8_t* buffer, int count) {
    if (!Usable(buffer, count)) return -1;
    const int fd = static_cast<int>(m_handle);
    const Clock::time_point deadline = Clock::now() + kWriteTotalTimeout;
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd, buffer + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_deviceGone = m_deviceGone || DeviceGoneError(errno);
            return -1;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            break;  // time-out: report what went out
        }
        pollfd request{fd, POLLOUT, 0};
        const int ready = ::poll(&request, 1, PollTimeoutMs(deadline - now));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (ready > 0 && (request.revents & POLLOUT) == 0 &&
            (request.revents & kHangUpEvents) != 0) {
            m_deviceGone = true;
            return -1;
        }
    }
    return written;
}

void SerialPort::PurgeInput() {
    if (Usable()) {
        ::tcflush(static_cast<int>(m_handle), TCIFLUSH);
    }
}

}  // namespace Varnel
