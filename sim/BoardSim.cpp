#include "BoardSim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "protocol/FrameHeader.h"
#include "serial/PortNames.h"

namespace Varnel::Sim {
namespace {

// How long one wait for the line may take before the stop flag is looked at again.
constexpr int kPollMs = 20;
// A run of this many bytes without a CR counts as one (malformed) command, so
// a line full of noise cannot grow the buffer without bound.
constexpr std::size_t kMaxCommandBytes = 256;
// A chattering device keeps at least this much queued toward the app.
constexpr std::size_t kChatterChunk = 4096;

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool MakeDirectories(const std::string& path, std::string& error) {
    std::string partial;
    std::size_t i = 0;
    while (i <= path.size()) {
        const std::size_t slash = path.find('/', i);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        partial = path.substr(0, end);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            error = ErrnoText("cannot create " + partial);
            return false;
        }
        i = end + 1;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

// Bytes that look like line noise but can never begin a frame (no 'x').
std::vector<std::uint8_t> StrayBytes(int count) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t state = 0x1234567u + static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        std::uint8_t b = static_cast<std::uint8_t>(state >> 16);
        if (b == 'x') b = 'y';
        bytes.push_back(b);
    }
    return bytes;
}

}  // namespace

std::string FormatRecordLine(std::chrono::system_clock::time_point when, std::string_view command) {
    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    const std::time_t seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
    const long millis = static_cast<long>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    std::string line = stamp;
    for (char c : command) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\\') {
            line += "\\\\";
        } else if (u < 0x20 || u >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            line += hex;
        } else {
            line += c;
        }
    }
    line += '\n';
    return line;
}

BoardSim::BoardSim(SimOptions options) : m_options(std::move(options)), m_model(m_options.seed) {
    for (int g = 0; g < 2; ++g) m_model.SetGenerator(g, m_options.generators[g]);
    for (int ch = 0; ch < 2; ++ch) m_model.SetInput(ch, m_options.inputs[ch]);
    m_model.SetNoise(m_options.noiseCounts);
    m_model.SetForcedPoints(m_options.forcePoints);
    m_model.SetCircuit(m_options.circuit);
    for (const Fault& f : m_options.faults) InjectFault(f);
}

BoardSim::~BoardSim() {
    Stop();
    CloseLine();
    RemoveLink();
    if (m_recordFd >= 0) ::close(m_recordFd);
}

bool BoardSim::Open(std::string& error) {
    if (m_master >= 0 || m_hungUp) {
        error = "the board is already open";
        return false;
    }
    const std::optional<int> number = ParseComPortNumber(m_options.portName);
    if (!number) {
        error = "invalid port name " + m_options.portName + " (COM1 to COM256)";
        return false;
    }
    if (m_options.forcePoints != 0 && (m_options.forcePoints < int(FrameHeader::kMinPoints) ||
                                       m_options.forcePoints > int(FrameHeader::kMaxPoints))) {
        error = "forced points must be 128 to 32768";
        return false;
    }
    if (!m_options.replayPath.empty()) {
        auto replay = std::make_unique<FrameReplay>();
        if (!replay->Open(m_options.replayPath, error)) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replay = std::move(replay);
    }
    if (!m_options.recordPath.empty()) {
        m_recordFd =
            ::open(m_options.recordPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_recordFd < 0) {
            error = ErrnoText("cannot open " + m_options.recordPath);
            return false;
        }
    }

    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        error = ErrnoText("posix_openpt");
        return false;
    }
    char name[128];
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0) {
        error = ErrnoText("pty setup");
        CloseLine();
        return false;
    }
    m_ptyPath = name;
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // Held for the pty's whole life: without it the master reads EIO (and polls
    // as hung up) whenever the app has the port closed.
    m_slave = ::open(m_ptyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0) {
        error = ErrnoText("cannot open " + m_ptyPath);
        CloseLine();
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0) {
        error = ErrnoText("cannot set raw mode on " + m_ptyPath);
        CloseLine();
        return false;
    }

    // Opens and closes of the slave by others, so that exclusive use ends when
    // the app closes the port, as it does on a real device's last close. The
    // descriptor held above would otherwise keep it for the pty's whole life.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0 && ::inotify_add_watch(m_watch, m_ptyPath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }

    if (m_options.portsDir.empty()) return true;  // reachable by its pty path only
    if (!MakeDirectories(m_options.portsDir, error)) {
        CloseLine();
        return false;
    }
    const std::string link = PosixPortsFolderPath(m_options.portsDir, *number);
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = link + " exists and is not a link";
        CloseLine();
        return false;
    }
    // A new link renamed over the old one: the entry never goes missing.
    const std::string temp = link + ".new" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (::symlink(m_ptyPath.c_str(), temp.c_str()) != 0 ||
        ::rename(temp.c_str(), link.c_str()) != 0) {
        error = ErrnoText("cannot link " + link);
        ::unlink(temp.c_str());
        CloseLine();
        return false;
    }
    m_linkPath = link;
    return true;
}

void BoardSim::Serve(const std::atomic<bool>& stop) {
    while (!stop && m_master >= 0) {
        if (m_chattering && m_out.size() - m_outAt < kChatterChunk) {
            const std::vector<std::uint8_t> noise = StrayBytes(static_cast<int>(kChatterChunk));
            Enqueue(noise.data(), noise.size());
        }
        const int toNextPiece = MillisecondsToNextPiece();
        short events = POLLIN;
        int timeout = kPollMs;
        if (toNextPiece == 0) {
            events |= POLLOUT;
        } else if (toNextPiece > 0) {
            timeout = std::min(timeout, toNextPiece);
        }
        pollfd fds[2] = {{m_master, events, 0}, {m_watch, POLLIN, 0}};
        const int ready = ::poll(fds, m_watch >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // Before the commands: a close that came first must take effect first.
        if (m_watch >= 0) TrackOpenAndClose();
        const short revents = fds[0].revents;
        if (revents & POLLIN) TakeInput();
        if (m_master >= 0 && (revents & POLLOUT)) SendPiece();
        if (!(revents & (POLLIN | POLLOUT)) && (revents & (POLLHUP | POLLERR))) {
            // Hang-up without data to read; should not happen while the slave is
            // held, but never spin on it.
            ::poll(nullptr, 0, kPollMs);
        }
        if (m_hangUpWhenSent && m_outAt == m_out.size()) {
            WaitUntilRead(stop);
            CloseLine();
            RemoveLink();  // the device is gone
            m_hungUp = true;
        }
    }
}

void BoardSim::TakeInput() {
    std::uint8_t buffer[512];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) {
        if (n < 0 && errno != EAGAIN && errno != EINTR) ::poll(nullptr, 0, kPollMs);
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        m_pending += static_cast<char>(buffer[i]);
        if (buffer[i] == '\r' || m_pending.size() >= kMaxCommandBytes) {
            const std::string command = std::move(m_pending);
            m_pending.clear();
            HandleCommand(command);
        }
    }
}

void BoardSim::TrackOpenAndClose() {
    alignas(inotify_event) char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN) ++m_openedByOthers;
            if (event->mask & IN_CLOSE) {
                m_openedByOthers = std::max(0, m_openedByOthers - 1);
                if (m_openedByOthers == 0) ::ioctl(m_slave, TIOCNXCL);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void BoardSim::HandleCommand(const std::string& command) {
    bool frameRequest = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.push_back(command);
        if (command == "%z\r") {
            frameRequest = true;
            ++m_frameRequests;
        } else {
            m_model.Apply(command);
        }
    }
    Record(command);
    if (frameRequest) AnswerFrameRequest();
}

void BoardSim::AnswerFrameRequest() {
    // The line is taken by a device that never stops talking: nothing else
    // gets through.
    if (m_chattering || m_hangUpWhenSent) return;
    std::vector<std::uint8_t> frame;
    bool faulty = false;
    Fault fault{Fault::Kind::StrayBytes, 0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_faults.empty()) {
            Fault& front = m_faults.front();
            if (front.kind == Fault::Kind::Silence) {
                if (--front.value <= 0) m_faults.pop_front();
                return;
            }
            fault = front;
            faulty = true;
            m_faults.pop_front();
        }
        const int count = faulty && fault.kind == Fault::Kind::DoubleFrame ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            if (m_replay && !m_replay->Foreign()) {
                m_replay->BuildFrame(frame);
            } else {
                if (m_replay) m_model.SetRecordedInput(m_replay->NextInput());
                m_model.BuildFrame(frame);
            }
        }
    }
    if (!faulty) {
        Enqueue(frame.data(), frame.size());
        return;
    }
    switch (fault.kind) {
        case Fault::Kind::StrayBytes: {
            const std::vector<std::uint8_t> stray = StrayBytes(std::max(0, fault.value));
            Enqueue(stray.data(), stray.size());
            Enqueue(frame.data(), frame.size());
            break;
        }
        case Fault::Kind::BadPoints: {
            // Body of the real frame: its samples can never contain the magic, so
            // a reader hunting past the bad header finds nothing to decode.
            FrameHeader header;
            std::copy_n(frame.begin(), FrameHeader::kSize, header.bytes.begin());
            header.SetPoints(static_cast<std::uint32_t>(fault.value));
            Enqueue(header.bytes.data(), header.bytes.size());
            Enqueue(frame.data() + FrameHeader::kSize, frame.size() - FrameHeader::kSize);
            break;
        }
        case Fault::Kind::Truncate:
            Enqueue(frame.data(), frame.size() / 2);
            break;
        case Fault::Kind::DoubleFrame:
            Enqueue(frame.data(), frame.size());
            break;
        case Fault::Kind::Hangup:
            Enqueue(frame.data(), frame.size() / 2);
            m_hangUpWhenSent = true;
            break;
        case Fault::Kind::Chatter:
            m_chattering = true;
            break;
        case Fault::Kind::Silence:
            break;
    }
}

void BoardSim::Enqueue(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    if (m_outAt == m_out.size()) {
        // The line was idle: a new burst starts now.
        m_out.clear();
        m_outAt = 0;
        m_paceStart = std::chrono::steady_clock::now();
        m_pacedBytes = 0;
    }
    m_out.insert(m_out.end(), data, data + size);
}

int BoardSim::MillisecondsToNextPiece() const {
    if (m_outAt == m_out.size()) return -1;
    const long baud = m_options.paceBaud;
    if (baud <= 0) return 0;
    // 10 bits per byte: start, eight data bits, stop.
    const auto due = m_paceStart + std::chrono::microseconds(static_cast<long long>(m_pacedBytes) *
                                                             10'000'000LL / baud);
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
}

void BoardSim::SendPiece() {
    const long baud = m_options.paceBaud;
    // Paced output goes in pieces of about 10 ms of line time at most.
    const std::size_t piece =
        baud > 0 ? std::clamp<std::size_t>(static_cast<std::size_t>(baud / 1000), 1, 64)
                 : std::size_t{65536};
    const std::size_t size = std::min(piece, m_out.size() - m_outAt);
    const ssize_t n = ::write(m_master, m_out.data() + m_outAt, size);
    if (n > 0) {
        m_outAt += static_cast<std::size_t>(n);
        m_pacedBytes += static_cast<std::size_t>(n);
        if (m_outAt == m_out.size() || m_outAt > (1u << 20)) {
            m_out.erase(m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(m_outAt));
            m_outAt = 0;
        }
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        // The line is broken: drop what was queued rather than spin on it.
        m_out.clear();
        m_outAt = 0;
    }
}

void BoardSim::WaitUntilRead(const std::atomic<bool>& stop) {
    // The hang-up throws away whatever the app has not read yet. Written bytes
    // reach the app's queue a little later than write() returns, so the queue
    // must stay empty for a while before it counts as read. At most ~2 s.
    constexpr int kQuietPolls = 100 / kPollMs;
    int quiet = 0;
    for (int i = 0; i < 2000 / kPollMs && quiet < kQuietPolls && !stop; ++i) {
        int queued = 0;
        if (::ioctl(m_slave, FIONREAD, &queued) != 0) return;
        quiet = queued == 0 ? quiet + 1 : 0;
        ::poll(nullptr, 0, kPollMs);
    }
}

void BoardSim::CloseLine() {
    if (m_master >= 0) ::close(m_master);
    if (m_slave >= 0) ::close(m_slave);
    if (m_watch >= 0) ::close(m_watch);
    m_master = -1;
    m_slave = -1;
    m_watch = -1;
}

void BoardSim::RemoveLink() {
    if (m_linkPath.empty()) return;
    // Only our own link: another board may have taken the name over since.
    char target[256];
    const ssize_t n = ::readlink(m_linkPath.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == m_ptyPath)
        ::unlink(m_linkPath.c_str());
}

void BoardSim::Record(const std::string& command) {
    if (m_recordFd < 0) return;
    const std::string line = FormatRecordLine(std::chrono::system_clock::now(), command);
    // O_APPEND: one write per line keeps lines whole even with other writers.
    if (::write(m_recordFd, line.data(), line.size()) < 0) {
        // Nothing to do: the record is a convenience, serving goes on.
    }
}

void BoardSim::Start() {
    if (m_thread.joinable()) return;
    m_stopThread = false;
    m_thread = std::thread([this] { Serve(m_stopThread); });
}

void BoardSim::Stop() {
    m_stopThread = true;
    if (!m_thread.joinable()) return;
    m_thread.join();
    // What the client wrote before it went is still in the pty: count it, so a
    // test that stops the board after its client has exited sees every command,
    // however far behind a loaded machine kept the serving thread.
    for (int i = 0; i < 64 && m_master >= 0; ++i) {
        pollfd fd = {m_master, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) break;
        TakeInput();
    }
}

std::vector<std::string> BoardSim::Received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void BoardSim::ClearReceived() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
}

int BoardSim::FrameRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frameRequests;
}

void BoardSim::InjectFault(Fault f) {
    if (f.kind == Fault::Kind::Silence) f.value = std::max(1, f.value);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(f);
}

BoardModel BoardSim::StateSnapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_model;
}

}  // namespace Varnel::Sim
