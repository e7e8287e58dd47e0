/*
 * Keeps the constant table of languages and answers from it which entry a code names and which
 * code fits a system locale. A choice made in the window becomes text in WriteLanguageChoice and
 * comes back through ReadLanguageChoice, which accepts only codes FindLanguage knows. Nothing here
 * opens a file: the functions take and return text and paths.
 */
#include "app/Languages.h"

#include <cctype>

#include "protocol/NumberText.h"

namespace Varnel {

const std::vector<Language>& Languages() {
    static const std::vector<Language> kLanguages = {
        {kEnglish, "English", '.', true},
        {"de", "Deutsch", ',', true},
        {"es", "Español", ',', true},
        {"fr", "Français", ',', true},
        {"it", "Italiano", ',', true},
        {"pl", "Polski", ',', true},
        {"pt_BR", "Português (Brasil)", ',', true},
        {"zh_CN", "简体中文", '.', true},
        {kPseudoLanguage, "[Pseudo]", ',', false},
    };
    return kLanguages;
}

const Language* FindLanguage(std::string_view code) {
    for (const Language& language : Languages()) {
        if (code == language.code) return &language;
    }
    return nullptr;
}

// The first line with the Language key decides: an unknown code there gives nothing, even if a
// later line names a known one.
std::optional<std::string> ReadLanguageChoice(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // On a last line without a line break, end is npos and the whole rest is removed, which
        // ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || line.substr(0, space) != "Language") continue;
        const std::string_view code = Trim(line.substr(space + 1));
        if (FindLanguage(code)) return std::string(code);
        return std::nullopt;
    }
    return std::nullopt;
}

std::string WriteLanguageChoice(std::string_view code) {
    return "Language " + std::string(code) + "\n";
}

std::string MatchSystemLanguage(std::string_view localeName) {
    // "de_DE.UTF-8@euro" -> "de", "DE"; "pt-BR" -> "pt", "BR".
    const std::string_view name = localeName.substr(0, localeName.find_first_of(".@"));
    const std::size_t cut = name.find_first_of("_-");
    std::string language(name.substr(0, cut));
    std::string rest(cut == std::string_view::npos ? std::string_view() : name.substr(cut + 1));
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (language == "zh") {
        // Simplified: the mainland and Singapore, or the script said outright.
        const bool simplified =
            rest.empty() || rest == "CN" || rest == "SG" || rest.rfind("HANS", 0) == 0;
        // "zh-Hans-CN" leaves "HANS-CN" and passes by its prefix; "zh_TW" leaves "TW" and gets
        // English.
        return simplified ? "zh_CN" : kEnglish;
    }
    if (language == "pt") return "pt_BR";  // the one Portuguese catalog
    // The region no longer counts here: "de_AT" gives "de".
    for (const Language& known : Languages()) {
        if (known.listed && language == known.code) return known.code;
    }
    return kEnglish;
}

std::vector<std::filesystem::path> CatalogFolders(const std::filesystem::path& programFolder) {
    const std::filesystem::path inShare = std::filesystem::path("share") / "locale";
    return {programFolder / inShare, programFolder.parent_path() / inShare};
}

std::string WithDecimalMark(std::string text, char mark) {
    // Both neighbours of i always exist within these bounds, and writing i + 1 < size() keeps an
    // empty text from wrapping below zero. "62.5 uSec/div" becomes "62,5 uSec/div".
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const auto digit = [&](std::size_t at) {
            return std::isdigit(static_cast<unsigned char>(text[at])) != 0;
        };
        if (text[i] == '.' && digit(i - 1) && digit(i + 1)) text[i] = mark;
    }
    return text;
}

}  // namespace Varnel
