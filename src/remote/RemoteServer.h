#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "remote/LoopbackSocket.h"

namespace Varnel {

// Splits a client's bytes into lines at '\n' (a '\r' before it dropped). A
// line longer than kMaxLine is refused as a whole, however it arrives: its
// bytes are dropped as they come, and one refusal stands for it. A half line
// left when the client goes is never a command.
class LineSplitter {
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;
    struct Piece {
        bool refused = false;  // an overlong line
        std::string line;
    };
    void Append(const char* data, std::size_t size, std::vector<Piece>& out);
    void Clear();

private:
    std::string m_partial;
    bool m_discarding = false;
};

// The remote-control server: listens on the loopback addresses only
// (127.0.0.1 and ::1), serves one client at a time on a thread of its own and
// hands its lines to the window, which answers through Send. A second client
// is told so in one line and closed. Everything the server holds is bounded:
// lines waiting for the window (beyond it the server reads no more, so the
// client's own sends wait), and answers the client has not read (beyond it,
// or when it reads nothing for kStalledAfter, the client is dropped), so a
// client can neither grow the window nor make it wait.
class RemoteServer {
public:
    static constexpr std::size_t kMaxWaitingEvents = 1024;
    static constexpr std::size_t kMaxWaitingBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxUnsent = 8 * 1024 * 1024;
    static constexpr std::chrono::seconds kStalledAfter{10};

    struct Event {
        enum class Kind {
            Connected,     // a client came; `text` says from where
            Line,          // a line, without its newline
            Refused,       // a line over kMaxLine, dropped
            Disconnected,  // the client went or was dropped; `text` says why
        };
        Kind kind;
        std::uint64_t client;
        std::string text;
    };

    RemoteServer();
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Listens at `port` (0: any free one) and starts the thread; `wake` is
    // called on the server's thread when events wait and none were waiting
    // before, so the window can take them (once per batch). False, with the
    // reason, when 127.0.0.1 cannot be had; ::1 is added when the machine
    // has it.
    bool Start(int port, std::function<void()> wake, std::string& error);
    void Stop();  // closes the client and the listeners, joins the thread
    bool Running() const { return m_thread.joinable(); }
    int Port() const { return m_port; }
    bool ListensOnIpv6() const { return m_listeners.size() > 1; }
    bool HasClient() const { return m_hasClient; }

    // The window's side: what arrived since the last call, and the answer
    // to a client's line (dropped when that client is gone).
    std::vector<Event> TakeEvents();
    void Send(std::uint64_t client, std::string bytes);

private:
    void Serve();
    void Accept(Net::Socket listener);
    void ReadClient();
    void WriteClient();
    void DropClient(const std::string& why);
    void Push(Event event);

    std::vector<Net::Socket> m_listeners;
    Net::Waker m_waker;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::function<void()> m_wake;
    int m_port = 0;

    // Owned by the server's thread.
    Net::Socket m_client = Net::kNoSocket;
    LineSplitter m_splitter;
    std::chrono::steady_clock::time_point m_lastProgress;

    // Shared with the window's thread, under m_mutex.
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
    std::size_t m_eventBytes = 0;
    std::uint64_t m_clientId = 0;  // of the client now connected; 0: none
    std::uint64_t m_clientsSeen = 0;
    std::string m_unsent;
    std::size_t m_unsentAt = 0;  // bytes of m_unsent already sent
    bool m_overflow = false;
    std::atomic<bool> m_hasClient{false};
};

}  // namespace Varnel
