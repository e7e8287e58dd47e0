#include "app/LogoResource.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Varnel {
namespace {

TEST(LogoResourceTest, EmbeddedLogoIsAPng) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(FindLogoPng(&data, &size));
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GT(size, sizeof(signature));
    EXPECT_EQ(std::memcmp(data, signature, sizeof(signature)), 0);
}

}  // namespace
}  // namespace Varnel
