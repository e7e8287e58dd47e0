// The names screen readers hear, through the ATK objects GTK hands to AT-SPI.
#include <gtk/gtk.h>

#include <wx/window.h>

#include "app/AccessibleName.h"

namespace Varnel {

namespace {

// A wx control is often a container around the widget that takes the focus:
// a multi-line text field is a scrolled window around a text view, a selector
// a combo box around its button or entry. Each of those is what a screen
// reader announces on Tab, so each carries the control's name.
void NameFocusableParts(GtkWidget* widget, const char* name) {
    if (gtk_widget_get_can_focus(widget))
        atk_object_set_name(gtk_widget_get_accessible(widget), name);
    if (!GTK_IS_CONTAINER(widget)) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child; child = child->next)
        NameFocusableParts(GTK_WIDGET(child->data), name);
    g_list_free(children);
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
    window->SetName(name);
    GtkWidget* widget = window->GetHandle();
    if (!widget) return;
    const wxScopedCharBuffer utf8 = name.utf8_str();
    atk_object_set_name(gtk_widget_get_accessible(widget), utf8.data());
    NameFocusableParts(widget, utf8.data());
}

}  // namespace Varnel
