#include "settings/AtomicFile.h"

#include <mutex>
#include <random>

#include "settings/AtomicFileDetail.h"
#include "text/Translate.h"

namespace Varnel {

AtomicFile::~AtomicFile() {
    Discard();
}

std::string TempFileSuffix() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::lock_guard<std::mutex> lock(mutex);
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kChars[pick(engine)];
    return suffix;
}

std::filesystem::path FinalTarget(const std::filesystem::path& target) {
    // Bounded like the system's own resolution, so a loop of links ends.
    constexpr int kMaxLinks = 40;
    std::filesystem::path path = target;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    // A loop of links leads to no file: the link itself is replaced.
    return target;
}

std::string NotARegularFile(const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // status follows the links, as the save does.
    switch (fs::status(target, ec).type()) {
        case fs::file_type::none:
        case fs::file_type::not_found:
        case fs::file_type::regular:
            return {};
        case fs::file_type::directory:
            return Tr("It is a folder, not a file.");
        case fs::file_type::fifo:
            return Tr("It is a FIFO (a named pipe), not a regular file.");
        case fs::file_type::block:
        case fs::file_type::character:
            return Tr("It is a device, not a regular file.");
        case fs::file_type::socket:
            return Tr("It is a socket, not a regular file.");
        default:
            return Tr("It is not a regular file.");
    }
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view data) {
    AtomicFile file(target);
    return file.Write(data) && file.Commit();
}

}  // namespace Varnel
