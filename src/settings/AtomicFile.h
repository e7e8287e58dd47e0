#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Varnel {

// Writes a file so that readers only ever see the old contents or the whole
// new contents: the data goes to a temporary file in the same folder, is
// flushed to disk, and replaces the target with one rename. A writer that is
// destroyed without Commit removes its temporary file and leaves the target
// untouched. Only a regular file (or a link to one) is replaced, or a name
// that does not exist yet: a FIFO, a device, a socket or a folder under the
// name is refused (NotARegularFile), and nothing is created or renamed.
// Platform code lives in AtomicFilePosix.cpp / AtomicFileWin32.cpp.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Write(std::string_view data);  // false once any write has failed
    bool Commit();                      // flush, close and rename over the target

private:
    void Discard();

    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    std::intptr_t m_handle = -1;
    bool m_ok = false;
};

// Why `target` (through its links) cannot be replaced by a saved file: "It is
// a FIFO (a named pipe), not a regular file." and the like; empty when it is
// a regular file or nothing is there yet.
std::string NotARegularFile(const std::filesystem::path& target);

// Through a symbolic link, the file it points to is replaced (FinalTarget).
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view data);
// The contents of a regular file (or a link to one); nothing for anything
// else. A FIFO or a device is refused without waiting for a writer, so a
// stray entry in the presets folder can never hang the window.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace Varnel
