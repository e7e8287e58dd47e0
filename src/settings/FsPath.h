#pragma once

#include <filesystem>
#include <string>

#include <wx/string.h>

namespace Varnel {

// A path typed into a dialog or built by the toolkit, as the core's file code
// takes it: wide on Windows, the file-name encoding elsewhere.
inline std::filesystem::path ToFsPath(const wxString& path) {
#ifdef __WINDOWS__
    return std::filesystem::path(path.ToStdWstring());
#else
    return std::filesystem::path(std::string(path.fn_str()));
#endif
}

}  // namespace Varnel
