/*
 * Stores errors up to a fixed bound and turns them into answer text, with the table of standard
 * messages beside it. Push adds at the back and Pop takes from the front.
 */
#include "remote/ScpiErrorQueue.h"

namespace Varnel {

void ScpiErrorQueue::Push(int code, std::string text) {
    // A full queue already ends in -350, put there by the branch below, so further errors leave
    // the contents as they are.
    if (m_entries.size() >= kCapacity) {
        m_entries.back() = {-350, ScpiErrorMessage(-350)};
        return;
    }
    // The last free slot takes the overflow mark instead of the caller's error: the 32nd entry is
    // -350, behind 31 real ones.
    if (m_entries.size() + 1 == kCapacity) {
        m_entries.push_back({-350, ScpiErrorMessage(-350)});
        return;
    }
    m_entries.push_back({code, std::move(text)});
}

std::string ScpiErrorQueue::Pop() {
    if (m_entries.empty()) return "0,\"No error\"";
    Entry e = std::move(m_entries.front());
    m_entries.pop_front();
    // A quote inside the text is doubled, as in any SCPI string.
    std::string quoted;
    for (char c : e.text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return std::to_string(e.code) + ",\"" + quoted + "\"";
}

const char* ScpiErrorMessage(int code) {
    struct Message {
        int code;
        const char* text;
    };
    static constexpr Message kMessages[] = {
        {-100, "Command error"},         {-102, "Syntax error"},
        {-104, "Data type error"},       {-108, "Parameter not allowed"},
        {-109, "Missing parameter"},     {-112, "Program mnemonic too long"},
        {-113, "Undefined header"},      {-114, "Header suffix out of range"},
        {-221, "Settings conflict"},     {-222, "Data out of range"},
        {-223, "Too much data"},         {-224, "Illegal parameter value"},
        {-230, "Data corrupt or stale"}, {-350, "Queue overflow"},
        {-363, "Input buffer overrun"},
    };
    for (const Message& m : kMessages)
        if (m.code == code) return m.text;
    // An unlisted code still gets a text, so the result is never null.
    return "Error";
}

}  // namespace Varnel
