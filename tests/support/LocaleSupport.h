#pragma once

#include <locale>
#include <string>

namespace Varnel::Testing {

// Switches the C and C++ locales of the process to one that writes a comma
// as the decimal separator, for as long as the object lives. Active() is
// false when no such locale is installed: the test fails then, since a skip
// would hide that nothing was checked (scripts/install-deps test makes one).
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool Active() const { return m_active; }

private:
    std::string m_oldCLocale;
    std::locale m_oldGlobal;
    bool m_active = false;
};

}  // namespace Varnel::Testing
