/*
 * Turns the search's steps into panels and commands for the caller, who carries them out and feeds
 * back frames and timer ticks. The panel last told to the board is the baseline for each command
 * list during a search, so only differences are sent. Done, failure, timeout and cancel all end in
 * one place, which drops the search; a finished search leaves its starting panel behind for Undo.
 */
#include "scope/AutosetSession.h"
#include "text/Translate.h"

namespace Varnel {

static_assert(SameText(kAutosetNoAnswerText, "Autoset gave up: the board stopped answering") &&
                  SameText(kAutosetCancelledText, "Autoset cancelled"),
              "the messages are the catalog's keys");

AutosetSession::Action AutosetSession::Start(const PanelState& panel, bool staleInFlight,
                                             Clock::time_point now) {
    // A new search gives up the earlier Undo at once, even if it then fails or is cancelled.
    m_undo.reset();
    m_autoset.emplace(panel);
    m_frames = 0;
    const AutosetStep step = m_autoset->Begin();
    Action a;
    a.kind = Action::Kind::Measure;
    a.panel = step.panel;
    a.commands = PanelChangeCommands(panel, step.panel);
    m_onBoard = step.panel;
    m_dropNext = staleInFlight;
    a.request = !staleInFlight;
    m_askedAt = now;
    return a;
}

AutosetSession::Action AutosetSession::OnFrame(const DecodedFrame& frame, Clock::time_point now) {
    if (!m_autoset) return {};
    Action a;
    // A dropped frame restarts the wait too: with 6 s allowed and a frame at 2 s, the first tick
    // at 8 s or later gives up.
    m_askedAt = now;
    if (m_dropNext) {
        // The answer to a request from before the first step: its panel is
        // the old one. Now ask for the frame of the step.
        m_dropNext = false;
        a.kind = Action::Kind::Measure;
        a.panel = m_onBoard;
        a.request = true;
        return a;
    }
    const AutosetStep step = m_autoset->Feed(frame);
    m_frames = m_autoset->FramesUsed();
    switch (step.kind) {
        case AutosetStep::Kind::Measure:
            a.kind = Action::Kind::Measure;
            a.panel = step.panel;
            a.commands = PanelChangeCommands(m_onBoard, step.panel);
            a.request = true;
            m_onBoard = step.panel;
            return a;
        case AutosetStep::Kind::Done: {
            // Copied before Finish, which destroys the search that owns the original panel.
            const PanelState before = m_autoset->Original();
            Action done = Finish(Action::Kind::Done, step.panel, AutosetSummary(step.panel));
            m_undo = before;
            return done;
        }
        case AutosetStep::Kind::Failed:
            break;
    }
    return Finish(Action::Kind::Failed, step.panel, Tr(AutosetFailureText(step.failure)));
}

AutosetSession::Action AutosetSession::OnTick(Clock::time_point now) {
    if (!m_autoset || now - m_askedAt < m_giveUpAfter) return {};
    return Finish(Action::Kind::Failed, m_autoset->Original(),
                  Tr("Autoset gave up: the board stopped answering"));
}

AutosetSession::Action AutosetSession::Cancel() {
    if (!m_autoset) return {};
    return Finish(Action::Kind::Failed, m_autoset->Original(), Tr("Autoset cancelled"));
}

AutosetSession::Action AutosetSession::Undo(const PanelState& current) {
    Action a;
    if (!m_undo) return a;
    a.kind = Action::Kind::Done;
    a.panel = current;
    const PanelState& before = *m_undo;
    // Only what Autoset sets goes back; anything changed since stays.
    a.panel.scale = before.scale;
    a.panel.sweep = before.sweep;
    a.panel.syncSource = before.syncSource;
    a.panel.syncPolarity = before.syncPolarity;
    a.panel.syncPosition = before.syncPosition;
    a.panel.syncLevel = before.syncLevel;
    // Compared with the current panel, not the one Autoset chose, since the user may have changed
    // settings since.
    a.commands = PanelChangeCommands(current, a.panel);
    // Last, because `before` refers into m_undo.
    m_undo.reset();
    return a;
}

AutosetSession::Action AutosetSession::Finish(Action::Kind kind, const PanelState& panel,
                                              std::string message) {
    Action a;
    a.kind = kind;
    a.panel = panel;
    // Must come before m_onBoard is overwritten, or the list would be empty.
    a.commands = PanelChangeCommands(m_onBoard, panel);
    a.message = std::move(message);
    m_onBoard = panel;
    // Must follow every use of `panel`: OnTick and Cancel pass a reference into m_autoset.
    m_autoset.reset();
    return a;
}

}  // namespace Varnel
