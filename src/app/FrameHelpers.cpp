#include "app/FrameHelpers.h"

#include <wx/combobox.h>
#include <wx/filename.h>

namespace Varnel {

int SelectionOf(const wxComboBox* combo) {
    return combo ? combo->GetSelection() : wxNOT_FOUND;
}

std::string EntryName(const wxComboBox* combo, int index) {
    if (!combo || index < 0 || index >= static_cast<int>(combo->GetCount())) return {};
    return combo->GetString(static_cast<unsigned>(index)).utf8_string();
}

wxString PathSeparator() {
    return wxString(wxFileName::GetPathSeparators()[0]);
}

wxString FromNarrow(const std::string& bytes) {
#ifndef __WINDOWS__
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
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
