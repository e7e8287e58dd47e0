#include <wx/window.h>

#include "app/AccessibleName.h"

namespace Varnel {

// wxMSW built without wxUSE_ACCESSIBILITY has no wxAccessible to carry a
// name of its own; the window's name is what UI tests and the toolkit see.
void SetAccessibleName(wxWindow* window, const wxString& name) {
    window->SetName(name);
}

}  // namespace Varnel
