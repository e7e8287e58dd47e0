// The names screen readers hear, through the accessible object wxMSW hands
// out for a window's client area (MSAA, and UI Automation through its proxy).
#include <wx/access.h>
#include <wx/window.h>

#include "app/AccessibleName.h"

namespace Varnel {

namespace {

// Answers only the window's own name: role, state, value, children and
// everything else come from the control's standard object, which wxIAccessible
// asks whenever this one has no answer. A wxWindowAccessible would instead
// call every control a plain client area and hide its value.
class NamedAccessible : public wxAccessible {
public:
    NamedAccessible(wxWindow* window, const wxString& name) : wxAccessible(window), m_name(name) {}

    wxAccStatus GetName(int childId, wxString* name) override {
        if (childId != wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
        *name = m_name;
        return wxACC_OK;
    }

private:
    wxString m_name;
};

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
    window->SetName(name);
    // The window owns its accessible object and deletes it with itself.
    window->SetAccessible(new NamedAccessible(window, name));
}

}  // namespace Varnel
