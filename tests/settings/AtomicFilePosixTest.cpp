#include "settings/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/AtomicFileFixture.h"

namespace Varnel {
namespace {

// The replaced file gets the permissions any new file of the user gets: the
// umask decides, not the old file and not the writer.
TEST_F(AtomicFileTest, ReplacedFileFollowsTheUmask) {
    WriteOld("old contents\n");
    const mode_t oldMask = ::umask(022);
    const bool written = WriteFileAtomically(m_target, "Scale1 3\n");
    ::umask(oldMask);

    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A dotfile manager's link: the link stays a link, and the file it points to
// (through a relative chain) gets the new contents.
TEST_F(AtomicFileTest, SavingThroughALinkReplacesTheLinkedFile) {
    std::filesystem::create_directory(m_dir / "dotfiles");
    std::ofstream(m_dir / "dotfiles" / "varnel.cfg", std::ios::binary) << "old\n";
    std::filesystem::create_symlink("varnel.cfg", m_dir / "dotfiles" / "middle.cfg");
    std::filesystem::create_symlink("dotfiles/middle.cfg", m_target);

    ASSERT_TRUE(WriteFileAtomically(m_target, "Scale1 3\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_target));
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "dotfiles" / "middle.cfg"));
    EXPECT_EQ(ReadWholeFile(m_dir / "dotfiles" / "varnel.cfg"), "Scale1 3\n");
    EXPECT_EQ(ReadWholeFile(m_target), "Scale1 3\n");

    // A loop of links leads to no file: the link named is replaced, as a
    // plain file would be.
    std::filesystem::create_symlink("loop-b", m_dir / "loop-a");
    std::filesystem::create_symlink("loop-a", m_dir / "loop-b");
    ASSERT_TRUE(WriteFileAtomically(m_dir / "loop-a", "x"));
    EXPECT_EQ(ReadWholeFile(m_dir / "loop-a"), "x");
}

// Nothing but a regular file is read, and a FIFO without a writer does not
// make the reader wait (the test would hang here before).
TEST_F(AtomicFileTest, OnlyRegularFilesAreReadAndNeverWaitedFor) {
    ASSERT_EQ(::mkfifo(m_target.c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(m_target), std::nullopt);
    EXPECT_EQ(ReadWholeFile(m_dir), std::nullopt);
    EXPECT_EQ(ReadWholeFile("/dev/null"), std::nullopt);
    EXPECT_EQ(ReadWholeFile(m_dir / "missing.cfg"), std::nullopt);
    std::ofstream(m_dir / "real.cfg", std::ios::binary) << "Hold 1\n";
    std::filesystem::create_symlink("real.cfg", m_dir / "link.cfg");
    EXPECT_EQ(ReadWholeFile(m_dir / "link.cfg"), "Hold 1\n");
}

}  // namespace
}  // namespace Varnel
