/*
 * Turns one tick's error bits into a single translated log line, listing the kinds in fixed order.
 */
#include "serial/LineErrors.h"

#include "text/Translate.h"

namespace Varnel {

std::string LineErrorBurst::Note(const std::string& portName, unsigned errors) {
    const bool starts = errors != 0 && !m_inBurst;
    // Set before the early return, so a clean tick ends the burst; a new kind joining a running
    // burst goes unlogged.
    m_inBurst = errors != 0;
    if (!starts) return {};

    std::string kinds;
    const auto add = [&](unsigned bit, const std::string& word) {
        if (!(errors & bit)) return;
        if (!kinds.empty()) kinds += ", ";
        kinds += word;
    };
    add(kLineOverrun, Tr("overrun"));
    add(kLineFraming, Tr("framing"));
    add(kLineParity, Tr("parity"));
    add(kLineBreak, Tr("break"));
    // Reached when only bits outside the four above are set, such as 16.
    if (kinds.empty()) kinds = Tr("unknown");
    return Fill(Tr("Line errors on %s: %s"), {portName, kinds}) + "\n";
}

}  // namespace Varnel
