#include "settings/Folders.h"

#include <system_error>

namespace Varnel {

std::string MakeFolder(const std::filesystem::path& folder) {
    // An existing folder is no error; a file in its place is ("File exists").
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    return ec ? ec.message() : std::string();
}

}  // namespace Varnel
