/*
 * Runs a one-client line server on a thread of its own and passes text between the socket and the
 * window. Bytes read are split into lines and queued as events; the first event in an empty queue
 * wakes the window, which takes the whole batch and queues its answers for the thread to write.
 * The queues and the client's number are shared under a mutex, while the running thread alone
 * touches the client's socket, so the window asks for a drop through a flag. Stop joins the thread
 * before it closes the sockets.
 */
#include "remote/RemoteServer.h"

#include <algorithm>

namespace Varnel {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kWriteChunk = 256 * 1024;
// How often the thread looks at a client that neither reads nor writes.
constexpr int kTickMs = 500;
constexpr const char* kBusyLine =
    "-221,\"Settings conflict;another client is connected, one at a time\"\n";

}  // namespace

// Works across reads: "*ID" followed by "N?\r\nRU" gives the line "*IDN?" and keeps "RU" for the
// next call. The length is tested before anything is joined, so the kept part never grows past
// kMaxLine. A '\r' counts towards that length.
void LineSplitter::Append(const char* data, std::size_t size, std::vector<Piece>& out) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') continue;
        if (m_discarding || m_partial.size() + (i - start) > kMaxLine) {
            out.push_back({true, std::string()});
        } else {
            std::string line = std::move(m_partial);
            line.append(data + start, i - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back({false, std::move(line)});
        }
        m_partial.clear();
        m_discarding = false;
        start = i + 1;
    }
    if (m_discarding) return;
    if (m_partial.size() + (size - start) > kMaxLine) {
        m_partial.clear();
        m_partial.shrink_to_fit();
        // The refusal is reported when the line's '\n' arrives, not here, so one overlong line
        // gives one piece.
        m_discarding = true;
        return;
    }
    m_partial.append(data + start, size - start);
}

void LineSplitter::Clear() {
    m_partial.clear();
    m_discarding = false;
}

RemoteServer::RemoteServer() = default;

RemoteServer::~RemoteServer() {
    Stop();
}

bool RemoteServer::Start(int port, std::function<void()> wake, std::string& error) {
    Stop();
    if (!Net::StartSockets()) {
        error = "sockets are not available";
        return false;
    }
    if (!m_waker.Ok()) {
        error = "no wake-up channel for the server's thread";
        return false;
    }
    // IPv4 goes first and must succeed. Its actual port is read back and used for IPv6, so both
    // share one number even when port 0 was asked for.
    const Net::Socket v4 = Net::ListenLoopback(false, port, error);
    if (v4 == Net::kNoSocket) return false;
    m_port = Net::LocalPort(v4);
    m_listeners.push_back(v4);
    std::string ignored;
    const Net::Socket v6 = Net::ListenLoopback(true, m_port, ignored);
    if (v6 != Net::kNoSocket) m_listeners.push_back(v6);
    m_wake = std::move(wake);
    // Cleared before the thread starts, or Serve would see the last Stop's flag and end at once.
    m_stop = false;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

// The wake-up cuts short a wait of up to kTickMs. No Disconnected event comes from here, and
// waiting events are discarded. m_clientsSeen is kept, so a restarted server does not reuse a
// client's number.
void RemoteServer::Stop() {
    if (m_thread.joinable()) {
        m_stop = true;
        m_waker.Wake();
        m_thread.join();
    }
    for (Net::Socket s : m_listeners) Net::CloseSocket(s);
    m_listeners.clear();
    if (m_client != Net::kNoSocket) {
        Net::CloseSocket(m_client);
        m_client = Net::kNoSocket;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
    m_eventBytes = 0;
    m_clientId = 0;
    m_unsent.clear();
    m_unsentAt = 0;
    m_overflow = false;
    m_hasClient = false;
    m_port = 0;
}

std::vector<RemoteServer::Event> RemoteServer::TakeEvents() {
    std::vector<Event> taken;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        taken.swap(m_events);
        m_eventBytes = 0;
    }
    // Room again: the thread may read on.
    m_waker.Wake();
    return taken;
}

void RemoteServer::Send(std::uint64_t client, std::string bytes) {
    if (bytes.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The number ties an answer to the client that asked: one meant for client 3 is dropped
        // once client 4 is connected.
        if (client == 0 || client != m_clientId || m_overflow) return;
        if (m_unsent.size() - m_unsentAt + bytes.size() > kMaxUnsent) {
            // Only the thread may close the socket, so the flag leaves the drop to WriteClient.
            // Until then further answers are ignored.
            m_overflow = true;
            m_unsent.clear();
        } else {
            m_unsent += bytes;
        }
    }
    m_waker.Wake();
}

void RemoteServer::Push(Event event) {
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        first = m_events.empty();
        m_eventBytes += event.text.size();
        m_events.push_back(std::move(event));
    }
    // Called after the lock is released, so the callback may enter the server without a deadlock.
    // If events were already waiting, an earlier wake-up covers this one.
    if (first && m_wake) m_wake();
}

void RemoteServer::Serve() {
    std::vector<Net::WaitItem> items;
    while (!m_stop) {
        bool room = false;
        bool unsent = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Tested before a read, so one chunk can carry the queue past these limits before
            // reading pauses.
            room = m_events.size() < kMaxWaitingEvents && m_eventBytes < kMaxWaitingBytes;
            unsent = m_unsent.size() > m_unsentAt || m_overflow;
        }
        items.clear();
        // The order matters below: the waker is item 0, listener i is item 1 + i, and the client,
        // if there is one, is last.
        items.push_back({m_waker.Handle(), true, false});
        for (Net::Socket s : m_listeners) items.push_back({s, true, false});
        const bool withClient = m_client != Net::kNoSocket;
        if (withClient) items.push_back({m_client, room, unsent});
        Net::WaitFor(items, kTickMs);
        if (m_stop) break;
        if (items[0].readable) m_waker.Drain();
        for (std::size_t i = 0; i < m_listeners.size(); ++i) {
            if (items[1 + i].readable) Accept(m_listeners[i]);
        }
        // A client accepted in this pass has no item yet, so it waits for the next one.
        // WriteClient runs even when the socket is not writable, because it also checks for a
        // stall.
        if (withClient && m_client != Net::kNoSocket) {
            if (room && items.back().readable) ReadClient();
            if (m_client != Net::kNoSocket) WriteClient();
        }
    }
}

void RemoteServer::Accept(Net::Socket listener) {
    for (;;) {
        const Net::Socket s = Net::AcceptClient(listener);
        if (s == Net::kNoSocket) return;
        if (m_client != Net::kNoSocket) {
            // Best effort: a second client learns why before it is closed.
            Net::SendSome(s, kBusyLine, std::char_traits<char>::length(kBusyLine));
            Net::CloseSocket(s);
            continue;
        }
        m_client = s;
        m_splitter.Clear();
        m_lastProgress = std::chrono::steady_clock::now();
        std::uint64_t id;
        {
            // The new number and empty answer buffer are in place before Connected is queued, so
            // the window can answer as soon as it hears of the client.
            std::lock_guard<std::mutex> lock(m_mutex);
            id = m_clientId = ++m_clientsSeen;
            m_unsent.clear();
            m_unsentAt = 0;
            m_overflow = false;
        }
        m_hasClient = true;
        Push({Event::Kind::Connected, id, listener == m_listeners.front() ? "127.0.0.1" : "::1"});
    }
}

void RemoteServer::ReadClient() {
    char buffer[kReadChunk];
    const long n = Net::ReceiveSome(m_client, buffer, sizeof buffer);
    if (n == Net::kWouldBlock) return;
    if (n == 0 || n == Net::kFailed) {
        DropClient(n == 0 ? "closed the connection" : "connection failed");
        return;
    }
    std::vector<LineSplitter::Piece> pieces;
    m_splitter.Append(buffer, static_cast<std::size_t>(n), pieces);
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_clientId;
    }
    for (LineSplitter::Piece& p : pieces) {
        Push({p.refused ? Event::Kind::Refused : Event::Kind::Line, id, std::move(p.line)});
    }
}

void RemoteServer::WriteClient() {
    const auto now = std::chrono::steady_clock::now();
    std::string chunk;
    bool overflow;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        overflow = m_overflow;
        // Copied out so that the lock is not held during the send and the window's Send need not
        // wait for the socket.
        if (!overflow) chunk = m_unsent.substr(m_unsentAt, kWriteChunk);
    }
    if (overflow) {
        DropClient("did not read its answers");
        return;
    }
    if (chunk.empty()) {
        // With nothing to send the clock restarts, so a quiet client is not taken for a stalled
        // one.
        m_lastProgress = now;
        return;
    }
    const long n = Net::SendSome(m_client, chunk.data(), chunk.size());
    if (n == Net::kFailed) {
        DropClient("connection failed");
        return;
    }
    if (n > 0) {
        m_lastProgress = now;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The offset still fits after the unlocked send, since Send only appends. If it overflowed
        // meanwhile, the buffer is empty and the erase below does nothing.
        m_unsentAt += static_cast<std::size_t>(n);
        // The sent front goes once it is the larger part, so a long answer
        // is not moved once per chunk.
        if (m_unsentAt * 2 >= m_unsent.size()) {
            m_unsent.erase(0, m_unsentAt);
            m_unsentAt = 0;
        }
        return;
    }
    if (now - m_lastProgress > kStalledAfter) DropClient("did not read its answers");
}

void RemoteServer::DropClient(const std::string& why) {
    Net::CloseSocket(m_client);
    m_client = Net::kNoSocket;
    m_splitter.Clear();
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_clientId;
        // From here Send drops answers for this client. Its Disconnected event is queued behind
        // its lines, so the window sees them in order.
        m_clientId = 0;
        m_unsent.clear();
        m_unsent.shrink_to_fit();
        m_unsentAt = 0;
        m_overflow = false;
    }
    m_hasClient = false;
    Push({Event::Kind::Disconnected, id, why});
}

}  // namespace Varnel
