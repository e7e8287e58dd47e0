#pragma once

// Small conversions the files of MainFrame's handlers share.
#include <string>

#include <wx/string.h>

class wxComboBox;

namespace Varnel {

// A selector's index; no selector, or no selection, is wxNOT_FOUND (-1).
int SelectionOf(const wxComboBox* combo);

// The text of a selector's entry `index`; empty for no selector or no entry.
std::string EntryName(const wxComboBox* combo, int index);

// The separator between a folder and a name in a path.
wxString PathSeparator();

// Text values of the settings file (frequencies, the unknown key) are bytes
// in the system's narrow encoding: the ANSI code page on Windows, UTF-8
// elsewhere. Bytes that are not valid UTF-8 still come through the C
// library's conversion.
wxString FromNarrow(const std::string& bytes);
std::string ToNarrow(const wxString& text);

}  // namespace Varnel
