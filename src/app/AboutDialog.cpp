// placeholder: being written
#include "app/AboutDialog.h"
namespace Varnel {
void ShowAboutDialog(wxWindow*) {}
}  // namespace Varnel
