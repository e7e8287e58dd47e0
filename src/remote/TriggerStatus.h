#pragma once

#include <optional>
#include <string>

#include "scope/RunControl.h"

namespace Varnel {

// The answer to TRIGger:STATus?, in the words bench scopes give it: "TD" (the
// last frame was triggered), "AUTO" (running, shown untriggered under Auto),
// "WAIT" (armed, or waiting for a trigger under Normal), "STOP" (held, or a
// single shot taken). `triggered` is empty where no decision is made (X-Y).
std::string TriggerStatusWord(RunControl::State state, RunControl::Mode mode,
                              std::optional<bool> triggered);

}  // namespace Varnel
