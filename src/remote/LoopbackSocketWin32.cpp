/*
 * Implements the same loopback socket calls over winsock2, with its own error reporting, start-up
 * and waker. ListenLoopback and Waker start winsock themselves through StartSockets, whose outcome
 * is kept for the whole process. Sockets cross the interface as Socket values and are turned back
 * into SOCKET for each call. WaitFor hands them to WSAPoll, together with the waker's datagram
 * socket when the caller lists it.
 */
#ifndef _WIN32_WINNT
// Has to come before winsock2.h, which declares WSAPoll only for this Windows level or later.
#define _WIN32_WINNT 0x0600  // WSAPoll
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "remote/LoopbackSocket.h"

namespace Varnel::Net {

namespace {

SOCKET AsSocket(Socket s) {
    return static_cast<SOCKET>(s);
}

// Maps winsock's own failure value to kNoSocket, so callers have one value to test on both
// platforms.
Socket FromSocket(SOCKET s) {
    return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}

bool MakeNonBlocking(SOCKET s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

// Must run right after the failed call, since a later winsock call can replace the code that
// WSAGetLastError returns.
std::string LastSocketError() {
    const int code = WSAGetLastError();
    if (code == WSAEADDRINUSE) return "the port is in use";
    if (code == WSAEACCES) return "access to the port is denied";
    if (code == WSAEAFNOSUPPORT) return "the address family is not supported";
    return "socket error " + std::to_string(code);
}

}  // namespace

bool StartSockets() {
    // A local static is initialised once, even when several threads arrive together. A failed
    // start is remembered too and is not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

Socket ListenLoopback(bool ipv6, int port, std::string& error) {
    if (!StartSockets()) {
        error = "winsock did not start";
        return kNoSocket;
    }
    const SOCKET s = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        error = LastSocketError();
        return kNoSocket;
    }
    // Windows lets a second program bind the same port with SO_REUSEADDR;
    // this keeps it ours alone.
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    int result;
    if (ipv6) {
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on), sizeof on);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<u_short>(port));
        a.sin6_addr = in6addr_loopback;
        result = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<u_short>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (result != 0 || listen(s, 4) != 0 || !MakeNonBlocking(s)) {
        // The text is built before closesocket, which could overwrite the error code.
        error = LastSocketError();
        closesocket(s);
        return kNoSocket;
    }
    return FromSocket(s);
}

// Reads the port from the bound address, which matters when port 0 let the system choose; 0 means
// the query failed.
int LocalPort(Socket listener) {
    sockaddr_storage a{};
    int size = sizeof a;
    if (getsockname(AsSocket(listener), reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

Socket AcceptClient(Socket listener) {
    const SOCKET s = accept(AsSocket(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return kNoSocket;
    // A connection that cannot be made non-blocking is dropped, as a blocking one could stall the
    // thread that serves the others.
    if (!MakeNonBlocking(s)) {
        closesocket(s);
        return kNoSocket;
    }
    return FromSocket(s);
}

long ReceiveSome(Socket s, char* data, std::size_t size) {
    // winsock takes the length as an int, so a larger size is cut to 1 << 30 bytes. The caller
    // sees a shorter read, which it has to expect anyway.
    const int n = recv(AsSocket(s), data, static_cast<int>(size > 1 << 30 ? 1 << 30 : size), 0);
    if (n >= 0) return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kFailed;
}

long SendSome(Socket s, const char* data, std::size_t size) {
    const int n = send(AsSocket(s), data, static_cast<int>(size > 1 << 30 ? 1 << 30 : size), 0);
    if (n >= 0) return n;
    // A full send buffer is reported as 0 bytes sent, so kFailed is left for real errors.
    return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : kFailed;
}

void CloseSocket(Socket s) {
    if (s != kNoSocket) closesocket(AsSocket(s));
}

// One datagram socket on the loopback, connected to itself.
Waker::Waker() {
    // A waker may be made before anything else has started winsock. Each early return leaves both
    // handles at kNoSocket, so Ok() is false.
    if (!StartSockets()) return;
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof a;
    // The order matters: bind with port 0 lets the system pick a port, getsockname writes it into
    // a, and connect then aims the socket at that very address. From then on a plain send arrives
    // at the same socket.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !MakeNonBlocking(s)) {
        closesocket(s);
        return;
    }
    m_read = m_write = FromSocket(s);
}

Waker::~Waker() {
    // m_write is the same socket, so closing it as well would close one handle twice.
    CloseSocket(m_read);
}

void Waker::Wake() {
    const char byte = 1;
    send(AsSocket(m_write), &byte, 1, 0);
}

void Waker::Drain() {
    char bytes[64];
    // Takes one waiting datagram per turn and ends when recv would block, which relies on the
    // socket being non-blocking. Without emptying it, the next WaitFor would return at once.
    while (recv(AsSocket(m_read), bytes, sizeof bytes, 0) > 0) {
    }
}

void WaitFor(std::vector<WaitItem>& items, int timeoutMs) {
    std::vector<WSAPOLLFD> fds;
    fds.reserve(items.size());
    for (const WaitItem& item : items) {
        WSAPOLLFD p{};
        p.fd = AsSocket(item.socket);
        p.events = static_cast<short>((item.wantRead ? POLLRDNORM : 0) |
                                      (item.wantWrite ? POLLWRNORM : 0));
        fds.push_back(p);
    }
    const int n = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A timeout or a failed WSAPoll clears each item's flags instead of leaving those of the
        // previous call.
        const short r = n > 0 ? fds[i].revents : 0;
        // A hang-up or an error counts as readable, so the caller's next ReceiveSome finds the
        // close or the failure.
        items[i].readable = (r & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
        items[i].writable = (r & POLLWRNORM) != 0;
    }
}

}  // namespace Varnel::Net
