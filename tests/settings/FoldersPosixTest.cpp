/*
 * Runs MakeFolder in a scratch folder to pin its answers for a new folder, one already there, a
 * file in the way and a missing parent.
 */
#include "settings/Folders.h"

#include <stdlib.h>

#include <fstream>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(MakeFolder, CreatesOneLevelOrSaysWhyNot) {
    // mkdtemp fills in the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/varnel-folders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    std::ofstream(root / "file") << "in the way\n";

    EXPECT_EQ(MakeFolder(root / "Varnel"), "");
    EXPECT_TRUE(std::filesystem::is_directory(root / "Varnel"));
    EXPECT_EQ(MakeFolder(root / "Varnel"), "");  // already there
    EXPECT_EQ(MakeFolder(root / "file"), "File exists");
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "file"));
    EXPECT_EQ(MakeFolder(root / "file" / "presets"), "Not a directory");
    EXPECT_EQ(MakeFolder(root / "missing" / "presets"), "No such file or directory");

    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace Varnel
