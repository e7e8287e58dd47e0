#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BoardModel.h"
#include "FrameReplay.h"

namespace Varnel::Sim {

// A misbehaviour of the board, applied to upcoming frame requests in the order
// injected, one fault per request (Silence takes `value` requests).
struct Fault {
    enum class Kind {
        StrayBytes,   // `value` stray bytes, then the frame
        BadPoints,    // a header with Points = `value`, then the body of the real frame
        Truncate,     // only the first half of the frame
        Silence,      // no answer to the next `value` requests (at least one)
        DoubleFrame,  // two frames back to back
        Hangup,       // half a frame; once the app has read it the line goes away
                      // (pty closed, link removed) and serving ends
        Chatter,      // from this request on, bytes without pause that never form
                      // a frame (a device that is not the board); commands are
                      // still taken and recorded
    };
    Kind kind;
    int value = 0;
};

struct SimOptions {
    std::string portName = "COM200";
    std::string portsDir;    // where the COMn link goes
    std::string recordPath;  // append every received command here, when not empty
    long paceBaud = 0;       // 0: as fast as the line takes the bytes
    int forcePoints = 0;     // 0: the sweep's own point count
    std::array<GeneratorSetting, 2> generators;
    std::array<std::optional<InputSignal>, 2> inputs;  // outside signals instead of the loopback
    int noiseCounts = kNoiseCounts;
    Circuit circuit;  // between generator 1 and channel 2; none: channel 2 is generator 2
    std::vector<Fault> faults;
    std::uint32_t seed = 1;
    std::string replayPath;  // answer with this capture's frames, when not empty
};

// One line of the record file: UTC time with milliseconds, a blank, and the
// command as received with CR, LF, backslash and other control bytes escaped
// ("\r", "\n", "\\", "\xNN"), so each command stays on one line.
std::string FormatRecordLine(std::chrono::system_clock::time_point when, std::string_view command);

// The simulated board on a pseudo-terminal. The app opens the port through
// <portsDir>/COMn, a link to the pty's slave side; this object serves the
// master side: it splits the incoming bytes at CR, answers each "%z" with a
// frame and hands every other command to the BoardModel. A run of 256 bytes
// without a CR counts as one (malformed) command. Like a board's UART, it
// takes commands while it is still sending: answers queue up behind each
// other and go out at the paced rate, and a command that arrives meanwhile
// is applied (and recorded) at once.
class BoardSim {
public:
    explicit BoardSim(SimOptions options);
    ~BoardSim();  // stops the thread, closes the pty, removes the link
    BoardSim(const BoardSim&) = delete;
    BoardSim& operator=(const BoardSim&) = delete;

    // Creates the pty in raw mode, keeps a slave descriptor open (so the master
    // never reads EIO while the app has the port closed) and links
    // <portsDir>/COMn to the slave, replacing an old link and creating the
    // folder if needed. After success the port can be opened.
    bool Open(std::string& error);
    const std::string& PortName() const { return m_options.portName; }
    const std::string& PtyPath() const { return m_ptyPath; }
    const std::string& LinkPath() const { return m_linkPath; }

    // Serves on the calling thread until `stop` is set or a Hangup fault has
    // closed the line.
    void Serve(const std::atomic<bool>& stop);
    // Serves on a background thread; Stop joins it. Both may be called repeatedly.
    void Start();
    void Stop();
    bool HungUp() const { return m_hungUp; }

    std::vector<std::string> Received() const;  // every command with its CR, in order
    void ClearReceived();
    int FrameRequests() const;
    void InjectFault(Fault f);
    BoardModel StateSnapshot() const;

private:
    void TrackOpenAndClose();
    void TakeInput();
    void HandleCommand(const std::string& command);
    void AnswerFrameRequest();
    void Enqueue(const std::uint8_t* data, std::size_t size);
    // Milliseconds until the next piece of output may go (0: now, -1: nothing to send).
    int MillisecondsToNextPiece() const;
    void SendPiece();
    void WaitUntilRead(const std::atomic<bool>& stop);  // the queue toward the app is empty
    void CloseLine();
    void RemoveLink();
    void Record(const std::string& command);

    SimOptions m_options;
    std::string m_ptyPath;
    std::string m_linkPath;
    int m_master = -1;
    int m_slave = -1;
    int m_recordFd = -1;
    int m_watch = -1;          // inotify on the slave's device node
    int m_openedByOthers = 0;  // the slave's open descriptors besides ours
    std::atomic<bool> m_hungUp{false};

    mutable std::mutex m_mutex;  // guards the four members that follow
    BoardModel m_model;
    std::unique_ptr<FrameReplay> m_replay;  // set by Open when replaying a file
    std::vector<std::string> m_received;
    int m_frameRequests = 0;
    std::deque<Fault> m_faults;

    // Serving thread only:
    std::string m_pending;            // bytes since the last CR
    std::vector<std::uint8_t> m_out;  // answers not yet written, from m_outAt
    std::size_t m_outAt = 0;
    std::chrono::steady_clock::time_point m_paceStart{};  // when the current burst began
    std::size_t m_pacedBytes = 0;                         // written since then
    bool m_chattering = false;
    bool m_hangUpWhenSent = false;
    std::thread m_thread;
    std::atomic<bool> m_stopThread{false};
};

}  // namespace Varnel::Sim
