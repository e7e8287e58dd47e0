#pragma once

#include <functional>

#include <wx/string.h>

namespace Varnel {

// Shows the guide at `url` (a file: URL); false when nothing could show it.
using GuideViewer = std::function<bool(const wxString& url)>;

// The default browser shows the guide. A test puts a viewer of its own in its
// place, so that no browser starts; returns the one it replaces.
GuideViewer SetGuideViewer(GuideViewer viewer);

}  // namespace Varnel
