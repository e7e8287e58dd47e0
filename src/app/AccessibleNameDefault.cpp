#include <wx/window.h>

#include "app/AccessibleName.h"

namespace Varnel {

// A toolkit without a way here to give a control an accessible name of its
// own: the window's name is what UI tests and the toolkit see.
void SetAccessibleName(wxWindow* window, const wxString& name) {
    window->SetName(name);
}

}  // namespace Varnel
