/*
 * Hands out the image bytes linked into the program as pointers with sizes, without copying them.
 */
#include "app/LogoResource.h"

namespace Varnel {

// Generated at build time from resources/logo.png and
// resources/icons/varnel-<N>.png.
extern const unsigned char kLogoPng[];
// The arrays are declared without a bound, so sizeof cannot measure them and each length needs a
// symbol of its own.
extern const std::size_t kLogoPngSize;
extern const unsigned char kAppIcon16Png[], kAppIcon24Png[], kAppIcon32Png[], kAppIcon48Png[],
    kAppIcon64Png[], kAppIcon128Png[], kAppIcon256Png[];
extern const std::size_t kAppIcon16PngSize, kAppIcon24PngSize, kAppIcon32PngSize, kAppIcon48PngSize,
    kAppIcon64PngSize, kAppIcon128PngSize, kAppIcon256PngSize;

bool FindLogoPng(const unsigned char** data, std::size_t* size) {
    // A size of zero counts as no logo; on failure neither output is written.
    if (data == nullptr || size == nullptr || kLogoPngSize == 0) {
        return false;
    }
    *data = kLogoPng;
    *size = kLogoPngSize;
    return true;
}

std::vector<PngBytes> FindAppIconPngs() {
    // Keep each array beside its own size: a mismatched pair would still compile.
    return {
        {kAppIcon16Png, kAppIcon16PngSize},   {kAppIcon24Png, kAppIcon24PngSize},
        {kAppIcon32Png, kAppIcon32PngSize},   {kAppIcon48Png, kAppIcon48PngSize},
        {kAppIcon64Png, kAppIcon64PngSize},   {kAppIcon128Png, kAppIcon128PngSize},
        {kAppIcon256Png, kAppIcon256PngSize},
    };
}

}  // namespace Varnel
