#include "settings/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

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

// A save never replaces what is not a regular file: a FIFO, a device (here
// through a link to /dev/null, as a careless --out would reach it), a socket
// or a folder is refused with the reason, stays what it was, and no
// temporary file is left beside it.
TEST_F(AtomicFileTest, OnlyARegularFileIsEverReplaced) {
    namespace fs = std::filesystem;
    const fs::path fifo = m_dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, m_dir / "link-to-pipe");
    fs::create_symlink("/dev/null", m_dir / "null");
    fs::create_directory(m_dir / "folder");
    const fs::path socketPath = m_dir / "socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* name;
        fs::file_type stays;
        const char* reason;
    };
    const Case cases[] = {
        {"pipe", fs::file_type::fifo, "It is a FIFO (a named pipe), not a regular file."},
        {"link-to-pipe", fs::file_type::fifo, "It is a FIFO (a named pipe), not a regular file."},
        {"null", fs::file_type::character, "It is a device, not a regular file."},
        {"folder", fs::file_type::directory, "It is a folder, not a file."},
        {"socket", fs::file_type::socket, "It is a socket, not a regular file."},
    };
    const std::vector<std::string> before = Listing();
    for (const Case& c : cases) {
        const fs::path path = m_dir / c.name;
        EXPECT_EQ(NotARegularFile(path), c.reason) << c.name;
        EXPECT_FALSE(WriteFileAtomically(path, "Scale1 3\n")) << c.name;
        EXPECT_EQ(fs::status(path).type(), c.stays) << c.name;
    }
    EXPECT_EQ(Listing().size(), before.size());
    ::close(sock);

    // What may be replaced: nothing there yet, a regular file, a link to one.
    EXPECT_EQ(NotARegularFile(m_target), "");
    WriteOld("old\n");
    fs::create_symlink(m_target, m_dir / "link.cfg");
    EXPECT_EQ(NotARegularFile(m_dir / "link.cfg"), "");
    EXPECT_TRUE(WriteFileAtomically(m_dir / "link.cfg", "new\n"));
    EXPECT_EQ(ReadWholeFile(m_target), "new\n");
}

}  // namespace
}  // namespace Varnel
