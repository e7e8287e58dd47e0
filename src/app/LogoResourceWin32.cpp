#include "app/LogoResource.h"

#include <cstring>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Varnel {

namespace {

// Resource types by number, so the wide-character lookups need no UNICODE.
const wchar_t* const kIconType = MAKEINTRESOURCEW(3);        // RT_ICON
const wchar_t* const kIconGroupType = MAKEINTRESOURCEW(14);  // RT_GROUP_ICON

// Resource data lives as long as the module, so the pointer needs no release.
bool FindResourceBytes(const wchar_t* name, const wchar_t* type, PngBytes* found) {
    HRSRC resource = ::FindResourceW(nullptr, name, type);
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
    found->data = static_cast<const unsigned char*>(bytes);
    found->size = length;
    return true;
}

unsigned ReadLe16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

}  // namespace

// The PNG is linked into the executable from resources/varnel.rc.
bool FindLogoPng(const unsigned char** data, std::size_t* size) {
    if (data == nullptr || size == nullptr) {
        return false;
    }
    PngBytes logo;
    if (!FindResourceBytes(L"DELLMARK_LOGO", L"PNG", &logo)) {
        return false;
    }
    *data = logo.data;
    *size = logo.size;
    return true;
}

// The resource compiler splits varnel.ico into one RT_ICON resource per image,
// stored as it was in the file (PNG), and an RT_GROUP_ICON directory: a 6-byte
// header whose last 16 bits count the entries, then 14 bytes per entry ending
// in the 16-bit id of its RT_ICON.
std::vector<PngBytes> FindAppIconPngs() {
    std::vector<PngBytes> images;
    PngBytes group;
    if (!FindResourceBytes(L"VARNEL_ICON", kIconGroupType, &group)) {
        return images;
    }
    constexpr std::size_t kHeaderSize = 6;
    constexpr std::size_t kEntrySize = 14;
    if (group.size < kHeaderSize) {
        return images;
    }
    const std::size_t count = ReadLe16(group.data + 4);
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (std::size_t i = 0; i < count && kHeaderSize + (i + 1) * kEntrySize <= group.size; ++i) {
        const unsigned char* entry = group.data + kHeaderSize + i * kEntrySize;
        const unsigned id = ReadLe16(entry + 12);
        PngBytes image;
        if (FindResourceBytes(MAKEINTRESOURCEW(id), kIconType, &image) &&
            image.size > sizeof(kSignature) &&
            std::memcmp(image.data, kSignature, sizeof(kSignature)) == 0) {
            images.push_back(image);
        }
    }
    return images;
}

}  // namespace Varnel
