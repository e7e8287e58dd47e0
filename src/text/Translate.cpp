#include "text/Translate.h"

#include <atomic>

namespace Varnel {

namespace {

// Set once by the shell before the window exists, read on the GUI thread and
// by the file writer's thread (captions): atomic, so neither sees half a write.
std::atomic<Translator> g_translator{nullptr};

}  // namespace

void SetTranslator(Translator translator) {
    g_translator.store(translator);
}

std::string Tr(const char* english) {
    const Translator translator = g_translator.load();
    return translator ? translator(english) : std::string(english);
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (next != values.end()) out += *next++;
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace Varnel
