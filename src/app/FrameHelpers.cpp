/*
 * Supplies what the frame's handlers share: a selector's index that tolerates a missing selector,
 * the fixed scale and sweep names, the settings folder, and conversion between wxString and the
 * bytes of the settings file.
 */
#include "app/FrameHelpers.h"

#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace Varnel {

int SelectionOf(const wxComboBox* combo) {
    return combo ? combo->GetSelection() : wxNOT_FOUND;
}

const std::vector<std::string>& ScaleNames() {
    static const std::vector<std::string> kNames = {"4.8V", "4.0V", "3.2V", "2.4V",
                                                    "1.6V", "0.8V", "0.4V", "0.2V"};
    return kNames;
}

// Entry 0, X-Y, carries no time; the times start at index 1.
const std::vector<std::string>& SweepNames() {
    static const std::vector<std::string> kNames = {"X-Y",        "62.5 uSec/div", "0.25 mSec/div",
                                                    "1 mSec/div", "4 mSec/div",    "16 mSec/div"};
    return kNames;
}

wxString SettingsFolderPath() {
    return wxStandardPaths::Get().GetUserConfigDir() + PathSeparator() + "Varnel";
}

wxString PathSeparator() {
    return wxString(wxFileName::GetPathSeparators()[0]);
}

wxString FromNarrow(const std::string& bytes) {
#ifndef __WINDOWS__
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    // FromUTF8 returns an empty string for invalid bytes, so only an empty result from non-empty
    // input goes on to the conversion below.
    if (!utf8.empty() || bytes.empty()) return utf8;
#endif
    return wxString(bytes.data(), wxConvLibc, bytes.size());
}

std::string ToNarrow(const wxString& text) {
#ifdef __WINDOWS__
    const wxCharBuffer buffer = text.mb_str(wxConvLibc);
    return std::string(buffer.data(), buffer.length());
#else
    return text.utf8_string();
#endif
}

}  // namespace Varnel
