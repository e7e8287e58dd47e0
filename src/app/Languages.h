#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnel {

// The languages the window can speak: one catalog each (po/<code>.po, built
// into share/locale/<code>/LC_MESSAGES/varnel.mo), English being the texts as
// written. Each is named in its own language, as a reader of it looks for it.
struct Language {
    const char* code;     // the catalog's folder name: "de", "pt_BR"
    const char* ownName;  // "Deutsch", "Português (Brasil)"
    char decimalMark;     // on the strip's selectors and labels only
    bool listed;          // false: the test language, never offered
};
inline constexpr const char* kEnglish = "en";
// Every text some 40 % longer, with accents: shows what a long language would cut.
inline constexpr const char* kPseudoLanguage = "en_XA";

// English first, then the others in the order the Language dialog lists them.
const std::vector<Language>& Languages();
const Language* FindLanguage(std::string_view code);

// The language chosen in the window, kept in a file of its own beside
// config.cfg (which keeps its keys): one line "Language <code>".
inline constexpr const char* kLanguageFileName = "language.cfg";
// The code the file names; nothing when it names none or one we do not have.
std::optional<std::string> ReadLanguageChoice(std::string_view text);
std::string WriteLanguageChoice(std::string_view code);

// The catalog for a system locale name ("de_DE.UTF-8", "pt-BR", "zh_CN"):
// the language and region first, then the language alone; English where none
// fits. Chinese is matched by script: traditional readers get English rather
// than simplified characters.
std::string MatchSystemLanguage(std::string_view localeName);

// Where the catalogs are, seen from the running program's folder, nearest
// first: share/locale beside it (the build tree, the Windows zip and
// installer), then ../share/locale (installed under a prefix, the package).
std::vector<std::filesystem::path> CatalogFolders(const std::filesystem::path& programFolder);

// A number as a reader of the language writes it: the decimal point of a
// text like "0.25" or "4.8V" becomes the language's mark. Only for texts that
// never reach a file.
std::string WithDecimalMark(std::string text, char mark);

}  // namespace Varnel
