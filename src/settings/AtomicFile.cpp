#include "settings/AtomicFile.h"

#include <fstream>
#include <iterator>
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

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view data) {
    AtomicFile file(target);
    return file.Write(data) && file.Commit();
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace Varnel
