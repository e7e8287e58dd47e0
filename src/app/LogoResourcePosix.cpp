#include "app/LogoResource.h"

namespace Varnel {

// Generated at build time from resources/logo.png.
extern const unsigned char kLogoPng[];
extern const std::size_t kLogoPngSize;

bool FindLogoPng(const unsigned char** data, std::size_t* size) {
    if (data == nullptr || size == nullptr || kLogoPngSize == 0) {
        return false;
    }
    *data = kLogoPng;
    *size = kLogoPngSize;
    return true;
}

}  // namespace Varnel
