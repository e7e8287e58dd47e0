#pragma once

class wxString;
class wxWindow;

namespace Varnel {

// Gives `window` the name a screen reader says for it, without touching the
// label it shows. Under GTK the name goes to the widget's ATK object, which
// is what reaches AT-SPI (wxGTK 3.2 has no wxAccessible), and to the parts
// inside it that take the focus; elsewhere it is the window's name.
void SetAccessibleName(wxWindow* window, const wxString& name);

}  // namespace Varnel
