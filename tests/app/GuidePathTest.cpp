/*
 * Tests the search for the guide in a scratch folder tree laid out like an installation or a
 * build. SetUp makes an empty root with a bin folder, Put adds guide files, and FindGuide is given
 * bin as the program's folder.
 */
#include "app/GuidePath.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

namespace fs = std::filesystem;

class GuidePath : public ::testing::Test {
protected:
    void SetUp() override {
        m_root =
            fs::temp_directory_path() /
            ("varnel-guide-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "bin");
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path Put(const fs::path& relative) {
        fs::create_directories((m_root / relative).parent_path());
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // Put returns.
        std::ofstream(m_root / relative) << "<html></html>";
        return m_root / relative;
    }
    fs::path m_root;
};

TEST_F(GuidePath, InstalledTheGuideIsUnderShareBesideBin) {
    const fs::path guide = Put("share/doc/varnel/guide.html");
    EXPECT_EQ(FindGuide(m_root / "bin"), guide);
}

TEST_F(GuidePath, InTheBuildTreeTheGuideIsBesideTheProgram) {
    const fs::path guide = Put("bin/share/doc/varnel/guide.html");
    Put("share/doc/varnel/guide.html");  // an installed one further out loses
    EXPECT_EQ(FindGuide(m_root / "bin"), guide);
}

TEST_F(GuidePath, NoGuideOrAFolderInItsPlaceIsNothing) {
    EXPECT_EQ(FindGuide(m_root / "bin"), std::nullopt);
    fs::create_directories(m_root / "share/doc/varnel/guide.html");
    EXPECT_EQ(FindGuide(m_root / "bin"), std::nullopt);
}

}  // namespace
}  // namespace Varnel
