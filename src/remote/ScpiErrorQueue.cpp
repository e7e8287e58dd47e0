#include "remote/ScpiErrorQueue.h"

namespace Varnel {

void ScpiErrorQueue::Push(int code, std::string text) {
    if (m_entries.size() >= kCapacity) {
        m_entries.back() = {-350, ScpiErrorMessage(-350)};
        return;
    }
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
    switch (code) {
        case -100: return "Command error";
        case -102: return "Syntax error";
        case -104: return "Data type error";
        case -108: return "Parameter not allowed";
        case -109: return "Missing parameter";
        case -112: return "Program mnemonic too long";
        case -113: return "Undefined header";
        case -114: return "Header suffix out of range";
        case -221: return "Settings conflict";
        case -222: return "Data out of range";
        case -223: return "Too much data";
        case -224: return "Illegal parameter value";
        case -230: return "Data corrupt or stale";
        case -350: return "Queue overflow";
        case -363: return "Input buffer overrun";
        default: return "Error";
    }
}

}  // namespace Varnel
