#pragma once

#include <wx/iconbndl.h>

namespace Varnel {

// The app icon at every size it is drawn at, so the title bar, the task bar
// and the window switcher each pick a sharp one instead of scaling. Empty when
// the icon images are missing or unreadable.
wxIconBundle LoadAppIcons();

}  // namespace Varnel
