/*
 * Runs scripts of steps against LogPace, which decides when gathered log text is due to go to the
 * pane. Times are passed in as arguments, so the test needs no sleeping and gives the same result
 * on a slow machine. Beside each LogPace the test keeps its own flag of whether text is waiting,
 * and compares the two after every step.
 */
#include "app/LogPace.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

using std::chrono::milliseconds;

// A script of what the window does, on a clock the test sets: text gathered
// (the line's echo or another line), the pane handed what waits, and asking
// whether it is due at a given moment.
struct Step {
    // The first three kinds change the state of the pace; Due and NotDue only ask, and differ in
    // the answer expected.
    enum Kind { Traffic, Other, Handed, Due, NotDue } kind;
    int ms;  // on the test's clock, for Handed, Due and NotDue
};

TEST(LogPace, TheEchoWaitsForThePeriodAndAnythingElseGoesAtOnce) {
    // Dividing two durations gives a plain count. With 250, an echo gathered after a hand-over at
    // 1000 is not due at 1249 but is at 1250.
    const int period = static_cast<int>(LogPace::kPeriod / milliseconds(1));
    ASSERT_EQ(period, 250);
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing gathered is never due",
         {{Step::NotDue, 0}, {Step::Handed, 0}, {Step::NotDue, 10000}}},
        {"the first echo goes at once", {{Step::Traffic, 0}, {Step::Due, 0}}},
        {"an echo waits the period since the last hand-over",
         {{Step::Traffic, 0},
          {Step::Handed, 1000},
          {Step::Traffic, 0},
          {Step::NotDue, 1000},
          {Step::NotDue, 1000 + period - 1},
          {Step::Due, 1000 + period},
          {Step::Due, 5000}}},
        {"after a quiet spell the echo goes at once",
         {{Step::Handed, 1000}, {Step::Traffic, 0}, {Step::Due, 1000 + 3 * period}}},
        {"another line goes at once, and takes the echo before it",
         {{Step::Handed, 1000}, {Step::Traffic, 0}, {Step::Other, 0}, {Step::Due, 1000}}},
        {"or after it",
         {{Step::Handed, 1000}, {Step::Other, 0}, {Step::Traffic, 0}, {Step::Due, 1000}}},
        {"a hand-over ends the hurry: the next echo waits again",
         {{Step::Handed, 1000},
          {Step::Other, 0},
          {Step::Due, 1000},
          {Step::Handed, 1000},
          {Step::Traffic, 0},
          {Step::NotDue, 1000 + period - 1},
          {Step::Due, 1000 + period}}},
        {"a clock set back holds nothing back",
         {{Step::Handed, 100000}, {Step::Traffic, 0}, {Step::Due, 0}}},
    };
    for (const auto& c : cases) {
        // A fresh pace for each script, so no hand-over time carries over from the one before.
        LogPace pace;
        bool gathered = false;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // The milliseconds count from the clock's epoch. Steps may go backwards: in the last
            // script the hand-over is at 100000 and the question at 0, and the echo must still be
            // due.
            const LogPace::Clock::time_point at{milliseconds(s.ms)};
            const std::string where = std::string(c.what) + ", step " + std::to_string(i);
            switch (s.kind) {
                case Step::Traffic:
                case Step::Other:
                    // True marks the line's echo, which may be held for the period; false marks
                    // any other line, which makes all that waits due at once.
                    pace.Gathered(s.kind == Step::Traffic);
                    gathered = true;
                    break;
                case Step::Handed:
                    pace.Handed(at);
                    gathered = false;
                    break;
                case Step::Due:
                case Step::NotDue:
                    EXPECT_EQ(pace.Due(at), s.kind == Step::Due) << where;
                    break;
            }
            // Checked after the questions too, so asking whether text is due must not use it up:
            // only a hand-over clears it.
            EXPECT_EQ(pace.Waiting(), gathered) << where;
        }
    }
}

}  // namespace
}  // namespace Varnel
