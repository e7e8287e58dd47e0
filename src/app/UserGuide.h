#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

namespace Varnel {

// Shows the guide at `path` (the rendered HTML file); false, with `why` set
// to what failed, when it could not be shown.
using GuideViewer = std::function<bool(const wxString& path, wxString& why)>;

// The guide's own window, an HTML view inside the program: a browser may be
// missing or fail in ways the program cannot see (one that starts and then
// gives up), and the guide must open all the same. A test puts a viewer of
// its own in its place; returns the one it replaces.
GuideViewer SetGuideViewer(GuideViewer viewer);

// The guide's window, while one is open (one at a time), else null.
wxWindow* OpenGuideWindow();

}  // namespace Varnel
