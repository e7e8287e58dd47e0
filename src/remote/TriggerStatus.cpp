/*
 * Only a running scope looks past its state, to the trigger decision and then the mode.
 */
#include "remote/TriggerStatus.h"

namespace Varnel {

std::string TriggerStatusWord(RunControl::State state, RunControl::Mode mode,
                              std::optional<bool> triggered) {
    switch (state) {
        case RunControl::State::Stop:
        case RunControl::State::Single:
            return "STOP";
        case RunControl::State::Wait:
            return "WAIT";
        case RunControl::State::Run:
            break;
    }
    // An empty decision counts as triggered, so X-Y reads "TD".
    if (triggered.value_or(true)) return "TD";
    return mode == RunControl::Mode::Auto ? "AUTO" : "WAIT";
}

}  // namespace Varnel
