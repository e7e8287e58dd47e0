// The platform-independent part of SerialPort; the device calls live in
// SerialPortPosix.cpp and SerialPortWin32.cpp.
#include "serial/SerialPort.h"

#include <mutex>

#include "serial/PortNames.h"

namespace Varnel {

namespace {

// Guards the folder name shared by all ports; the getter returns a copy, so no reference outlives
// the lock.
std::mutex g_portsDirectoryMutex;
std::string g_portsDirectory;

}  // namespace

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::SetPortsDirectory(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_portsDirectoryMutex);
    g_portsDirectory = dir;
}

std::string SerialPort::PortsDirectory() {
    std::lock_guard<std::mutex> lock(g_portsDirectoryMutex);
    return g_portsDirectory;
}

void SerialPort::Close() {
    // The check lets Close run twice, as when the destructor follows it, without releasing a
    // handle twice.
    if (m_handle != kInvalidHandle) {
        CloseDevice(m_handle);
        m_handle = kInvalidHandle;
    }
    m_open = false;
    m_deviceGone = false;
    m_name.clear();
}

// A port that opens exclusively is free; the try is let go at once.
std::vector<std::string> SerialPort::EnumeratePorts() {
    std::vector<std::string> ports;
    for (int number = 1; number <= kMaxComPort; ++number) {
        const std::string name = ComPortName(number);
        // OpenDevice needs both outputs, but a missing port and a busy one are skipped alike.
        bool missing = false;
        unsigned long code = 0;
        const std::intptr_t handle = OpenDevice(name, missing, code);
        if (handle != kInvalidHandle) {
            CloseDevice(handle);
            ports.push_back(name);
        }
    }
    return ports;
}

bool SerialPort::Open(const std::string& name) {
    // Access is exclusive, so a handle still held here would make reopening the same port fail.
    Close();
    // Stored before the try, so after a failure Name still gives the requested port while IsOpen
    // is false.
    m_name = name;
    unsigned long code = 0;
    const std::intptr_t handle = OpenDevice(name, m_missing, code);
    if (handle == kInvalidHandle) {
        m_lastError = m_missing ? name + " does not exist"
                                : "Error opening " + name + " (code " + std::to_string(code) + ")";
        return false;
    }
    // m_lastError keeps any older text on success, so read it only after a failure.
    m_handle = handle;
    m_open = true;
    m_deviceGone = false;
    return true;
}

}  // namespace Varnel
