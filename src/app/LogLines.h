#pragma once

#include <string_view>

namespace Varnel {

// Keeps the log pane from growing without end while its texts still arrive
// exactly as written. Counts line ends the way the pane shows them: a lone CR,
// a lone LF and the pair CR LF each end one line, also when the pair is split
// over two appends. Once the pane holds kKeep + kBlock complete lines, the
// oldest kBlock go at once, so trimming happens once per kBlock lines rather
// than on every append.
class LogLines {
public:
    static constexpr int kKeep = 5000;
    static constexpr int kBlock = 500;

    // Counts the line ends of `text`, appended after everything before it.
    // Returns how many of the oldest lines the pane must drop now (0 mostly);
    // the count assumes they are dropped.
    int Append(std::string_view text);

    int CompleteLines() const { return m_lines; }

private:
    int m_lines = 0;
    bool m_afterCr = false;  // the last character appended was a CR
};

}  // namespace Varnel
