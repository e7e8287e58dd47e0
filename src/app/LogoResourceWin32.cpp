#include "app/LogoResource.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Varnel {

// The PNG is linked into the executable from resources/varnel.rc. Resource data
// lives as long as the module, so the pointer needs no release.
bool FindLogoPng(const unsigned char** data, std::size_t* size) {
    if (data == nullptr || size == nullptr) {
        return false;
    }
    HRSRC resource = ::FindResourceW(nullptr, L"DELLMARK_LOGO", L"PNG");
    if (resource == nullptr) {
        return false;
    }
    HGLOBAL loaded = ::LoadResource(nullptr, resource);
    if (loaded == nullptr) {
        return false;
    }
    const void* bytes = ::LockResource(loaded);
    if (bytes == nullptr) {
        return false;
    }
    const DWORD length = ::SizeofResource(nullptr, resource);
    if (length == 0) {
        return false;
    }
    *data = static_cast<const unsigned char*>(bytes);
    *size = length;
    return true;
}

}  // namespace Varnel
