#include "app/LogLines.h"

namespace Varnel {

int LogLines::Append(std::string_view text) {
    for (const char c : text) {
        // The LF of a CR LF pair ends no line of its own.
        if (c == '\r' || (c == '\n' && !m_afterCr)) ++m_lines;
        m_afterCr = c == '\r';
    }
    if (m_lines < kKeep + kBlock) return 0;
    const int drop = m_lines - kKeep;
    m_lines = kKeep;
    return drop;
}

}  // namespace Varnel
