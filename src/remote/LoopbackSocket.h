#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnel::Net {

// The few socket calls the remote server makes, over BSD sockets
// (LoopbackSocketPosix.cpp) or winsock2 (LoopbackSocketWin32.cpp). Every
// socket is non-blocking; nothing here ever binds to an address other than
// the loopback's.
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// Once per process before any other call (winsock's start-up); true when
// sockets can be used.
bool StartSockets();

// A listening socket on 127.0.0.1 (`ipv6` false) or ::1 (true, IPv6 only) at
// `port`, 0 for a free one. kNoSocket, with the reason in `error`, when it
// cannot be had (the port is taken, the machine has no IPv6).
Socket ListenLoopback(bool ipv6, int port, std::string& error);
// The port a listening socket is bound to.
int LocalPort(Socket listener);
// A waiting connection, made non-blocking; kNoSocket when none waits.
Socket AcceptClient(Socket listener);

// Bytes received (more than 0), 0 when the peer closed, or one of these.
inline constexpr long kWouldBlock = -1;
inline constexpr long kFailed = -2;
long ReceiveSome(Socket s, char* data, std::size_t size);
// Bytes sent (0 or more) or kFailed; never raises a signal.
long SendSome(Socket s, const char* data, std::size_t size);
void CloseSocket(Socket s);

// Wakes a WaitFor on another thread: a pipe on POSIX, a loopback datagram
// socket that writes to itself on Windows (WSAPoll takes only sockets).
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    bool Ok() const { return m_read != kNoSocket; }
    void Wake();
    void Drain();
    Socket Handle() const { return m_read; }

private:
    Socket m_read = kNoSocket;
    Socket m_write = kNoSocket;
};

struct WaitItem {
    Socket socket = kNoSocket;
    bool wantRead = false;
    bool wantWrite = false;
    // Set by WaitFor.
    bool readable = false;
    bool writable = false;
};
// Returns when an item is ready or after `timeoutMs` (poll / WSAPoll). A
// socket in error counts as readable, so that its read reports the error.
void WaitFor(std::vector<WaitItem>& items, int timeoutMs);

}  // namespace Varnel::Net
