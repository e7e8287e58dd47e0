#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace Varnel {

// What the window knows about its line when the search looks at it.
struct LineStatus {
    std::string port;         // the open port, empty when none is open
    bool handPicked = false;  // the user chose it in the list
    bool answered = false;    // a frame has come since this port was connected
    bool noAnswer = false;    // the "No answer from" notice has been given for it
    bool receiving = false;   // a frame's bytes are coming in right now
};

// What the caller does after a step.
struct SearchStep {
    enum class Action {
        Nothing,
        Try,     // close the port in use and connect to `port`, then call Opened
        Keep,    // the tried port answered: it is the kit's
        GoBack,  // connect to `port` again (empty: leave no port open)
    };
    Action action = Action::Nothing;
    std::string port;
    bool listChanged = false;      // ports came or went: show the list again
    std::vector<std::string> log;  // lines for the log pane, each ending in "\n"
};

// Finds a kit plugged in after the start. The list of ports present is
// looked at once a second (polled: a device that appears in the ports folder
// or in /dev, or under Windows' COM names, is seen within a second either
// way, and polling needs no watcher per platform). While the port in use gives
// no answer, or none is open, a port that appears is tried: the caller
// connects to it as to any port; if a frame comes within kTryFor (longer
// while one is arriving, never beyond kTryAtMost) the port is kept, else the
// caller goes back to the port it had. A port the user picked in the list is
// never left. The caller owns the port and the clock; this keeps the
// bookkeeping only.
class LateKitSearch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPollPeriod{1000};
    static constexpr std::chrono::milliseconds kTryFor{3000};
    static constexpr std::chrono::milliseconds kTryAtMost{6000};

    // The ports present at the start are not new: the start-up connection has
    // had its pick among them.
    void Start(Clock::time_point now, std::vector<std::string> present);

    // True once a poll is due: the caller lists the ports present and calls Step.
    bool PollDue(Clock::time_point now) const;
    // One look at the line (every tick while trying, so the answer is seen at
    // once) and, when `polled`, at the ports present now (`present`).
    SearchStep Step(Clock::time_point now, const LineStatus& line, bool polled,
                    const std::vector<std::string>& present);
    // After a Try: whether the new port opened and took the line settings.
    // When it did not, the step says where to go back to.
    SearchStep Opened(bool ok);
    // The user picked a port: a try in progress is over (the pick stands) and
    // the ports seen so far are no longer news.
    void UserPicked();

    bool Trying() const { return !m_tried.empty(); }
    const std::string& TriedPort() const { return m_tried; }
    const std::vector<std::string>& Candidates() const { return m_candidates; }

private:
    SearchStep GoBack(std::string why);

    std::vector<std::string> m_present;     // at the last poll
    std::vector<std::string> m_candidates;  // new since the start, not tried yet, oldest first
    Clock::time_point m_nextPoll{};
    std::string m_tried;     // the port being tried
    std::string m_previous;  // the port to go back to
    Clock::time_point m_triedAt{};
};

}  // namespace Varnel
