#include "app/Translations.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include "app/FrameHelpers.h"
#include "app/Languages.h"
#include "settings/AtomicFile.h"
#include "settings/FsPath.h"
#include "text/Translate.h"

namespace Varnel {

namespace {

std::string g_language = kEnglish;

std::string TranslateText(const char* english) {
    // The catalogs are UTF-8, as are the core's texts.
    return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
}

wxString LanguageFilePath(const wxString& settingsFolder) {
    return settingsFolder + PathSeparator() + kLanguageFileName;
}

// Our catalog only from our folders, so no other copy on the system can stand
// in for it; the toolkit's own from ours first (Windows ships it beside the
// program), then from where the system keeps it (Debian's wx3.2-i18n).
class FolderLoader : public wxFileTranslationsLoader {
public:
    explicit FolderLoader(std::vector<std::filesystem::path> folders)
        : m_folders(std::move(folders)) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override {
        const std::filesystem::path name = ToFsPath(domain + ".mo");
        for (const std::filesystem::path& folder : m_folders) {
            const std::filesystem::path file = folder / ToFsPath(lang) / "LC_MESSAGES" / name;
            std::error_code error;
            if (!std::filesystem::is_regular_file(file, error)) continue;
            // Nothing when the file is not a catalog.
            return wxMsgCatalog::CreateFromFile(wxString(file.native()), domain);
        }
        if (domain == kDomain) return nullptr;
        return wxFileTranslationsLoader::LoadCatalog(domain, lang);
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override {
        wxArrayString found = wxFileTranslationsLoader::GetAvailableTranslations(domain);
        for (const Language& language : Languages()) {
            if (language.code != std::string(kEnglish)) found.Add(language.code);
        }
        return found;
    }

    static constexpr const char* kDomain = "varnel";

private:
    std::vector<std::filesystem::path> m_folders;
};

}  // namespace

wxString UseLanguage(const std::string& code) {
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    return UseLanguage(code, CatalogFolders(ToFsPath(program.GetPath())));
}

wxString UseLanguage(const std::string& code,
                     const std::vector<std::filesystem::path>& catalogFolders) {
    SetTranslator(nullptr);
    g_language = kEnglish;
    wxTranslations::Set(nullptr);
    const Language* language = FindLanguage(code);
    if (!language || code == kEnglish) return wxEmptyString;

    auto* translations = new wxTranslations;
    translations->SetLoader(new FolderLoader(catalogFolders));
    wxTranslations::Set(translations);
    translations->SetLanguage(wxString::FromUTF8(code));
    bool loaded = false;
    {
        // A damaged file is reported by the toolkit as an error box; here it
        // is one line in the log instead, and the window stays in English.
        wxLogNull quiet;
        // Without the toolkit's own catalog only its dialogs stay English.
        translations->AddStdCatalog();
        loaded = translations->AddCatalog(FolderLoader::kDomain, wxLANGUAGE_ENGLISH_US) &&
                 translations->IsLoaded(FolderLoader::kDomain);
    }
    if (!loaded) {
        wxTranslations::Set(nullptr);
        return wxString::Format("No usable catalog for %s (%s): the window is in English\n",
                                wxString::FromUTF8(language->ownName), wxString::FromUTF8(code));
    }
    g_language = code;
    SetTranslator(&TranslateText);
    return wxEmptyString;
}

std::string ChosenLanguage(const wxString& settingsFolder) {
    if (const std::optional<std::string> text =
            ReadWholeFile(ToFsPath(LanguageFilePath(settingsFolder)))) {
        return ReadLanguageChoice(*text).value_or(kEnglish);
    }
    const int system = wxLocale::GetSystemLanguage();
    if (system == wxLANGUAGE_UNKNOWN || system == wxLANGUAGE_DEFAULT) return kEnglish;
    return MatchSystemLanguage(wxLocale::GetLanguageCanonicalName(system).utf8_string());
}

bool KeepLanguageChoice(const wxString& settingsFolder, const std::string& code) {
    return WriteFileAtomically(ToFsPath(LanguageFilePath(settingsFolder)),
                               WriteLanguageChoice(code));
}

const std::string& CurrentLanguage() {
    return g_language;
}

wxString OnScreen(const std::string& number) {
    const Language* language = FindLanguage(g_language);
    return wxString::FromUTF8(WithDecimalMark(number, language ? language->decimalMark : '.'));
}

}  // namespace Varnel
