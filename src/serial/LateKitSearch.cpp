/*
 * Compares successive port lists, queues the names that are new and tries them one at a time while
 * the line has no kit. Step does the work and returns what the caller must do; after a Try the
 * caller reports through Opened, and later Steps keep the port or go back. A non-empty m_tried
 * marks a try in progress.
 */
#include "serial/LateKitSearch.h"

#include <algorithm>

#include "text/Translate.h"

namespace Varnel {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void LateKitSearch::Start(Clock::time_point now, std::vector<std::string> present) {
    m_present = std::move(present);
    m_candidates.clear();
    m_tried.clear();
    m_previous.clear();
    m_nextPoll = now + kPollPeriod;
}

bool LateKitSearch::PollDue(Clock::time_point now) const {
    return now >= m_nextPoll;
}

SearchStep LateKitSearch::Step(Clock::time_point now, const LineStatus& line, bool polled,
                               const std::vector<std::string>& present) {
    SearchStep step;
    if (polled) {
        m_nextPoll = now + kPollPeriod;
        for (const std::string& name : present) {
            if (!Contains(m_present, name) && !Contains(m_candidates, name)) {
                m_candidates.push_back(name);
            }
        }
        // Compared before m_present is overwritten below; the same names in another order also
        // count as a change.
        step.listChanged = present != m_present;
        // A port that went away is no longer worth a try, and when it comes
        // back it is news again.
        m_candidates.erase(
            std::remove_if(m_candidates.begin(), m_candidates.end(),
                           [&](const std::string& name) { return !Contains(present, name); }),
            m_candidates.end());
        m_present = present;
    }

    if (Trying()) {
        // The port name must match too, so an answer seen on another port does not count for this
        // one.
        if (line.port == m_tried && line.answered) {
            step.action = SearchStep::Action::Keep;
            step.port = m_tried;
            step.log.push_back(Fill(Tr("Found the kit on %s"), {m_tried}) + "\n");
            m_tried.clear();
            m_previous.clear();
            return step;
        }
        if (polled && !Contains(m_present, m_tried)) {
            SearchStep back = GoBack(m_tried + " went away again");
            // GoBack builds a fresh step, so the list change found above has to be carried over.
            back.listChanged = step.listChanged;
            return back;
        }
        const auto waited = now - m_triedAt;
        // At 3.5 s a try goes on only if bytes are coming in; at 6 s it ends regardless.
        if ((waited >= kTryFor && !line.receiving) || waited >= kTryAtMost) {
            SearchStep back = GoBack(m_tried + " gave no answer like the kit's");
            back.listChanged = step.listChanged;
            return back;
        }
        return step;
    }

    const bool lookingForKit =
        line.port.empty() || (!line.handPicked && line.noAnswer && !line.answered);
    if (!lookingForKit || m_candidates.empty()) return step;

    // The port that appeared last is the likeliest to be the one just plugged in.
    m_tried = m_candidates.back();
    m_candidates.pop_back();
    m_previous = line.port;
    m_triedAt = now;
    step.action = SearchStep::Action::Try;
    step.port = m_tried;
    step.log.push_back(Fill(Tr("Trying %s, which has just appeared"), {m_tried}) + "\n");
    return step;
}

// A failed open ends the try at once instead of waiting out kTryFor.
SearchStep LateKitSearch::Opened(bool ok) {
    if (ok || !Trying()) return {};
    return GoBack(m_tried + " did not open");
}

// m_present stays, so ports already listed are not queued again.
void LateKitSearch::UserPicked() {
    m_tried.clear();
    m_previous.clear();
    m_candidates.clear();
}

SearchStep LateKitSearch::GoBack(std::string why) {
    SearchStep step;
    step.action = SearchStep::Action::GoBack;
    step.port = m_previous;
    step.log.push_back(why + (m_previous.empty() ? std::string() : ": back to " + m_previous) +
                       "\n");
    // The failed name is not queued again; it must vanish from a poll and return first.
    m_tried.clear();
    m_previous.clear();
    return step;
}

}  // namespace Varnel
