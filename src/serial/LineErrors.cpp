/*
 * Turns one tick's error bits into a log line when a burst begins, with m_inBurst carrying the
 * state between calls.
 */
#include "serial/LineErrors.h"

namespace Varnel {

std::string LineErrorBurst::Note(const std::string& portName, unsigned errors) {
    const bool starts = errors != 0 && !m_inBurst;
    // Updated on zero too, so quiet ticks must also call this: errors 1, 3, 0, 2 give text for the
    // first and last.
    m_inBurst = errors != 0;
    if (!starts) return {};

    std::string kinds;
    const auto add = [&](unsigned bit, const char* word) {
        if (!(errors & bit)) return;
        if (!kinds.empty()) kinds += ", ";
        kinds += word;
    };
    add(kLineOverrun, "overrun");
    add(kLineFraming, "framing");
    add(kLineParity, "parity");
    add(kLineBreak, "break");
    // Bits outside the four named ones still start a burst.
    if (kinds.empty()) kinds = "unknown";
    return "Line errors on " + portName + ": " + kinds + "\n";
}

}  // namespace Varnel
