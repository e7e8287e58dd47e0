#include "settings/AtomicFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fstream>
#include <iterator>

#include "settings/AtomicFileDetail.h"

namespace Varnel {

namespace {

// Attempts at an unused temporary name before giving up.
constexpr int kNameAttempts = 100;

HANDLE ToHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(FinalTarget(target)) {
    if (!NotARegularFile(m_target).empty()) return;
    // The temporary file sits beside the target so the final move stays on
    // one volume and can replace the target in one step.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::filesystem::path temp = m_target;
        temp += "." + TempFileSuffix();
        const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            m_temp = std::move(temp);
            m_handle = reinterpret_cast<std::intptr_t>(h);
            m_ok = true;
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
    }
}

bool AtomicFile::Write(std::string_view data) {
    if (!m_ok) return false;
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        // WriteFile takes a 32-bit length, so larger data goes out in pieces: 2.5 GiB becomes 1, 1
        // and 0.5 GiB.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        // Zero bytes written counts as failure, since `left` would never shrink and the loop would
        // not end.
        if (!::WriteFile(ToHandle(m_handle), p, chunk, &written, nullptr) || written == 0) {
            m_ok = false;
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

bool AtomicFile::Commit() {
    if (!m_ok) {
        Discard();
        return false;
    }
    const HANDLE h = ToHandle(m_handle);
    m_handle = -1;
    const bool flushed = ::FlushFileBuffers(h) != 0;
    const bool closed = ::CloseHandle(h) != 0;
    if (!flushed || !closed || !NotARegularFile(m_target).empty() ||
        !::MoveFileExW(m_temp.c_str(), m_target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Discard();
        return false;
    }
    m_temp.clear();
    m_ok = false;
    return true;
}

void AtomicFile::Discard() {
    if (m_handle != -1) {
        ::CloseHandle(ToHandle(m_handle));
        m_handle = -1;
    }
    if (!m_temp.empty()) {
        ::DeleteFileW(m_temp.c_str());
        m_temp.clear();
    }
    m_ok = false;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    // Named pipes and devices are not settings files.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace Varnel
