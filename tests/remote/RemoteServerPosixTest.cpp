/*
 * Cuts received bytes into lines, first with the splitter alone and then through a server that
 * real sockets on the loopback talk to. The fixture starts the server, whose wake-up callback only
 * signals a condition variable; the test then takes the gathered events itself and answers by
 * client id. The tests block in their reads and waits without driving the server, so the server
 * has to work on a thread of its own. The helpers at the bottom of the fixture play the client's
 * side and have deadlines on reading.
 */
#include "remote/RemoteServer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace Varnel {
namespace {

using Kind = RemoteServer::Event::Kind;

// One splitter gets all chunks of a case in order, so a line cut anywhere has to be put together
// from what was kept of the chunk before. A line without its newline yet gives no piece at all.
TEST(LineSplitter, SplitsAndRefusesLines) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> pieces;  // "!" for a refused line
    };
    // These two sit on either side of the limit: a line of exactly kMaxLine bytes, not counting
    // its newline, is taken, and one byte more is refused.
    const std::string longest(LineSplitter::kMaxLine, 'a');
    const std::string tooLong(LineSplitter::kMaxLine + 1, 'b');
    const Case cases[] = {
        {{"*IDN?\n"}, {"*IDN?"}},
        {{"*ID", "N?\r\n*RST\n"}, {"*IDN?", "*RST"}},
        {{"\n\n"}, {"", ""}},
        {{"half line"}, {}},
        {{longest + "\n"}, {longest}},
        {{tooLong + "\nnext\n"}, {"!", "next"}},
        // However it comes, an overlong line is one refusal.
        {{tooLong.substr(0, 40000), tooLong.substr(40000), "more\n", "x\n"}, {"!", "x"}},
        {{std::string("\0\xff\n", 3)}, {std::string("\0\xff", 2)}},
    };
    for (const Case& c : cases) {
        LineSplitter splitter;
        std::vector<LineSplitter::Piece> out;
        for (const std::string& chunk : c.chunks) splitter.Append(chunk.data(), chunk.size(), out);
        std::vector<std::string> got;
        for (const auto& p : out) got.push_back(p.refused ? "!" : p.line);
        // Only the first 20 bytes go into the message, since some chunks are longer than a whole
        // permitted line.
        EXPECT_EQ(got, c.pieces) << c.chunks.front().substr(0, 20);
    }
}

// The server with a test's side of it: events are gathered as the wake-up
// calls come, and waited for with a deadline so a fault fails, never hangs.
class RemoteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.Start(
            0, [this] { Woken(); }, error))
            << error;
        // Port 0 leaves the choice to the system, so tests running side by side don't collide.
        // Port() must then give the number really bound, because the clients below connect to it.
        ASSERT_GT(server.Port(), 0);
    }

    // Runs on whatever thread the server calls from, so it touches the shared fields under the
    // lock and takes no events; those are left for WaitFor on the test's thread.
    void Woken() {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
        changed.notify_all();
    }

    // Events until one of `kind` arrives (all of them, that one last).
    std::vector<RemoteServer::Event> WaitFor(Kind kind) {
        // What is taken from the server is gone from it, so events of other kinds that came along
        // are handed to the caller too and will not turn up in a later wait.
        std::vector<RemoteServer::Event> got;
        // Set once for the whole call: wake-ups for events of other kinds don't start the 20
        // seconds again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            for (auto& e : server.TakeEvents()) got.push_back(std::move(e));
            for (const auto& e : got)
                if (e.kind == kind) return got;
            std::unique_lock<std::mutex> lock(mutex);
            if (changed.wait_until(lock, deadline) == std::cv_status::timeout) {
                ADD_FAILURE() << "no event of the kind waited for";
                return got;
            }
        }
    }

    RemoteServer server;
    std::mutex mutex;
    std::condition_variable changed;
    int wakes = 0;
};

// Gives a connected socket that the caller must close, or -1 with errno telling why.
int Connect(const char* address, int port, bool v6 = false) {
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    int result;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET6, address, &a.sin6_addr);
        result = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address, &a.sin_addr);
        result = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (result != 0) {
        // close may overwrite errno, and the test of other addresses tells a refusal from other
        // failures by it.
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// A send may take only part of a long text, so the rest is offered again from where it stopped.
// MSG_NOSIGNAL turns a connection closed by the server into a failed send; without it SIGPIPE
// would end the whole test program.
void SendAll(int fd, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
    }
}

// Reads until `count` bytes or the end of the stream, with a deadline.
std::string ReadSome(int fd, std::size_t count) {
    std::string out;
    char buffer[65536];
    while (out.size() < count) {
        pollfd p{fd, POLLIN, 0};
        // The 20 seconds are for each wait, not for the whole read; when they pass, what came so
        // far is returned and the caller's comparison fails.
        if (poll(&p, 1, 20000) <= 0) break;
        // Never asks for more than is still wanted, so bytes of a following answer stay in the
        // socket for the next call.
        const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// Follows one client from connecting to leaving, with a second turned away meanwhile and a third
// let in afterwards. The ids matter: an answer is addressed to a client, not to whoever is
// connected now.
TEST_F(RemoteServerTest, ServesOneClientAndTurnsASecondAway) {
    const int client = Connect("127.0.0.1", server.Port());
    ASSERT_GE(client, 0) << std::strerror(errno);
    auto events = WaitFor(Kind::Connected);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "127.0.0.1");
    const std::uint64_t id = events[0].client;
    EXPECT_TRUE(server.HasClient());

    SendAll(client, "*IDN?\nCHAN1:SCAL 0.4;SCAL?\r\n");
    events = WaitFor(Kind::Line);
    // Both lines were sent together, but one wait may bring either both or just the first, so
    // waiting goes on until two are in hand.
    while (events.size() < 2) {
        auto more = WaitFor(Kind::Line);
        events.insert(events.end(), more.begin(), more.end());
    }
    EXPECT_EQ(events[0].text, "*IDN?");
    EXPECT_EQ(events[1].text, "CHAN1:SCAL 0.4;SCAL?");
    server.Send(id, "Dellmark,Varnel,0,1\n");
    EXPECT_EQ(ReadSome(client, 20), "Dellmark,Varnel,0,1\n");

    const int second = Connect("127.0.0.1", server.Port());
    ASSERT_GE(second, 0);
    // The refusal is shorter than 1000 bytes, so this read goes on until the server closes the
    // connection or the deadline passes.
    const std::string turnedAway = ReadSome(second, 1000);
    EXPECT_EQ(turnedAway,
              "-221,\"Settings conflict;another client is connected, one at a time\"\n");
    close(second);

    // The first is still served.
    server.Send(id, "1\n");
    EXPECT_EQ(ReadSome(client, 2), "1\n");
    close(client);
    events = WaitFor(Kind::Disconnected);
    EXPECT_EQ(events.back().text, "closed the connection");
    EXPECT_FALSE(server.HasClient());
    // An answer to a client that went goes nowhere, and the next client is new.
    server.Send(id, "late\n");
    const int third = Connect("127.0.0.1", server.Port());
    ASSERT_GE(third, 0);
    events = WaitFor(Kind::Connected);
    // Were the id used again, the late answer sent above could reach the third client, whose first
    // bytes must be "fresh".
    EXPECT_NE(events.back().client, id);
    server.Send(events.back().client, "fresh\n");
    EXPECT_EQ(ReadSome(third, 6), "fresh\n");
    close(third);
}

TEST_F(RemoteServerTest, ListensOnTheIpv6LoopbackToo) {
    if (!server.ListensOnIpv6()) {
        // A machine without ::1 still gets the IPv4 loopback; say so plainly.
        ADD_FAILURE() << "this machine has no IPv6 loopback";
        return;
    }
    const int client = Connect("::1", server.Port(), true);
    ASSERT_GE(client, 0) << std::strerror(errno);
    const auto events = WaitFor(Kind::Connected);
    EXPECT_EQ(events.back().text, "::1");
    close(client);
}

// Three times the limit arrives in many pieces, and the rest of the overlong line must be thrown
// away up to its newline for the *OPC? after it to be read as a line.
TEST_F(RemoteServerTest, RefusesOverlongLinesAndKeepsServing) {
    const int client = Connect("127.0.0.1", server.Port());
    ASSERT_GE(client, 0);
    WaitFor(Kind::Connected);
    SendAll(client, std::string(3 * LineSplitter::kMaxLine, 'x') + "\n*OPC?\n");
    std::vector<RemoteServer::Event> got;
    while (got.empty() || got.back().kind != Kind::Line) {
        auto more = WaitFor(Kind::Line);
        got.insert(got.end(), more.begin(), more.end());
    }
    // One refusal and one line, no more: Connected was already taken by the wait above, and the
    // long line must not be refused once per piece.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, Kind::Refused);
    EXPECT_EQ(got[1].text, "*OPC?");
    close(client);
}

// The client never calls recv, so the answers pile up in the server until it passes its limit and
// drops the connection. Send must queue and return for this: a blocking one would hang the loop,
// as nobody empties the socket.
TEST_F(RemoteServerTest, DropsAClientThatNeverReads) {
    const int client = Connect("127.0.0.1", server.Port());
    ASSERT_GE(client, 0);
    const std::uint64_t id = WaitFor(Kind::Connected).back().client;
    const std::string answer(1024 * 1024, 'a');
    // More than the limit and all the kernel buffers a loopback connection has.
    for (std::size_t sent = 0; sent <= 3 * RemoteServer::kMaxUnsent; sent += answer.size())
        server.Send(id, answer);
    const auto events = WaitFor(Kind::Disconnected);
    EXPECT_EQ(events.back().text, "did not read its answers");
    EXPECT_FALSE(server.HasClient());
    close(client);
}

// Nothing answers on the machine's other addresses: another address of the
// loopback network, and each address of the machine's other interfaces.
TEST_F(RemoteServerTest, RefusesConnectionsToOtherAddresses) {
    std::vector<std::pair<std::string, bool>> addresses = {{"127.0.0.2", false}};
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // getifaddrs gives a null address for an interface that has none.
        if (!i->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (i->ifa_addr->sa_family == AF_INET) {
            const auto* a = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
            if ((ntohl(a->sin_addr.s_addr) >> 24) == 127) continue;
            inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            addresses.emplace_back(text, false);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
            // Link-local addresses need a zone to be reached at all.
            if (IN6_IS_ADDR_LOOPBACK(&a->sin6_addr) || IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr))
                continue;
            inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            addresses.emplace_back(text, true);
        }
    }
    // The addresses were copied out as text, so nothing points into the list any more.
    freeifaddrs(list);
    for (const auto& [address, v6] : addresses) {
        const int fd = Connect(address.c_str(), server.Port(), v6);
        EXPECT_LT(fd, 0) << "connected on " << address;
        if (fd >= 0)
            close(fd);
        else
            EXPECT_EQ(errno, ECONNREFUSED) << address << ": " << std::strerror(errno);
    }
    // And the loopback itself still does.
    const int fd = Connect("127.0.0.1", server.Port());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    std::cout << "refused on " << addresses.size() << " other addresses\n";
}

}  // namespace
}  // namespace Varnel
