#include "serial/SerialPort.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

#include "serial/LineErrors.h"
#include "serial/PortNames.h"

namespace Varnel {

namespace {

HANDLE ToHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Opens "\\.\COMn" for reading and writing with no sharing, so a port held by
// anyone, this program included, fails to open. Only a well-formed port name
// ever becomes a device path.
HANDLE OpenExclusive(const std::string& name, DWORD* error) {
    if (!ParseComPortNumber(name)) {
        *error = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = "\\\\.\\" + name;
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = ::GetLastError();
    }
    return handle;
}

void ClearErrors(HANDLE handle) {
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof(status));
    ::ClearCommError(handle, &errors, &status);
}

// Error codes with which the system says the device behind an open handle
// has gone (a pulled USB adapter) rather than that one call failed.
bool DeviceGoneError(DWORD error) {
    switch (error) {
        case ERROR_BAD_COMMAND:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_GEN_FAILURE:
        case ERROR_INVALID_HANDLE:
        case ERROR_ACCESS_DENIED:
            return true;
        default:
            return false;
    }
}

// The line errors of a ClearCommError report, in the platform-neutral bits.
unsigned LineErrorsOf(DWORD errors) {
    unsigned bits = 0;
    if (errors & (CE_OVERRUN | CE_RXOVER)) bits |= kLineOverrun;
    if (errors & CE_FRAME) bits |= kLineFraming;
    if (errors & CE_RXPARITY) bits |= kLineParity;
    if (errors & CE_BREAK) bits |= kLineBreak;
    return bits;
}

// After a failed read or write. With fAbortOnError a line error (overrun,
// framing, parity) fails every later call until ClearCommError runs, so it
// is cleared here, its kinds are added to `lineErrors` for the log, and the
// caller simply goes on; if even that fails, or the failure's code says so,
// the device is gone.
bool RecoverAfterFailure(HANDLE handle, DWORD failure, unsigned& lineErrors) {
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof(status));
    if (!::ClearCommError(handle, &errors, &status)) {
        return false;
    }
    lineErrors |= LineErrorsOf(errors);
    return !DeviceGoneError(failure);
}

}  // namespace

// Windows has no fixed mapping to switch off: COMn is the device name itself.
void SerialPort::SetFixedDevicesEnabled(bool) {}

// The DOS device names are what the serial drivers register; asking for one
// opens nothing.
std::vector<std::string> SerialPort::PresentPorts() {
    std::vector<std::string> present;
    char target[512];
    for (int number = 1; number <= kMaxComPort; ++number) {
        const std::string name = ComPortName(number);
        if (::QueryDosDeviceA(name.c_str(), target, sizeof target) != 0) present.push_back(name);
    }
    return present;
}

std::string SerialPort::DevicePath(const std::string& name) {
    return ParseComPortNumber(name) ? "\\\\.\\" + name : std::string();
}

std::intptr_t SerialPort::OpenDevice(const std::string& name, bool& missing, unsigned long& code) {
    DWORD error = 0;
    HANDLE handle = OpenExclusive(name, &error);
    missing = handle == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND;
    code = static_cast<unsigned long>(error);
    return handle == INVALID_HANDLE_VALUE ? kInvalidHandle
                                          : reinterpret_cast<std::intptr_t>(handle);
}

void SerialPort::CloseDevice(std::intptr_t handle) {
    ::CloseHandle(ToHandle(handle));
}

bool SerialPort::Configure(std::uint32_t baudRate, std::uint8_t byteSize, int stopBits,
                           bool rtsHandshake) {
    if (!Usable()) {
        m_lastError = "Port not open";
        return false;
    }
    HANDLE handle = ToHandle(m_handle);
    ClearErrors(handle);

    DCB dcb;
    std::memset(&dcb, 0, sizeof(dcb));
    dcb.DCBlength = sizeof(DCB);
    if (!::GetCommState(handle, &dcb)) {
        m_lastError = "Failed to get port state";
        return false;
    }
    dcb.BaudRate = baudRate;
    dcb.ByteSize = byteSize;
    dcb.Parity = NOPARITY;
    dcb.StopBits = stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = rtsHandshake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    // Only RTS is driven: output never waits for CTS, a line many kits and
    // adapters leave low (the POSIX build does the same).
    dcb.fOutxCtsFlow = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fAbortOnError = TRUE;
    dcb.XonLim = 80;
    dcb.XoffLim = 200;
    dcb.XonChar = static_cast<char>(0x54);
    dcb.XoffChar = static_cast<char>(0xD4);
    dcb.ErrorChar = static_cast<char>(0x26);

    ClearErrors(handle);
    if (!::SetCommState(handle, &dcb)) {
        m_lastError = "Failed to set port state";
        return false;
    }

    // A read returns after a 1 ms gap between bytes or 10 ms in all; a write
    // gives up after 2 s.
    COMMTIMEOUTS timeouts;
    std::memset(&timeouts, 0, sizeof(timeouts));
    timeouts.ReadIntervalTimeout = 1;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 10;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 2000;
    if (!::SetCommTimeouts(handle, &timeouts)) {
        m_lastError = "Failed to set timeouts";
        return false;
    }
    return true;
}

int SerialPort::Read(std::uint8_t* buffer, int count) {
    if (!Usable(buffer, count)) return -1;
    DWORD received = 0;
    if (!::ReadFile(ToHandle(m_handle), buffer, static_cast<DWORD>(count), &received, nullptr)) {
        const DWORD failure = ::GetLastError();
        m_deviceGone =
            m_deviceGone || !RecoverAfterFailure(ToHandle(m_handle), failure, m_lineErrors);
        return -1;
    }
    return static_cast<int>(received);
}

int SerialPort::ReadAvailable(std::uint8_t* buffer, int count) {
    if (!Usable(buffer, count)) return -1;
    HANDLE handle = ToHandle(m_handle);
    // ClearCommError reports the receive queue's fill and also lifts an
    // abort-on-error latch; reading no more than is queued never waits.
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof(status));
    if (!::ClearCommError(handle, &errors, &status)) {
        m_deviceGone = m_deviceGone || DeviceGoneError(::GetLastError());
        return -1;
    }
    m_lineErrors |= LineErrorsOf(errors);
    const DWORD want =
        status.cbInQue < static_cast<DWORD>(count) ? status.cbInQue : static_cast<DWORD>(count);
    if (want == 0) {
        return 0;
    }
    DWORD received = 0;
    if (!::ReadFile(handle, buffer, want, &received, nullptr)) {
        const DWORD failure = ::GetLastError();
        m_deviceGone = m_deviceGone || !RecoverAfterFailure(handle, failure, m_lineErrors);
        return -1;
    }
    return static_cast<int>(received);
}

int SerialPort::Write(const std::uint8_t* buffer, int count) {
    if (!Usable(buffer, count)) return -1;
    DWORD written = 0;
    if (!::WriteFile(ToHandle(m_handle), buffer, static_cast<DWORD>(count), &written, nullptr)) {
        const DWORD failure = ::GetLastError();
        m_deviceGone =
            m_deviceGone || !RecoverAfterFailure(ToHandle(m_handle), failure, m_lineErrors);
        return -1;
    }
    return static_cast<int>(written);
}

void SerialPort::PurgeInput() {
    if (Usable()) {
        ::PurgeComm(ToHandle(m_handle), PURGE_RXCLEAR);
    }
}

}  // namespace Varnel
