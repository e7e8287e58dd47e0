/*
 * Turns a SettingsRecord into "Key value" text and turns such text back into entries, without
 * touching a file or a control. Both directions rest on one constant key table: WriteSettings
 * takes its key names from it, and ParseSettings passes each non-empty line to ParseLine, which
 * looks the key up there and converts the value by the row's type. A line with an unusable number
 * yields no entry, while an unknown key yields one marked as such, so the caller can report it.
 * Number texts keep the full stop whatever the process locale is.
 */
#include "settings/SettingsFile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <system_error>

#include "protocol/NumberText.h"

namespace Varnel {

namespace {

// What a key holds, and for numbers the range a value must lie in to be used.
enum class ValueType { Int, Text, Flag, Amplitude };

// ParseLine looks at min and max only for Int rows with ranged set. The zeros in the other rows
// are fillers, not limits: WinX may well be negative or in the thousands.
struct KeyInfo {
    SettingKey key;
    const char* name;
    ValueType type;
    bool ranged;  // Int keys: values outside [min, max] are left out
    int min;
    int max;
};

// The one table of keys, in the order they are written.
constexpr std::array<KeyInfo, kSettingKeyCount> kKeys = {{
    {SettingKey::Scale1, "Scale1", ValueType::Int, true, 0, 7},
    {SettingKey::Scale2, "Scale2", ValueType::Int, true, 0, 7},
    {SettingKey::Sweep, "Sweep", ValueType::Int, true, 0, 5},
    {SettingKey::Probe1, "Probe1", ValueType::Int, true, 0, 1},
    {SettingKey::Probe2, "Probe2", ValueType::Int, true, 0, 1},
    {SettingKey::ComPort, "ComPort", ValueType::Text, false, 0, 0},
    {SettingKey::SyncSource, "SyncSource", ValueType::Int, true, 0, 1},
    {SettingKey::SyncPolarity, "SyncPolarity", ValueType::Int, true, 0, 1},
    {SettingKey::SyncPos, "SyncPos", ValueType::Int, true, 0, 4000},
    {SettingKey::SyncLevel, "SyncLevel", ValueType::Int, true, -2000, 2000},
    {SettingKey::Hold, "Hold", ValueType::Flag, false, 0, 0},
    {SettingKey::FFT1, "FFT1", ValueType::Flag, false, 0, 0},
    {SettingKey::FFT2, "FFT2", ValueType::Flag, false, 0, 0},
    {SettingKey::Scope1, "Scope1", ValueType::Flag, false, 0, 0},
    {SettingKey::Scope2, "Scope2", ValueType::Flag, false, 0, 0},
    {SettingKey::SigGen1Wave, "SigGen1Wave", ValueType::Int, true, 0, 11},
    {SettingKey::SigGen1Freq, "SigGen1Freq", ValueType::Text, false, 0, 0},
    {SettingKey::SigGen1Ampl, "SigGen1Ampl", ValueType::Amplitude, false, 0, 0},
    {SettingKey::SigGen2Wave, "SigGen2Wave", ValueType::Int, true, 0, 11},
    {SettingKey::SigGen2Freq, "SigGen2Freq", ValueType::Text, false, 0, 0},
    {SettingKey::SigGen2Ampl, "SigGen2Ampl", ValueType::Amplitude, false, 0, 0},
    {SettingKey::WinX, "WinX", ValueType::Int, false, 0, 0},
    {SettingKey::WinY, "WinY", ValueType::Int, false, 0, 0},
    {SettingKey::WinW, "WinW", ValueType::Int, false, 0, 0},
    {SettingKey::WinH, "WinH", ValueType::Int, false, 0, 0},
}};

// Indexes by the enum's own value instead of searching, which is right only while row i describes
// key i. The static_assert below holds the table to that.
const KeyInfo& Info(SettingKey key) {
    return kKeys[static_cast<std::size_t>(key)];
}

// Catches a swapped row and also a missing one: a row left out at the end would be zero-filled, so
// its key would read as Scale1 and differ from its index.
constexpr bool TableFollowsEnumOrder() {
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (static_cast<std::size_t>(kKeys[i].key) != i) return false;
    }
    return true;
}
static_assert(TableFollowsEnumOrder(), "key table rows must follow SettingKey");

// The amplitude slider's position for v volts: hundredths rounded half up,
// held to the slider's 0..150 before converting so no value can overflow.
int AmplitudeSlider(double volts) {
    // 0.125 V gives 12.5 + 0.5 = 13, and -0.3 V gives -29, which is then raised to 0. A huge
    // finite input may become infinite here and still ends at 150. NaN would slip past both
    // comparisons, so the value must come from ReadDouble, which refuses it.
    double position = std::trunc(volts * 100.0 + 0.5);
    if (position < 0.0) position = 0.0;
    if (position > 150.0) position = 150.0;
    return static_cast<int>(position);
}

// Splits at the first space only, so further spaces stay in the value. "ComPort " with nothing
// after the space is a valid entry with an empty value, which is what WriteSettings produces for
// an empty port name.
std::optional<SettingsEntry> ParseLine(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;

    SettingsEntry entry;
    entry.keyText = std::string(line.substr(0, space));
    entry.valueText = std::string(line.substr(space + 1));
    const std::optional<SettingKey> key = SettingKeyFromName(entry.keyText);
    if (!key) {
        // Returned before the value is looked at, with key still at its default Scale1. Callers
        // must therefore test kind before they use key.
        entry.kind = SettingsEntry::Kind::UnknownKey;
        return entry;
    }
    entry.key = *key;

    const KeyInfo& info = Info(*key);
    switch (info.type) {
        case ValueType::Int: {
            const std::optional<int> n = ReadInt(entry.valueText);
            if (!n) return std::nullopt;
            // Both ends are allowed: Sweep accepts 0 and 5, while 6 drops the line and the control
            // keeps what it had.
            if (info.ranged && (*n < info.min || *n > info.max)) return std::nullopt;
            entry.intValue = *n;
            break;
        }
        case ValueType::Text:
            break;
        case ValueType::Flag:
            // Other text is not an error but means off: "true" or "1 " still gives an entry, and
            // applying it clears the flag.
            entry.flag = entry.valueText == "1";
            break;
        case ValueType::Amplitude: {
            const std::optional<double> v = ReadDouble(entry.valueText);
            if (!v) return std::nullopt;
            entry.volts = *v;
            // Only the slider position is clamped. "2.5" leaves volts at 2.5 and sets intValue to
            // 150.
            entry.intValue = AmplitudeSlider(*v);
            break;
        }
    }
    return entry;
}

}  // namespace

const char* SettingKeyName(SettingKey key) {
    return Info(key).name;
}

std::optional<SettingKey> SettingKeyFromName(std::string_view name) {
    for (const KeyInfo& info : kKeys) {
        if (name == info.name) return info.key;
    }
    return std::nullopt;
}

// The calls below are in SettingKey order by hand; the compile-time check covers only the table.
// Values are written as they come, without a range check: a combo box with no selection gives -1,
// and ParseLine later drops that line for a ranged key.
std::string WriteSettings(const SettingsRecord& r, std::string_view eol) {
    std::string text;
    auto line = [&](SettingKey key, std::string_view value) {
        text += SettingKeyName(key);
        text += ' ';
        text += value;
        text += eol;
    };
    auto number = [&](SettingKey key, int value) { line(key, std::to_string(value)); };
    auto flag = [&](SettingKey key, bool value) { line(key, value ? "1" : "0"); };

    number(SettingKey::Scale1, r.scale1);
    number(SettingKey::Scale2, r.scale2);
    number(SettingKey::Sweep, r.sweep);
    number(SettingKey::Probe1, r.probe1);
    number(SettingKey::Probe2, r.probe2);
    line(SettingKey::ComPort, r.comPort);
    number(SettingKey::SyncSource, r.syncSource);
    number(SettingKey::SyncPolarity, r.syncPolarity);
    number(SettingKey::SyncPos, r.syncPos);
    number(SettingKey::SyncLevel, r.syncLevel);
    flag(SettingKey::Hold, r.hold);
    flag(SettingKey::FFT1, r.fft1);
    flag(SettingKey::FFT2, r.fft2);
    flag(SettingKey::Scope1, r.scope1);
    flag(SettingKey::Scope2, r.scope2);
    number(SettingKey::SigGen1Wave, r.sigGen1Wave);
    line(SettingKey::SigGen1Freq, r.sigGen1Freq);
    line(SettingKey::SigGen1Ampl, FormatAmplitudeValue(r.sigGen1Ampl));
    number(SettingKey::SigGen2Wave, r.sigGen2Wave);
    line(SettingKey::SigGen2Freq, r.sigGen2Freq);
    line(SettingKey::SigGen2Ampl, FormatAmplitudeValue(r.sigGen2Ampl));
    number(SettingKey::WinX, r.winX);
    number(SettingKey::WinY, r.winY);
    number(SettingKey::WinW, r.winW);
    number(SettingKey::WinH, r.winH);
    return text;
}

std::vector<SettingsEntry> ParseSettings(std::string_view text) {
    std::vector<SettingsEntry> entries;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        // Without a line feed lf is npos and substr takes all that is left, so a last line with no
        // line end is still read. The next statement then empties the text, which ends the loop.
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        // Every carriage return before the line feed is part of the line end:
        // a file that went through two CR LF conversions must not leave one in
        // a text value, where the next save would keep it.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (std::optional<SettingsEntry> entry = ParseLine(line)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

std::string FormatAmplitudeLabel(double volts) {
    // A double's integer part can have 309 digits.
    char digits[400];
    // The result's error code needs no check: sign, 309 digits, full stop and two decimals come to
    // 313 characters, well within the buffer.
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, volts, std::chars_format::fixed, 2);
    std::string label(digits, r.ptr);
    label += 'V';
    return label;
}

std::string FormatAmplitudeValue(int slider) {
    // An ostream's default float format is printf's %g; the classic locale
    // keeps the full stop whatever the process locale is.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(6);
    // The divisor must be a double, since integer division would lose the hundredths. 50 gives
    // "0.5", 125 gives "1.25" and 100 gives "1".
    out << slider / 100.0;
    return out.str();
}

std::optional<int> ReadInt(std::string_view text) {
    const std::optional<LeadingNumber<int>> n = ReadLeadingInt(text);
    if (!n) return std::nullopt;
    return n->value;
}

std::optional<double> ReadDouble(std::string_view text) {
    const std::optional<LeadingNumber<double>> n = ReadLeadingDouble(text);
    // "inf" and "nan" are not numbers any control can take.
    if (!n || !std::isfinite(n->value)) return std::nullopt;
    return n->value;
}

}  // namespace Varnel
