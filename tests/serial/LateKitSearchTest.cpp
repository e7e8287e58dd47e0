#include "serial/LateKitSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Varnel {
namespace {

using namespace std::chrono_literals;
using Clock = LateKitSearch::Clock;
using Action = SearchStep::Action;

// The window around the search, as MainFrame drives it: a 50 ms tick, the
// ports present (a fake list), one port open at a time, and a kit that sends
// its first frame some time after its port is connected.
struct FakeWindow {
    Clock::time_point now{};
    std::vector<std::string> present;
    LateKitSearch search;
    LineStatus line;
    std::string kitPort;  // where the board is, empty: nowhere
    std::chrono::milliseconds kitAnswersAfter{400};
    std::vector<std::string> refuseToOpen;  // present, but do not open
    Clock::time_point connectedAt{};
    std::vector<std::string> log;
    std::vector<std::string> connections;  // every port connected, in order
    int listShown = 0;

    FakeWindow(std::vector<std::string> atStart, std::string open) : present(std::move(atStart)) {
        search.Start(now, present);
        if (!open.empty()) Connect(open);
    }

    void Connect(const std::string& name) {
        line = LineStatus{};
        line.port = name;
        connectedAt = now;
        connections.push_back(name);
    }

    void Apply(const SearchStep& step) {
        log.insert(log.end(), step.log.begin(), step.log.end());
        if (step.listChanged) ++listShown;
        switch (step.action) {
            case Action::Try: {
                const bool opens = std::find(refuseToOpen.begin(), refuseToOpen.end(), step.port) ==
                                   refuseToOpen.end();
                if (opens) {
                    Connect(step.port);
                } else {
                    line = LineStatus{};
                }
                Apply(search.Opened(opens));
                break;
            }
            case Action::GoBack:
                if (step.port.empty()) {
                    line = LineStatus{};
                } else {
                    Connect(step.port);
                }
                break;
            case Action::Keep:
            case Action::Nothing:
                break;
        }
    }

    void Tick() {
        now += 50ms;
        const bool kitHere = !line.port.empty() && line.port == kitPort &&
                             std::find(present.begin(), present.end(), kitPort) != present.end();
        if (kitHere && now - connectedAt >= kitAnswersAfter) line.answered = true;
        if (!line.port.empty() && !line.answered && now - connectedAt >= 3000ms)
            line.noAnswer = true;
        const bool polled = search.PollDue(now);
        Apply(search.Step(now, line, polled, present));
    }

    void Run(std::chrono::milliseconds span) {
        for (auto end = now + span; now < end;) Tick();
    }
};

// COM1 is the PC's own port (no kit behind it) and was taken at the start.
TEST(LateKitSearch, APortThatAppearsAndAnswersIsKept) {
    FakeWindow w({"COM1"}, "COM1");
    w.Run(5s);
    ASSERT_TRUE(w.line.noAnswer);
    EXPECT_TRUE(w.log.empty());

    w.present = {"COM1", "COM5"};
    w.kitPort = "COM5";
    w.Run(1s);
    EXPECT_EQ(w.line.port, "COM5");
    w.Run(2s);
    EXPECT_EQ(w.line.port, "COM5");
    EXPECT_TRUE(w.line.answered);
    EXPECT_EQ(w.log, (std::vector<std::string>{"Trying COM5, which has just appeared\n",
                                               "Found the kit on COM5\n"}));
    EXPECT_EQ(w.listShown, 1);
    EXPECT_FALSE(w.search.Trying());

    // Found, the kit's port is answering: nothing that appears later moves it.
    w.present.push_back("COM6");
    w.Run(10s);
    EXPECT_EQ(w.connections, (std::vector<std::string>{"COM1", "COM5"}));
}

// How a try can end without the kit; each ends back on the port it came from
// (or none), and the port is not tried over and over.
TEST(LateKitSearch, ATryWithoutTheKitGoesBack) {
    struct Case {
        const char* name;
        std::string openAtStart;
        bool opens;
        bool vanishes;  // the new port goes away half a second into the try
        std::string expectedLine;
    };
    const Case cases[] = {
        {"silent port", "COM1", true, false, "COM5 gave no answer like the kit's: back to COM1\n"},
        {"silent port, nothing open before", "", true, false,
         "COM5 gave no answer like the kit's\n"},
        {"does not open", "COM1", false, false, "COM5 did not open: back to COM1\n"},
        {"appears and vanishes", "COM1", true, true, "COM5 went away again: back to COM1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow w({"COM1"}, c.openAtStart);
        if (!c.opens) w.refuseToOpen = {"COM5"};
        w.Run(4s);
        w.present = {"COM1", "COM5"};
        w.Run(1s);
        ASSERT_EQ(w.log.size(), 1u + (c.opens ? 0u : 1u));
        EXPECT_EQ(w.log[0], "Trying COM5, which has just appeared\n");
        if (c.vanishes) {
            w.Run(500ms);
            w.present = {"COM1"};
        }
        w.Run(10s);
        EXPECT_EQ(w.log.back(), c.expectedLine);
        EXPECT_EQ(w.line.port, c.openAtStart);
        EXPECT_FALSE(w.search.Trying());
        // Once is enough: the port stays in the list, but is not tried again.
        const auto lines = w.log.size();
        w.Run(20s);
        EXPECT_EQ(w.log.size(), lines);
    }
}

// A frame on its way when the time is up is waited for, but not for ever.
TEST(LateKitSearch, AFrameOnItsWayIsWaitedForUpToALimit) {
    for (const auto answersAfter : {4500ms, 7000ms}) {
        SCOPED_TRACE(answersAfter.count());
        FakeWindow w({"COM1"}, "COM1");
        w.Run(4s);
        w.present = {"COM1", "COM5"};
        w.kitPort = "COM5";
        w.kitAnswersAfter = answersAfter;
        for (int i = 0; i < 200; ++i) {
            w.line.receiving = w.line.port == "COM5";
            w.Tick();
        }
        const bool inTime = answersAfter < LateKitSearch::kTryAtMost;
        EXPECT_EQ(w.line.port, inTime ? "COM5" : "COM1");
        EXPECT_EQ(w.log.back(), inTime ? "Found the kit on COM5\n"
                                       : "COM5 gave no answer like the kit's: back to COM1\n");
    }
}

// The search never takes the user's choice away, and never leaves a port
// that answers; ports present at the start are no news.
TEST(LateKitSearch, NeverLeavesAPickedOrAnsweringPort) {
    struct Case {
        const char* name;
        bool handPicked;
        std::string kitAt;  // the port open at the start answers when it is this one
    };
    const Case cases[] = {
        {"picked by hand, silent", true, ""},
        {"auto-connected, answering", false, "COM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow w({"COM1", "COM2"}, "COM1");
        w.line.handPicked = c.handPicked;
        w.kitPort = c.kitAt;
        w.Run(5s);
        w.present = {"COM1", "COM2", "COM5"};
        w.Run(10s);
        EXPECT_EQ(w.connections, std::vector<std::string>{"COM1"});
        EXPECT_TRUE(w.log.empty());
        EXPECT_EQ(w.listShown, 1);  // but the new port is shown
    }
}

// A pick during a try ends it, and what had appeared before is no longer
// tried behind the user's back; a port that appears later still is.
TEST(LateKitSearch, APickEndsTheTryAndTheBacklog) {
    FakeWindow w({"COM1"}, "");
    w.present = {"COM1", "COM5", "COM6"};
    w.Run(1s);
    ASSERT_EQ(w.search.TriedPort(), "COM6");
    EXPECT_EQ(w.search.Candidates(), std::vector<std::string>{"COM5"});
    w.search.UserPicked();
    w.Connect("COM1");
    w.line.handPicked = false;  // even had the pick failed and auto-connect reopened COM1
    w.Run(10s);
    EXPECT_EQ(w.connections, (std::vector<std::string>{"COM6", "COM1"}));

    w.present.push_back("COM7");
    w.kitPort = "COM7";
    w.Run(5s);
    EXPECT_EQ(w.line.port, "COM7");
    EXPECT_EQ(w.log.back(), "Found the kit on COM7\n");
}

// Several ports at once: the last one seen is tried first, then the others
// while the kit is still not found; one that went away meanwhile is skipped.
TEST(LateKitSearch, TriesEachNewPortInTurn) {
    FakeWindow w({"COM1"}, "COM1");
    w.Run(4s);
    w.present = {"COM1", "COM5", "COM6", "COM7"};
    w.kitPort = "COM5";
    w.Run(1s);
    EXPECT_EQ(w.search.TriedPort(), "COM7");
    w.present = {"COM1", "COM5", "COM7"};  // COM6 unplugged before its turn
    w.Run(30s);
    EXPECT_EQ(w.line.port, "COM5");
    EXPECT_EQ(w.connections, (std::vector<std::string>{"COM1", "COM7", "COM1", "COM5"}));
    EXPECT_EQ(w.log.back(), "Found the kit on COM5\n");
}

}  // namespace
}  // namespace Varnel
