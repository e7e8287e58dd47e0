#include "settings/AtomicFile.h"

#include <mutex>
#include <random>

#include "settings/AtomicFileDetail.h"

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

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view data) {
    AtomicFile file(target);
    return file.Write(data) && file.Commit();
}

}  // namespace Varnel
