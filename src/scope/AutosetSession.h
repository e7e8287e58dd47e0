#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "scope/Autoset.h"

namespace Varnel {

// One Autoset as the window runs it, over several frames while the window
// answers: the search, the frame accounting around it (the answer to a
// request made before a step is thrown away), the give-up time of a board
// that stops answering, cancelling and Undo. It holds no line: each call
// says which panel to show, which commands to send and whether to ask for a
// frame; the caller asks in manual-request mode while it runs.
class AutosetSession {
public:
    using Clock = std::chrono::steady_clock;

    struct Action {
        enum class Kind {
            None,     // nothing to do
            Measure,  // show `panel`, send `commands`, then ask for a frame if `request`
            Done,     // show `panel` and send `commands`: Autoset is over
            Failed,   // the same, and `message` says why (the panel is the one from before)
        };
        Kind kind = Kind::None;
        PanelState panel;
        std::vector<std::string> commands;
        bool request = false;
        std::string message;
    };

    // A board that sends no frame this long after a request has stopped answering.
    explicit AutosetSession(Clock::duration giveUpAfter = std::chrono::seconds(6))
        : m_giveUpAfter(giveUpAfter) {}

    bool Running() const { return m_autoset.has_value(); }

    // Starts from `panel`. `staleInFlight`: a frame requested before now is
    // still on its way; it is let in and thrown away.
    Action Start(const PanelState& panel, bool staleInFlight, Clock::time_point now);
    // A frame the caller's cycle decoded while this runs.
    Action OnFrame(const DecodedFrame& frame, Clock::time_point now);
    // The caller's timer: gives up on a silent board.
    Action OnTick(Clock::time_point now);
    // The user touched a control, or the port went away: back to the panel from
    // before, with its commands.
    Action Cancel();

    // After a Done: the panel from before, until the next Start or Undo.
    bool CanUndo() const { return m_undo.has_value(); }
    // Back to the panel from before, with its commands; also forgets it.
    Action Undo(const PanelState& current);

    int FramesUsed() const { return m_frames; }

private:
    Action Finish(Action::Kind kind, const PanelState& panel, std::string message);

    Clock::duration m_giveUpAfter;
    std::optional<Autoset> m_autoset;
    PanelState m_onBoard;  // what the board has been told
    bool m_dropNext = false;
    Clock::time_point m_askedAt{};
    std::optional<PanelState> m_undo;
    int m_frames = 0;
};

// What the log and the plot say.
inline constexpr const char* kAutosetRunningText = "Autoset\xE2\x80\xA6";  // "Autoset…"
inline constexpr const char* kAutosetNoAnswerText = "Autoset gave up: the board stopped answering";
inline constexpr const char* kAutosetCancelledText = "Autoset cancelled";

}  // namespace Varnel
