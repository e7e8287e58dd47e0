#pragma once

class wxWindow;

namespace Varnel {

// Builds the About dialog, shows it modally and destroys it.
void ShowAboutDialog(wxWindow* parent);

}  // namespace Varnel
