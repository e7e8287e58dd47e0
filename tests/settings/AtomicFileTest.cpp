/*
 * Checks that a target ends up with either its old bytes or all of the new ones. Data goes in
 * through WriteFileAtomically or an AtomicFile's Write and Commit and comes back through
 * ReadWholeFile, while Listing shows whether a temporary file stayed behind.
 */
#include "settings/AtomicFile.h"

#include <gtest/gtest.h>

#include <random>

#include "settings/AtomicFileFixture.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;

TEST_F(AtomicFileTest, CommitReplacesTheTarget) {
    WriteOld("old contents\n");
    std::string data = "Scale1 3\r\nHold 1\n";
    // The NUL and the CR LF above catch C-string or text-mode handling, which would alter the
    // bytes.
    data.push_back('\0');
    // A fixed seed gives the same bytes on each run.
    std::mt19937 gen(7);
    while (data.size() < 300000) data.push_back(static_cast<char>(gen()));

    ASSERT_TRUE(WriteFileAtomically(m_target, data));
    EXPECT_EQ(ReadWholeFile(m_target), data);
    EXPECT_EQ(Listing(), std::vector<std::string>{"config.cfg"});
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
