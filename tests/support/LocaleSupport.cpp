#include "support/LocaleSupport.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Varnel::Testing {

namespace {

constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                         "German_Germany.1252"};

}  // namespace

ScopedCommaLocale::ScopedCommaLocale() : m_oldCLocale(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : kCommaLocales) {
        bool cppSwitched = false;
        try {
            m_oldGlobal = std::locale::global(std::locale(name));
            cppSwitched = true;
        } catch (const std::runtime_error&) {
            // MinGW's C++ library knows no named locales, but its C runtime
            // does, and the C runtime is what a German Windows user's printf
            // follows.
            if (!std::setlocale(LC_ALL, name)) continue;
        }
        // Only count it when the C library really writes a comma now.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        m_active = std::strcmp(probe, "0,5") == 0;
        if (m_active) return;
        if (cppSwitched) std::locale::global(m_oldGlobal);
        std::setlocale(LC_ALL, m_oldCLocale.c_str());
    }
}

ScopedCommaLocale::~ScopedCommaLocale() {
    if (!m_active) return;
    std::locale::global(m_oldGlobal);
    std::setlocale(LC_ALL, m_oldCLocale.c_str());
}

}  // namespace Varnel::Testing
