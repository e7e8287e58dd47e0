#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnel {

// The 25 keys of a settings file, in the order the writer writes them.
enum class SettingKey {
    Scale1,
    Scale2,
    Sweep,
    Probe1,
    Probe2,
    ComPort,
    SyncSource,
    SyncPolarity,
    SyncPos,
    SyncLevel,
    Hold,
    FFT1,
    FFT2,
    Scope1,
    Scope2,
    SigGen1Wave,
    SigGen1Freq,
    SigGen1Ampl,
    SigGen2Wave,
    SigGen2Freq,
    SigGen2Ampl,
    WinX,
    WinY,
    WinW,
    WinH,
};
inline constexpr int kSettingKeyCount = 25;

const char* SettingKeyName(SettingKey key);
std::optional<SettingKey> SettingKeyFromName(std::string_view name);  // exact, case-sensitive

// Everything a settings file or preset holds. Defaults are the main window's
// construction state; window geometry defaults to "not stored" (-1).
struct SettingsRecord {
    int scale1 = 0;
    int scale2 = 0;
    int sweep = 3;
    int probe1 = 0;
    int probe2 = 0;
    std::string comPort;
    int syncSource = 0;
    int syncPolarity = 0;
    int syncPos = 50;
    int syncLevel = 50;
    bool hold = false;
    bool fft1 = false;
    bool fft2 = false;
    bool scope1 = true;
    bool scope2 = true;
    int sigGen1Wave = 0;
    std::string sigGen1Freq = "1000";
    int sigGen1Ampl = 50;  // slider position, hundredths of a volt
    int sigGen2Wave = 0;
    std::string sigGen2Freq = "1000";
    int sigGen2Ampl = 50;
    int winX = -1;
    int winY = -1;
    int winW = -1;
    int winH = -1;
};

// The file text: one "Key value" line per key, each ending in `eol`.
std::string WriteSettings(const SettingsRecord& record, std::string_view eol = "\n");

// One line of a settings file that is to be applied, in file order.
struct SettingsEntry {
    enum class Kind { Value, UnknownKey };
    Kind kind = Kind::Value;
    SettingKey key = SettingKey::Scale1;
    std::string keyText;    // the key as written (for the unknown-key box)
    std::string valueText;  // everything after the first space
    int intValue = 0;       // integer keys, and the slider position of amplitudes
    bool flag = false;      // flag keys: true only for exactly "1"
    double volts = 0.0;     // amplitude keys: the value as read
};

// Splits `text` into lines (LF, with any CRs just before it), skips empty
// lines and lines without a space, and turns each remaining line into an
// entry. Lines whose number is unreadable, outside 32 bits / double range, not
// finite, or outside the range of the control it sets are left out. Unknown
// keys come back as UnknownKey.
std::vector<SettingsEntry> ParseSettings(std::string_view text);

// Amplitude read-out text, "%.2fV" in the classic locale.
std::string FormatAmplitudeLabel(double volts);
// Amplitude as written to the file: slider / 100 in the shortest form with at
// most six significant digits ("0.5", "1", "1.25", "0").
std::string FormatAmplitudeValue(int slider);

// std::stoi / std::stod-like readers in the classic locale: leading white
// space, optional sign, digits; trailing text ignored; nothing on overflow.
std::optional<int> ReadInt(std::string_view text);
std::optional<double> ReadDouble(std::string_view text);

}  // namespace Varnel
