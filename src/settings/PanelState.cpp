/*
 * Carries the front panel between its forms. Parsed settings lines go in one at a time through
 * ApplySetting, and the finished value goes out whole, as a file record or as a board setup.
 * Nothing here touches a control or keeps state, so a caller can fill a copy and show it once
 * every line is in. Index 0 of each array is what the file calls 1.
 */
#include "settings/PanelState.h"

#include "capture/SampleCsv.h"

namespace Varnel {

PanelState PanelState::Defaults() {
    PanelState panel;
    panel.sweep = 1;  // "62.5 uSec/div"
    return panel;
}

// Volts are compared exactly, so panels with equal slider positions still differ when their volts
// do. A field added to the struct must be added here too, or a change to it goes unseen.
bool PanelState::operator==(const PanelState& o) const {
    return scale == o.scale && probe == o.probe && sweep == o.sweep && syncSource == o.syncSource &&
           syncPolarity == o.syncPolarity && syncPosition == o.syncPosition &&
           syncLevel == o.syncLevel && hold == o.hold && fft == o.fft && scope == o.scope &&
           genWave == o.genWave && genFreq == o.genFreq && genAmpl == o.genAmpl &&
           genVolts == o.genVolts;
}

bool ApplySetting(PanelState& p, const SettingsEntry& e) {
    if (e.kind != SettingsEntry::Kind::Value) return false;
    const int n = e.intValue;
    // clang-format off
    switch (e.key) {
        case SettingKey::Scale1: p.scale[0] = n; break;
        case SettingKey::Scale2: p.scale[1] = n; break;
        case SettingKey::Sweep: p.sweep = n; break;
        case SettingKey::Probe1: p.probe[0] = n; break;
        case SettingKey::Probe2: p.probe[1] = n; break;
        case SettingKey::SyncSource: p.syncSource = n; break;
        case SettingKey::SyncPolarity: p.syncPolarity = n; break;
        case SettingKey::SyncPos: p.syncPosition = n; break;
        case SettingKey::SyncLevel: p.syncLevel = n; break;
        case SettingKey::Hold: p.hold = e.flag; break;
        case SettingKey::FFT1: p.fft[0] = e.flag; break;
        case SettingKey::FFT2: p.fft[1] = e.flag; break;
        case SettingKey::Scope1: p.scope[0] = e.flag; break;
        case SettingKey::Scope2: p.scope[1] = e.flag; break;
        case SettingKey::SigGen1Wave: p.genWave[0] = n; break;
        case SettingKey::SigGen2Wave: p.genWave[1] = n; break;
        case SettingKey::SigGen1Freq: p.genFreq[0] = e.valueText; break;
        case SettingKey::SigGen2Freq: p.genFreq[1] = e.valueText; break;
        // Slider position and volts come from the same entry and are set together, or the label
        // would disagree with the slider.
        case SettingKey::SigGen1Ampl: p.genAmpl[0] = n; p.genVolts[0] = e.volts; break;
        case SettingKey::SigGen2Ampl: p.genAmpl[1] = n; p.genVolts[1] = e.volts; break;
        // Named one by one with no default, so a compiler that warns about unhandled enumerators
        // points out a new key. Unlisted, it would leave the switch and be reported as applied.
        case SettingKey::ComPort:
        case SettingKey::WinX:
        case SettingKey::WinY:
        case SettingKey::WinW:
        case SettingKey::WinH:
            return false;
    }
    // clang-format on
    return true;
}

// genVolts has no field in the record: the amplitude goes out as the slider position alone, 50 for
// 0.50 V.
SettingsRecord ToRecord(const PanelState& p) {
    SettingsRecord r;
    r.scale1 = p.scale[0];
    r.scale2 = p.scale[1];
    r.sweep = p.sweep;
    r.probe1 = p.probe[0];
    r.probe2 = p.probe[1];
    r.syncSource = p.syncSource;
    r.syncPolarity = p.syncPolarity;
    r.syncPos = p.syncPosition;
    r.syncLevel = p.syncLevel;
    r.hold = p.hold;
    r.fft1 = p.fft[0];
    r.fft2 = p.fft[1];
    r.scope1 = p.scope[0];
    r.scope2 = p.scope[1];
    r.sigGen1Wave = p.genWave[0];
    r.sigGen1Freq = p.genFreq[0];
    r.sigGen1Ampl = p.genAmpl[0];
    r.sigGen2Wave = p.genWave[1];
    r.sigGen2Freq = p.genFreq[1];
    r.sigGen2Ampl = p.genAmpl[1];
    return r;
}

std::array<int, 2> ProbeFactors(const PanelState& p) {
    return {ProbeFactor(p.probe[0]), ProbeFactor(p.probe[1])};
}

BoardSetup BoardSetupOf(const PanelState& p) {
    BoardSetup setup;
    setup.scale1 = p.scale[0];
    setup.scale2 = p.scale[1];
    setup.syncSource = p.syncSource;
    setup.syncPolarity = p.syncPolarity;
    setup.syncPosition = p.syncPosition;
    setup.syncLevel = p.syncLevel;
    setup.sweep = p.sweep;
    // Time base index 0 selects XY; with nothing selected (-1) this stays false.
    setup.xyMode = p.sweep == 0;
    return setup;
}

}  // namespace Varnel
