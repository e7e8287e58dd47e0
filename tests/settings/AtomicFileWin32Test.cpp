#include "settings/AtomicFile.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "settings/AtomicFileFixture.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;

// %APPDATA% holds the user's name, which is often not ASCII: the whole path
// must go through the wide-character calls.
TEST_F(AtomicFileTest, ReplacesTheTargetInAFolderWithAWideName) {
    const fs::path folder = m_dir / L"Gr\u00fc\u00dfe \u0416\u4e2d";
    ASSERT_TRUE(fs::create_directory(folder));
    const fs::path target = folder / "config.cfg";
    ASSERT_TRUE(WriteFileAtomically(target, "Scale1 3\r\n"));
    ASSERT_TRUE(WriteFileAtomically(target, "Scale1 4\r\n"));
    EXPECT_EQ(ReadWholeFile(target), "Scale1 4\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Another program reading the settings without letting others delete it
// keeps the move from replacing it: the commit fails, the old contents stay
// and no temporary file is left behind.
TEST_F(AtomicFileTest, TargetHeldOpenByAReaderFailsAndStaysIntact) {
    WriteOld("old contents\n");
    const HANDLE reader = ::CreateFileW(m_target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const bool written = WriteFileAtomically(m_target, "new contents\n");
    ::CloseHandle(reader);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadWholeFile(m_target), "old contents\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"config.cfg"});
    EXPECT_TRUE(WriteFileAtomically(m_target, "new contents\n"));
}

}  // namespace
}  // namespace Varnel
