#pragma once

// The window's language: the toolkit's translations set up once, before the
// first window, from the user's choice (language.cfg) or the system's.
#include <filesystem>
#include <string>
#include <vector>

#include <wx/string.h>

namespace Varnel {

// Sets up the catalogs of `code` (ours and the toolkit's own, for the dialogs
// it draws) and hands the core its translator. English, or a catalog that is
// missing or unreadable, leaves every text as written; the result is then
// the one log line that says why, or empty when all went well.
wxString UseLanguage(const std::string& code);
// The same with the catalogs looked for in `catalogFolders` (the tests' own).
wxString UseLanguage(const std::string& code,
                     const std::vector<std::filesystem::path>& catalogFolders);

// The language language.cfg in `settingsFolder` names, the system's when the
// file is missing, English when it names a language we do not have.
std::string ChosenLanguage(const wxString& settingsFolder);
// Keeps `code` in language.cfg for the next start; false when it cannot.
bool KeepLanguageChoice(const wxString& settingsFolder, const std::string& code);

// The language in use (as UseLanguage left it) and its decimal mark.
const std::string& CurrentLanguage();
// A number for the strip in the language's own decimal mark ("0,50V" in
// German); never for a text that reaches a file.
wxString OnScreen(const std::string& number);

}  // namespace Varnel
