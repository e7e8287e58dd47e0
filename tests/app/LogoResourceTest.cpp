/*
 * Checks that the embedded logo and the app icons are PNG images by reading their first bytes
 * directly, without an image decoder. The signature is tested first, and the icons' sides are then
 * read from the header chunk behind it.
 */
#include "app/LogoResource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Varnel {
namespace {

const unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The size is tested first so that memcmp stays within the data; a bare signature does not pass.
bool IsPng(const unsigned char* data, std::size_t size) {
    return size > sizeof(kPngSignature) &&
           std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0;
}

// Width and height from the IHDR chunk, which follows the signature.
std::uint32_t ReadBe32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

TEST(LogoResourceTest, EmbeddedLogoIsAPng) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(FindLogoPng(&data, &size));
    EXPECT_TRUE(IsPng(data, size));
}

TEST(LogoResourceTest, AppIconComesAsSquarePngsFrom16To256Pixels) {
    const std::vector<PngBytes> icons = FindAppIconPngs();
    const std::vector<std::uint32_t> expectedSides = {16, 24, 32, 48, 64, 128, 256};
    ASSERT_EQ(icons.size(), expectedSides.size());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(expectedSides[i]);
        ASSERT_TRUE(IsPng(icons[i].data, icons[i].size));
        // The reads below end at byte 23: chunk type at 12, width at 16, height at 20.
        ASSERT_GT(icons[i].size, 24u);
        EXPECT_EQ(std::memcmp(icons[i].data + 12, "IHDR", 4), 0);
        EXPECT_EQ(ReadBe32(icons[i].data + 16), expectedSides[i]);
        EXPECT_EQ(ReadBe32(icons[i].data + 20), expectedSides[i]);
    }
}

}  // namespace
}  // namespace Varnel
