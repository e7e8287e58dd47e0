#pragma once

// Small conversions the files of MainFrame's handlers share.
#include <string>
#include <vector>

#include <wx/string.h>

class wxComboBox;

namespace Varnel {

// A selector's index; no selector, or no selection, is wxNOT_FOUND (-1).
int SelectionOf(const wxComboBox* combo);

// The per-user folder of config.cfg, view.cfg, language.cfg and the presets.
wxString SettingsFolderPath();

// The scale and sweep selectors' entries, as the plot and the files name
// them (with a decimal point); the selectors show them in the language's mark.
const std::vector<std::string>& ScaleNames();
const std::vector<std::string>& SweepNames();

// The separator between a folder and a name in a path.
wxString PathSeparator();

// Text values of the settings file (frequencies, the unknown key) are bytes
// in the system's narrow encoding: the ANSI code page on Windows, UTF-8
// elsewhere. Bytes that are not valid UTF-8 still come through the C
// library's conversion.
wxString FromNarrow(const std::string& bytes);
std::string ToNarrow(const wxString& text);

}  // namespace Varnel
