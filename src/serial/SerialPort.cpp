// The platform-independent part of SerialPort; the device calls live in
// SerialPortPosix.cpp and SerialPortWin32.cpp.
#include "serial/SerialPort.h"

#include <mutex>

namespace Varnel {

namespace {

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

}  // namespace Varnel
