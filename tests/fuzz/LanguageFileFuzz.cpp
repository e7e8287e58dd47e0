// Any text read as language.cfg names a language we have or none, and what is
// written for it reads back the same; as a system locale name it finds a
// language offered; as a strip number or a translated pattern it keeps its
// length or its text around the placeholders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/Languages.h"
#include "text/Translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<std::string> code = ReadLanguageChoice(text);
    if (code) {
        if (!FindLanguage(*code)) std::abort();
        if (ReadLanguageChoice(WriteLanguageChoice(*code)) != code) std::abort();
    }
    const Language* matched = FindLanguage(MatchSystemLanguage(text));
    if (!matched || !matched->listed) std::abort();
    if (WithDecimalMark(std::string(text), ',').size() != text.size()) std::abort();

    // No placeholder in the value, so the filled text is the pattern with
    // each "%s" in turn replaced, and as long as that.
    std::size_t placeholders = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%' && text[i + 1] == 's') ++placeholders, ++i;
    }
    const std::string filled = Fill(text, {"ab", "c"});
    const std::size_t used = placeholders < 2 ? placeholders : 2;
    const std::size_t added = used == 0 ? 0 : used == 1 ? 2 : 3;
    if (filled.size() != text.size() - 2 * placeholders + added) std::abort();
    return 0;
}
