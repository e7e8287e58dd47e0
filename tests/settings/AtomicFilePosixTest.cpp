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

}  // namespace
}  // namespace Varnel
