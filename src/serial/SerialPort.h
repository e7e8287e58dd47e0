#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serial/SerialLink.h"

namespace Varnel {

// The one serial link to the board. Reads and writes return -1 on failure and
// never throw; Open and Configure leave a text in LastError. The platform side
// lives in SerialPortPosix.cpp or SerialPortWin32.cpp, chosen by the build.
class SerialPort final : public SerialLink {
public:
    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // COM1..COM256 that can be opened exclusively right now, ascending.
    static std::vector<std::string> EnumeratePorts();
    // COM1..COM256 whose device exists right now, busy or not, ascending. No
    // device is opened, so it is cheap enough to ask every second and wakes
    // nothing behind a port (opening a port raises DTR, which resets some boards).
    static std::vector<std::string> PresentPorts();

    // POSIX: the folder whose COMn entries (links to devices) take precedence
    // over the fixed /dev mapping. Ignored on Windows.
    static void SetPortsDirectory(const std::string& dir);
    static std::string PortsDirectory();
    // POSIX: whether names without a ports-folder entry fall back to the fixed
    // /dev mapping (on by default). Tests turn it off so that the machine's own
    // serial ports never take part in them. Ignored on Windows.
    static void SetFixedDevicesEnabled(bool enabled);
    // The device a port name stands for right now (POSIX: the ports-folder
    // entry, else the fixed mapping; Windows: \\.\COMn), or empty when the
    // name maps to nothing. Whether the device exists is not checked.
    static std::string DevicePath(const std::string& name);

    // Closes first; exclusive access. Only character devices are opened:
    // anything else behind a port name fails, so no file is ever written to.
    bool Open(const std::string& name);
    // 115200/8/1/true on every call from the app. Failure leaves the port open.
    bool Configure(std::uint32_t baudRate, std::uint8_t byteSize, int stopBits, bool rtsHandshake);
    void Close();
    bool IsOpen() const override { return m_open; }

    // Returns when `count` bytes are in, when more than 1 ms passes between two
    // bytes, or after 10 ms in total; 0 when nothing arrived, -1 on error.
    int Read(std::uint8_t* buffer, int count);
    // Never waits: what the driver holds now, up to `count`; 0 or -1 as Read.
    int ReadAvailable(std::uint8_t* buffer, int count) override;
    // Blocks at most 2000 ms; returns the bytes written or -1.
    int Write(const std::uint8_t* buffer, int count) override;
    void PurgeInput() override;  // drops whatever the driver has received
    // A read or write found the device gone (hang-up, unplugged adapter). The
    // port stays open until Close; every later read and write fails.
    bool DeviceGone() const override { return m_deviceGone; }

    // Line errors (LineError bits) seen since the last call; Windows only.
    unsigned TakeLineErrors() {
        const unsigned errors = m_lineErrors;
        m_lineErrors = 0;
        return errors;
    }

    const std::string& Name() const { return m_name; }
    const std::string& LastError() const { return m_lastError; }
    // The last Open failed because the name maps to no device (rather than a
    // device that is busy or refused to us).
    bool Missing() const { return m_missing; }

private:
    bool Usable() const { return m_open && m_handle != kInvalidHandle; }
    // And a buffer that a read or write of `count` bytes may use.
    bool Usable(const void* buffer, int count) const {
        return Usable() && count >= 0 && (buffer != nullptr || count == 0);
    }

    // An fd on POSIX, a HANDLE on Windows; both use -1 as "invalid".
    static constexpr std::intptr_t kInvalidHandle = -1;
    // The platform's half of Open and EnumeratePorts: a handle that no other
    // SerialPort can have at the same time, or kInvalidHandle with `missing`
    // set when the name maps to no device and the system's code in `code`.
    static std::intptr_t OpenDevice(const std::string& name, bool& missing, unsigned long& code);
    static void CloseDevice(std::intptr_t handle);

    std::intptr_t m_handle = kInvalidHandle;
    std::string m_name;
    std::string m_lastError;
    bool m_open = false;
    bool m_missing = false;
    bool m_deviceGone = false;
    unsigned m_lineErrors = 0;
};

}  // namespace Varnel
