#include "settings/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace Varnel {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("varnel-atomic-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_dir);
        ASSERT_TRUE(fs::create_directory(m_dir));
        m_target = m_dir / "config.cfg";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void WriteOld(const std::string& text) { std::ofstream(m_target, std::ios::binary) << text; }

    // Names of everything in the folder, so a stray temporary file shows up.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path m_dir;
    fs::path m_target;
};

TEST_F(AtomicFileTest, CommitReplacesTheTarget) {
    WriteOld("old contents\n");
    std::string data = "Scale1 3\r\nHold 1\n";
    data.push_back('\0');
    std::mt19937 gen(7);
    while (data.size() < 300000) data.push_back(static_cast<char>(gen()));

    const mode_t oldMask = ::umask(022);
    const bool written = WriteFileAtomically(m_target, data);
    ::umask(oldMask);

    ASSERT_TRUE(written);
    EXPECT_EQ(ReadWholeFile(m_target), data);
    EXPECT_EQ(Listing(), std::vector<std::string>{"config.cfg"});
    struct stat st {};
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, WriterDestroyedBeforeCommitLeavesTheOldFile) {
    WriteOld("old contents\n");
    {
        AtomicFile file(m_target);
        ASSERT_TRUE(file.Write("half of the new"));
        EXPECT_EQ(Listing().size(), 2u);  // the temporary file is beside the target
    }
    EXPECT_EQ(ReadWholeFile(m_target), "old contents\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"config.cfg"});
}

TEST_F(AtomicFileTest, MissingFolderFailsCleanly) {
    const fs::path target = m_dir / "missing" / "config.cfg";
    AtomicFile file(target);
    EXPECT_FALSE(file.Write("data"));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(WriteFileAtomically(target, "data"));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_EQ(ReadWholeFile(target), std::nullopt);
    EXPECT_TRUE(Listing().empty());
}

}  // namespace
}  // namespace Varnel
