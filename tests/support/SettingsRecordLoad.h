#pragma once

// A settings text read into a record the way the main window applies it to
// its controls: entries in file order, the last one of a key winning. For the
// tests and the fuzz target, which check the reader against the writer.
#include <string_view>
#include <tuple>

#include "settings/SettingsFile.h"

namespace Varnel::Testing {

// False, and the record unchanged, for an unknown key.
inline bool ApplyEntry(const SettingsEntry& e, SettingsRecord& r) {
    if (e.kind != SettingsEntry::Kind::Value) return false;
    // clang-format off
    switch (e.key) {
        case SettingKey::Scale1: r.scale1 = e.intValue; break;
        case SettingKey::Scale2: r.scale2 = e.intValue; break;
        case SettingKey::Sweep: r.sweep = e.intValue; break;
        case SettingKey::Probe1: r.probe1 = e.intValue; break;
        case SettingKey::Probe2: r.probe2 = e.intValue; break;
        case SettingKey::ComPort: r.comPort = e.valueText; break;
        case SettingKey::SyncSource: r.syncSource = e.intValue; break;
        case SettingKey::SyncPolarity: r.syncPolarity = e.intValue; break;
        case SettingKey::SyncPos: r.syncPos = e.intValue; break;
        case SettingKey::SyncLevel: r.syncLevel = e.intValue; break;
        case SettingKey::Hold: r.hold = e.flag; break;
        case SettingKey::FFT1: r.fft1 = e.flag; break;
        case SettingKey::FFT2: r.fft2 = e.flag; break;
        case SettingKey::Scope1: r.scope1 = e.flag; break;
        case SettingKey::Scope2: r.scope2 = e.flag; break;
        case SettingKey::SigGen1Wave: r.sigGen1Wave = e.intValue; break;
        case SettingKey::SigGen1Freq: r.sigGen1Freq = e.valueText; break;
        case SettingKey::SigGen1Ampl: r.sigGen1Ampl = e.intValue; break;
        case SettingKey::SigGen2Wave: r.sigGen2Wave = e.intValue; break;
        case SettingKey::SigGen2Freq: r.sigGen2Freq = e.valueText; break;
        case SettingKey::SigGen2Ampl: r.sigGen2Ampl = e.intValue; break;
        case SettingKey::WinX: r.winX = e.intValue; break;
        case SettingKey::WinY: r.winY = e.intValue; break;
        case SettingKey::WinW: r.winW = e.intValue; break;
        case SettingKey::WinH: r.winH = e.intValue; break;
    }
    // clang-format on
    return true;
}

// Every field, for comparing whole records.
inline auto RecordFields(const SettingsRecord& r) {
    return std::tie(r.scale1, r.scale2, r.sweep, r.probe1, r.probe2, r.comPort, r.syncSource,
                    r.syncPolarity, r.syncPos, r.syncLevel, r.hold, r.fft1, r.fft2, r.scope1,
                    r.scope2, r.sigGen1Wave, r.sigGen1Freq, r.sigGen1Ampl, r.sigGen2Wave,
                    r.sigGen2Freq, r.sigGen2Ampl, r.winX, r.winY, r.winW, r.winH);
}

// The default record with `text` applied; unknown keys are passed over and
// counted in `unknownKeys` when it is given.
inline SettingsRecord LoadRecord(std::string_view text, int* unknownKeys = nullptr) {
    SettingsRecord r;
    for (const SettingsEntry& e : ParseSettings(text)) {
        if (!ApplyEntry(e, r) && unknownKeys) ++*unknownKeys;
    }
    return r;
}

}  // namespace Varnel::Testing
