/*
 * Runs a table of run state, trigger mode and optional triggered flag through TriggerStatusWord
 * and compares the word that comes back.
 */
#include "remote/TriggerStatus.h"

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(TriggerStatus, TheWordsBenchScopesAnswer) {
    using S = RunControl::State;
    using M = RunControl::Mode;
    struct Case {
        S state;
        M mode;
        std::optional<bool> triggered;
        const char* word;
    };
    // Mode and flag decide the word only in Run: untriggered reads AUTO in Auto but WAIT in
    // Normal. Stop and Single read STOP even with the flag set.
    const Case cases[] = {
        {S::Run, M::Auto, true, "TD"},         {S::Run, M::Auto, false, "AUTO"},
        {S::Run, M::Normal, true, "TD"},       {S::Run, M::Normal, false, "WAIT"},
        {S::Run, M::Auto, std::nullopt, "TD"},  // X-Y: every frame is shown
        {S::Wait, M::Auto, false, "WAIT"},     {S::Wait, M::Normal, true, "WAIT"},
        {S::Stop, M::Auto, true, "STOP"},      {S::Single, M::Normal, true, "STOP"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TriggerStatusWord(c.state, c.mode, c.triggered), c.word)
            << RunControl::StateText(c.state) << " " << RunControl::ModeText(c.mode) << " "
            << (c.triggered ? (*c.triggered ? "triggered" : "untriggered") : "none");
    }
}

}  // namespace
}  // namespace Varnel
