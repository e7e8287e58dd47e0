#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace Varnel {

// The instrument's error queue: oldest first, bounded. When it is full the
// newest entry becomes -350 "Queue overflow", as IEEE 488.2 instruments do,
// so a script that never reads its errors cannot grow the window.
class ScpiErrorQueue {
public:
    static constexpr std::size_t kCapacity = 32;

    // `text` is the standard message, optionally followed by ";" and a reason:
    // "Data out of range;CHAN1:SCAL 0.05 is below 0.2".
    void Push(int code, std::string text);
    // "<code>,\"<text>\"", or "0,\"No error\"" when the queue is empty.
    std::string Pop();
    void Clear() { m_entries.clear(); }
    std::size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }

private:
    struct Entry {
        int code;
        std::string text;
    };
    std::deque<Entry> m_entries;
};

// The standard message of a code we queue ("Undefined header" for -113).
const char* ScpiErrorMessage(int code);

}  // namespace Varnel
