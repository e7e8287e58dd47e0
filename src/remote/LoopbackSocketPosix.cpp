/*
 * Implements the loopback socket calls with BSD sockets, and the waker with a pipe. Listening,
 * accepted and pipe descriptors all pass through MakeNonBlocking, so the waiting is left to
 * WaitFor. Its poll watches sockets and the waker's read end alike, which is how another thread
 * can end a wait early.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "remote/LoopbackSocket.h"

namespace Varnel::Net {

namespace {

// Adds O_NONBLOCK to the flags already set rather than replacing them. FD_CLOEXEC keeps a program
// started by this process from inheriting the descriptor and holding the port or connection open.
bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

bool StartSockets() {
    return true;
}

Socket ListenLoopback(bool ipv6, int port, std::string& error) {
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return kNoSocket;
    }
    const int on = 1;
    // A restart finds the port free again while old connections linger.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int result;
    if (ipv6) {
        // Without this an IPv6 socket may also claim the port for IPv4 on some systems; with it,
        // separate listeners can share one port number.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        a.sin6_addr = in6addr_loopback;
        result = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (result != 0 || listen(fd, 4) != 0 || !MakeNonBlocking(fd)) {
        // The reason is taken before close, which may change errno.
        error = std::strerror(errno);
        close(fd);
        return kNoSocket;
    }
    return fd;
}

// Asks the system for the bound address, so it also gives the port that was picked when
// ListenLoopback was called with 0. Returns 0 when the query fails.
int LocalPort(Socket listener) {
    sockaddr_storage a{};
    socklen_t size = sizeof a;
    if (getsockname(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return 0;
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

Socket AcceptClient(Socket listener) {
    const int fd = accept(static_cast<int>(listener), nullptr, nullptr);
    if (fd < 0) return kNoSocket;
    if (!MakeNonBlocking(fd)) {
        close(fd);
        return kNoSocket;
    }
#ifdef SO_NOSIGPIPE
    // Where this option exists, sending to a peer that has gone gives an error instead of a
    // SIGPIPE that would end the process. MSG_NOSIGNAL in SendSome does the same per call.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return fd;
}

long ReceiveSome(Socket s, char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = recv(static_cast<int>(s), data, size, 0);
        if (n >= 0) return static_cast<long>(n);
        // A signal cut the call short before any data arrived, so it is simply made again.
        if (errno == EINTR) continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? kWouldBlock : kFailed;
    }
}

long SendSome(Socket s, const char* data, std::size_t size) {
#ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL;
#else
    const int flags = 0;
#endif
    for (;;) {
        const ssize_t n = send(static_cast<int>(s), data, size, flags);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        // A full send buffer counts as 0 bytes sent, not as a failure; the caller keeps its data
        // and can wait with wantWrite.
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : kFailed;
    }
}

void CloseSocket(Socket s) {
    if (s != kNoSocket) close(static_cast<int>(s));
}

Waker::Waker() {
    int fds[2];
    if (pipe(fds) != 0) return;
    // Both ends must not block: the write end so that Wake returns even when the pipe is full, the
    // read end so that the loop in Drain stops once it is empty.
    if (!MakeNonBlocking(fds[0]) || !MakeNonBlocking(fds[1])) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    m_read = fds[0];
    m_write = fds[1];
}

Waker::~Waker() {
    CloseSocket(m_read);
    CloseSocket(m_write);
}

void Waker::Wake() {
    const char byte = 1;
    // A full pipe already wakes the waiter.
    [[maybe_unused]] const ssize_t n = write(static_cast<int>(m_write), &byte, 1);
}

// Empties the pipe, so any number of earlier Wake calls count as one. Bytes left behind would make
// the next WaitFor return at once.
void Waker::Drain() {
    char bytes[64];
    while (read(static_cast<int>(m_read), bytes, sizeof bytes) > 0) {
    }
}

void WaitFor(std::vector<WaitItem>& items, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(items.size());
    for (const WaitItem& item : items) {
        pollfd p{};
        p.fd = static_cast<int>(item.socket);
        p.events =
            static_cast<short>((item.wantRead ? POLLIN : 0) | (item.wantWrite ? POLLOUT : 0));
        fds.push_back(p);
    }
    const int n = poll(fds.data(), fds.size(), timeoutMs);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // After a timeout or a failed poll each item is cleared, so no readiness is carried over
        // from an earlier call. fds[i] belongs to items[i] because both keep the same order.
        const short r = n > 0 ? fds[i].revents : 0;
        // poll reports POLLHUP and POLLERR without being asked, so an item can turn readable even
        // with wantRead false.
        items[i].readable = (r & (POLLIN | POLLHUP | POLLERR)) != 0;
        items[i].writable = (r & POLLOUT) != 0;
    }
}

}  // namespace Varnel::Net
