#include "settings/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "settings/AtomicFileDetail.h"

namespace Varnel {

namespace {

// Attempts at an unused temporary name before giving up.
constexpr int kNameAttempts = 100;

// Makes a rename in `folder` durable. Best effort: some file systems refuse
// to open or sync a directory, and the rename itself has already happened.
void SyncFolder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(FinalTarget(target)) {
    if (!NotARegularFile(m_target).empty()) return;
    // Exclusive create with 0666 lets the umask decide the permissions, as for
    // any new file the program writes.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::filesystem::path temp = m_target;
        temp += "." + TempFileSuffix();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_temp = std::move(temp);
            m_handle = fd;
            m_ok = true;
            return;
        }
        if (errno != EEXIST) return;
    }
}

bool AtomicFile::Write(std::string_view data) {
    if (!m_ok) return false;
    const int fd = static_cast<int>(m_handle);
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_ok = false;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::Commit() {
    if (!m_ok) {
        Discard();
        return false;
    }
    const int fd = static_cast<int>(m_handle);
    m_handle = -1;
    const bool flushed = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // Looked at again: something may have taken the name meanwhile.
    if (!flushed || !closed || !NotARegularFile(m_target).empty() ||
        ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        Discard();
        return false;
    }
    m_temp.clear();
    m_ok = false;
    SyncFolder(m_target.parent_path());
    return true;
}

void AtomicFile::Discard() {
    if (m_handle >= 0) {
        ::close(static_cast<int>(m_handle));
        m_handle = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_ok = false;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer. The type
    // is checked on the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace Varnel
