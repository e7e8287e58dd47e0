#pragma once

#include <array>
#include <string>

#include "protocol/BoardSetup.h"
#include "settings/SettingsFile.h"

namespace Varnel {

// The front panel as one value: every control the settings file keeps except
// the port and the window. Selector fields are indices (below 0: nothing
// selected, which sends nothing); the main window shows it on its controls,
// sends it to the board, draws it and writes it to a file through the
// functions below.
struct PanelState {
    std::array<int, 2> scale{0, 0};
    std::array<int, 2> probe{0, 0};
    int sweep = 3;  // "1 mSec/div"
    int syncSource = 0;
    int syncPolarity = 0;
    int syncPosition = 50;
    int syncLevel = 50;
    bool hold = false;
    std::array<bool, 2> fft{false, false};
    std::array<bool, 2> scope{true, true};
    std::array<int, 2> genWave{0, 0};
    std::array<std::string, 2> genFreq{"1000", "1000"};  // as typed, in the narrow encoding
    std::array<int, 2> genAmpl{50, 50};                  // slider, hundredths of a volt
    std::array<double, 2> genVolts{0.5, 0.5};            // what the amplitude label says

    // The panel as the window opens, before any settings file.
    static PanelState StartUp() { return PanelState(); }
    // What the "Defaults" button sets: the start-up panel on the fastest
    // time base but one.
    static PanelState Defaults();

    bool operator==(const PanelState& o) const;
};

// Applies one line of a settings file; false for a key that is not the
// panel's (the port, the window's place and size, an unknown key).
bool ApplySetting(PanelState& panel, const SettingsEntry& entry);
// The record of a settings file or preset; port and window stay as a fresh
// record has them.
SettingsRecord ToRecord(const PanelState& panel);
// Each channel's probe factor (10 for "10x", 1 for "1x"), as captures, sample
// files, recordings and picture captions name it.
std::array<int, 2> ProbeFactors(const PanelState& panel);
// What the board is told when the panel is sent as a whole.
BoardSetup BoardSetupOf(const PanelState& panel);

}  // namespace Varnel
