// The window in each language: the menus and the strip in the catalog's
// words, nothing cut off or overlapping at the default width and at a narrow
// one, back to exactly the English texts, files the same in every language,
// and a missing or damaged catalog that leaves the window in English.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "app/Languages.h"
#include "app/Translations.h"
#include "protocol/FrameEncoder.h"
#include "settings/SettingsFixture.h"

namespace Varnel {
namespace {

// A catalog read straight from its .po file: what the window should show,
// found without the toolkit's loader.
std::map<std::string, std::string> ReadCatalog(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> out;
    std::string line, msgid, msgstr, *target = nullptr;
    const auto unquote = [](const std::string& s) {
        std::string text;
        for (std::size_t i = s.find('"') + 1; i + 1 < s.size(); ++i) {
            if (s[i] == '\\' && i + 2 < s.size()) {
                const char c = s[++i];
                text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                text += s[i];
            }
        }
        return text;
    };
    const auto finish = [&] {
        if (!msgid.empty()) out[msgid] = msgstr;
        msgid.clear();
        msgstr.clear();
        target = nullptr;
    };
    while (std::getline(in, line)) {
        if (line.rfind("msgid ", 0) == 0) {
            finish();
            msgid = unquote(line);
            target = &msgid;
        } else if (line.rfind("msgid_plural", 0) == 0) {
            target = nullptr;
        } else if (line.rfind("msgstr ", 0) == 0 || line.rfind("msgstr[0] ", 0) == 0) {
            msgstr = unquote(line);
            target = &msgstr;
        } else if (line.rfind("msgstr[", 0) == 0) {
            target = nullptr;
        } else if (!line.empty() && line[0] == '"' && target) {
            *target += unquote(line);
        }
    }
    finish();
    return out;
}

std::filesystem::path CatalogSource(const std::string& code) {
    if (code == kPseudoLanguage) {
        return std::filesystem::path(VARNEL_BINARY_DIR) / "generated" / "po" / "en_XA.po";
    }
    return std::filesystem::path(VARNEL_SOURCE_DIR) / "po" / (code + ".po");
}

// One text the user reads, and where.
struct Shown {
    std::string where;
    wxString text;
};

void CollectMenu(const wxMenu& menu, const std::string& where, std::vector<Shown>& out) {
    int position = 0;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        ++position;
        if (item->IsSeparator()) continue;
        const std::string at = where + "/" + std::to_string(position);
        out.push_back({at, item->GetItemLabelText()});
        if (!item->GetHelp().empty()) out.push_back({at + " help", item->GetHelp()});
        if (item->GetSubMenu()) CollectMenu(*item->GetSubMenu(), at, out);
    }
}

// The strip's texts in the order of its windows: group titles, labels, check
// boxes, buttons, selector entries, tool tips, and the names screen readers
// hear (the window's name, where the toolkit keeps it).
void CollectWindow(wxWindow* window, const std::string& at, std::vector<Shown>& out) {
    out.push_back({at + " name", window->GetName()});
    if (auto* box = dynamic_cast<wxStaticBox*>(window)) out.push_back({at, box->GetLabel()});
    if (dynamic_cast<wxStaticText*>(window) || dynamic_cast<wxCheckBox*>(window) ||
        dynamic_cast<wxButton*>(window)) {
        out.push_back({at, window->GetLabel()});
    }
    if (auto* combo = dynamic_cast<wxComboBox*>(window)) {
        for (unsigned i = 0; i < combo->GetCount(); ++i) out.push_back({at, combo->GetString(i)});
    }
    if (!window->GetToolTipText().empty()) out.push_back({at + " tip", window->GetToolTipText()});
    int position = 0;
    for (wxWindow* child : window->GetChildren()) {
        CollectWindow(child, at + "/" + std::to_string(position++), out);
    }
}

// The toolkit's own name of a window nobody named ("staticText", "comboBox").
bool IsDefaultName(const Shown& s) {
    static const std::regex kDefault("^[a-z][A-Za-z]*$");
    return s.where.size() > 5 && s.where.compare(s.where.size() - 5, 5, " name") == 0 &&
           std::regex_match(s.text.utf8_string(), kDefault);
}

class Language : public SettingsFixture {
protected:
    void TearDown() override {
        DestroyFrame();
        UseLanguage(kEnglish);
        SettingsFixture::TearDown();
    }

    void ShowAt(int width) {
        m_frame->SetSize(width, 800);
        m_frame->Show();
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        m_frame->Layout();
        Strip()->Layout();
    }

    // The least room beside the widest entry of any selector in English: the
    // drop-down button's, which no translation may take.
    void MeasureEnglishSelectors(wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (auto* combo = dynamic_cast<wxComboBox*>(child)) {
                int widest = 0;
                for (unsigned i = 0; i < combo->GetCount(); ++i) {
                    widest = std::max(widest, combo->GetTextExtent(combo->GetString(i)).x);
                }
                m_selectorRoom = std::min(m_selectorRoom, combo->GetSize().x - widest);
            }
            MeasureEnglishSelectors(child);
        }
    }
    int m_selectorRoom = 1 << 20;

    // How much smaller than its text each label of the English strip is at a
    // width, by its place in the window tree: the window's own way of giving
    // room (the generators' note, which the scroll bar of one row squeezes to
    // nothing), which no language may exceed in width; a label the English
    // window squeezes in height is left to that rule in every language.
    using Deficits = std::map<std::string, wxSize>;
    static void MeasureDeficits(wxWindow* parent, const std::string& at, Deficits& out) {
        int position = 0;
        for (wxWindow* child : parent->GetChildren()) {
            const std::string here = at + "/" + std::to_string(position++);
            if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxCheckBox*>(child)) {
                const wxSize best = child->GetBestSize();
                const wxSize size = child->GetSize();
                out[here] = wxSize(std::max(0, best.x - size.x),
                                   best.y > size.y ? -size.y : 0);  // the English height, negated
            }
            MeasureDeficits(child, here, out);
        }
    }
    std::map<int, Deficits> m_english;  // by window width

    wxScrolled<wxPanel>* Strip() {
        auto* strip =
            dynamic_cast<wxScrolled<wxPanel>*>(m_peer->LogPane()->GetParent()->GetParent());
        EXPECT_NE(strip, nullptr);
        return strip;
    }

    std::vector<Shown> Texts() {
        std::vector<Shown> out;
        wxMenuBar* bar = m_frame->GetMenuBar();
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
            out.push_back({"menu bar", bar->GetMenuLabelText(i)});
            CollectMenu(*bar->GetMenu(i), "menu " + std::to_string(i), out);
        }
        CollectMenu(*m_peer->PlotMenu(), "plot menu", out);
        CollectWindow(Strip(), "strip", out);
        out.push_back({"plot name", m_peer->Panel().GetName()});
        return out;
    }

    // Every text of the strip's controls at least as large as it needs, and
    // no two controls of one group (or two groups) over each other.
    void ExpectNothingCutOrOverlapping(wxWindow* parent, const std::string& context,
                                       const Deficits& english, const std::string& at = "strip") {
        std::vector<wxRect> siblings;
        int position = 0;
        for (wxWindow* child : parent->GetChildren()) {
            const std::string here = at + "/" + std::to_string(position++);
            if (!child->IsShown()) continue;
            const wxString label = child->GetLabel();
            if (auto* box = dynamic_cast<wxStaticBox*>(child)) {
                const int title = box->GetTextExtent(label).x;
                EXPECT_LE(title, box->GetSize().x) << context << ": group " << label;
            } else if (auto* combo = dynamic_cast<wxComboBox*>(child)) {
                // Its widest entry with as much room beside it as in English.
                int widest = 0;
                for (unsigned i = 0; i < combo->GetCount(); ++i) {
                    widest = std::max(widest, combo->GetTextExtent(combo->GetString(i)).x);
                }
                EXPECT_GE(combo->GetSize().x - widest, m_selectorRoom)
                    << context << ": an entry of the selector " << combo->GetString(0)
                    << " is cut off";
            } else if (auto* button = dynamic_cast<wxButton*>(child)) {
                // GTK's best size of a button is its stock width, not its label's.
                EXPECT_GE(button->GetSize().x, button->GetTextExtent(label).x + 8)
                    << context << ": " << label << " is cut off";
                EXPECT_GE(button->GetSize().y, button->GetBestSize().y) << context << ": " << label;
            } else if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxCheckBox*>(child)) {
                const wxSize best = child->GetBestSize();
                const wxSize size = child->GetSize();
                const auto e = english.find(here);
                const wxSize allowed = e == english.end() ? wxSize(0, 0) : e->second;
                EXPECT_GE(size.x + allowed.x, best.x) << context << ": " << label << " is cut off";
                if (allowed.y == 0) {
                    EXPECT_GE(size.y, best.y) << context << ": " << label << " is cut off";
                }
            }
            const wxRect rect = child->GetRect();
            for (const wxRect& other : siblings) {
                EXPECT_FALSE(rect.Intersects(other))
                    << context << ": " << label << " at " << rect.x << "," << rect.y << " "
                    << rect.width << "x" << rect.height << " overlaps " << other.x << ","
                    << other.y;
            }
            siblings.push_back(rect);
            ExpectNothingCutOrOverlapping(child, context, english, here);
        }
    }
};

class EachLanguage : public Language, public ::testing::WithParamInterface<const char*> {};

TEST_P(EachLanguage, MenusAndStripSpeakItAndFitAtTheDefaultWidthAndANarrowOne) {
    const std::string code = GetParam();
    // The English texts first, from a window that never had another language.
    MakeFrame();
    const std::vector<Shown> english = Texts();
    ShowAt(1320);
    MeasureEnglishSelectors(Strip());
    MeasureDeficits(Strip(), "strip", m_english[1320]);
    ShowAt(600);
    MeasureDeficits(Strip(), "strip", m_english[600]);
    ASSERT_LT(m_selectorRoom, 1 << 20);
    ASSERT_GT(m_selectorRoom, 0);
    DestroyFrame();

    ASSERT_EQ(UseLanguage(code), "");
    EXPECT_EQ(CurrentLanguage(), code);
    MakeFrame();
    ShowAt(1320);
    const std::vector<Shown> shown = Texts();
    ASSERT_EQ(shown.size(), english.size());
    const std::map<std::string, std::string> catalog = ReadCatalog(CatalogSource(code));
    ASSERT_GT(catalog.size(), 150u);
    int translated = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_EQ(shown[i].where, english[i].where);
        const auto entry = catalog.find(english[i].text.utf8_string());
        if (entry == catalog.end()) continue;
        EXPECT_EQ(shown[i].text.utf8_string(), entry->second)
            << shown[i].where << " English: " << english[i].text;
        ++translated;
    }
    EXPECT_GT(translated, 100);

    // The whole strip at the default width, as in English; narrower, it
    // scrolls sideways and cuts nothing.
    wxScrolled<wxPanel>* strip = Strip();
    ExpectNothingCutOrOverlapping(strip, code + " at 1320", m_english[1320]);
    if (FindLanguage(code)->listed) {
        EXPECT_LE(strip->GetSizer()->GetMinSize().x, strip->GetClientSize().x)
            << code << ": the strip needs a scroll bar at 1320 px";
    }
    // Narrower than two rows of the groups in any language: one row that
    // scrolls sideways, as in English.
    ShowAt(600);
    ExpectNothingCutOrOverlapping(strip, code + " at 600", m_english[600]);
    EXPECT_GE(strip->GetVirtualSize().x, strip->GetSizer()->GetMinSize().x);
}

INSTANTIATE_TEST_SUITE_P(Catalogs, EachLanguage,
                         ::testing::Values("de", "es", "fr", "it", "pl", "pt_BR", "zh_CN",
                                           "en_XA"));

TEST_F(Language, GermanAndBackGivesGermanThenExactlyTheEnglishTexts) {
    MakeFrame();
    const std::vector<Shown> english = Texts();
    DestroyFrame();

    ASSERT_EQ(UseLanguage("de"), "");
    MakeFrame();
    const std::vector<Shown> german = Texts();
    DestroyFrame();
    ASSERT_EQ(german.size(), english.size());
    EXPECT_EQ(german.front().text, "Datei");
    int differ = 0;
    for (std::size_t i = 0; i < german.size(); ++i) differ += german[i].text != english[i].text;
    EXPECT_GT(differ, 100);

    ASSERT_EQ(UseLanguage(kEnglish), "");
    EXPECT_EQ(CurrentLanguage(), kEnglish);
    MakeFrame();
    const std::vector<Shown> again = Texts();
    ASSERT_EQ(again.size(), english.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].text, english[i].text) << again[i].where;
    }
    EXPECT_EQ(wxGetTranslation("Channels"), "Channels");
}

// Texts that no catalog holds: numbers with units, and formulas (the math
// trace's operations, "A + B", "d/dt A"), which have no word of three letters.
bool IsNumberOrSymbol(const wxString& text) {
    static const std::regex kNumber("^[0-9.,]+ ?(V|x|uSec/div|mSec/div|Hz)?$|^[12]:$|^Hz$|^X-Y$");
    static const std::regex kWord("[A-Za-z][a-z]{2,}");
    const std::string utf8 = text.utf8_string();
    return std::regex_match(utf8, kNumber) || !std::regex_search(utf8, kWord);
}

TEST_F(Language, TheTestLanguageReachesEveryTextOfTheMenusAndTheStrip) {
    // Any text that did not go through a catalog stays plain English here.
    ASSERT_EQ(UseLanguage(kPseudoLanguage), "");
    MakeFrame();
    for (const Shown& s : Texts()) {
        if (IsNumberOrSymbol(s.text) || IsDefaultName(s)) continue;
        EXPECT_TRUE(s.text.StartsWith("[") && s.text.EndsWith("]"))
            << s.where << ": \"" << s.text << "\" is not from the catalog";
    }
}

TEST_F(Language, NumbersOnTheStripTakeTheDecimalMarkAndStayPointsInTheFiles) {
    ASSERT_EQ(UseLanguage("de"), "");
    MainFrameTestPeer& app = MakeFrame();
    EXPECT_EQ(app.Scale1()->GetString(0), "4,8V");
    EXPECT_EQ(app.Sweep()->GetString(1), "62,5 uSec/div");
    // The amplitude is typed, and read with a point: the field keeps it.
    app.Scroll(app.SigGenAmpl(0), 125);
    auto* field = dynamic_cast<wxTextCtrl*>(m_frame->FindWindow(ID_SigGen1AmplText));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), "1.25");
    ASSERT_TRUE(app.SaveSettings(ConfigFile()));
    const std::string config = ReadFile(ConfigFile());
    EXPECT_EQ(config.find(','), std::string::npos) << config;
}

TEST_F(Language, FilesAreByteForByteTheSameInEveryLanguageButForTheirDates) {
    std::vector<std::int16_t> ch1(1024), ch2(1024);
    for (int i = 0; i < 1024; ++i) {
        ch1[i] = static_cast<std::int16_t>((i * 37) % 2001 - 1000);
        ch2[i] = static_cast<std::int16_t>(500 - (i * 11) % 1001);
    }
    const auto filesIn = [&](const std::string& code) {
        EXPECT_EQ(UseLanguage(code), "");
        MainFrameTestPeer& app = MakeFrame();
        app.Panel().SetFrameData(ch1, ch2, MakeFrameHeader(1024, 4));
        const std::string csv = m_root + "/" + code + ".csv";
        wxTEST_DIALOG(app.MenuAndFinishWrites(ID_ExportSamples),
                      Testing::ExpectFile(_("Export Samples"), csv));
        const std::string config = m_root + "/" + code + ".cfg";
        EXPECT_TRUE(app.SaveSettings(config));
        DestroyFrame();
        static const std::regex kDate("# Date: [^\n]*\n");
        return std::regex_replace(ReadFile(csv), kDate, "# Date: -\n") + "\n----\n" +
               ReadFile(config);
    };
    const std::string english = filesIn(kEnglish);
    ASSERT_GT(english.size(), 1024u * 4);
    for (const char* code : {"de", "es", "fr", "it", "pl", "pt_BR", "zh_CN", "en_XA"}) {
        EXPECT_EQ(filesIn(code), english) << code;
    }
}

TEST_F(Language, AMissingOrDamagedCatalogLeavesEnglishAndOneLogLine) {
    const std::filesystem::path folders = m_root + "/catalogs";
    const std::filesystem::path de = folders / "de" / "LC_MESSAGES";
    const std::filesystem::path fr = folders / "fr" / "LC_MESSAGES";
    std::filesystem::create_directories(de);
    std::filesystem::create_directories(fr);
    std::ofstream(de / "varnel.mo") << "not a catalog at all";
    // The real French catalog cut short.
    const std::filesystem::path real =
        std::filesystem::path(VARNEL_BINARY_DIR) / "share" / "locale" / "fr" / "LC_MESSAGES";
    std::ifstream whole(real / "varnel.mo", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    ASSERT_GT(bytes.size(), 400u);
    std::ofstream(fr / "varnel.mo", std::ios::binary) << bytes.substr(0, 200);

    for (const char* code : {"de", "fr", "it"}) {  // it: no file at all
        const wxString line = UseLanguage(code, {folders});
        EXPECT_TRUE(line.EndsWith("\n")) << code;
        EXPECT_EQ(line.Freq('\n'), 1u) << code;
        EXPECT_TRUE(line.Contains("English")) << code << ": " << line;
        EXPECT_EQ(CurrentLanguage(), kEnglish);
        EXPECT_EQ(wxGetTranslation("Channels"), "Channels");
    }
    MakeFrame();
    EXPECT_EQ(m_frame->GetMenuBar()->GetMenuLabelText(0), "File");
}

TEST_F(Language, TheChoiceIsKeptInItsOwnFileAndAnUnknownOneMeansEnglish) {
    const wxString folder = SettingsFolder();
    std::filesystem::create_directories(SettingsFolder());
    const std::string file = SettingsFolder() + "/language.cfg";
    std::ofstream(file) << "Language xx\n";
    EXPECT_EQ(ChosenLanguage(folder), kEnglish);

    MainFrameTestPeer& app = MakeFrame();
    wxArrayString names;
    for (const Varnel::Language& l : Languages()) {
        if (l.listed) names.Add(wxString::FromUTF8(l.ownName));
    }
    ASSERT_EQ(names[0], "English");
    const int german = names.Index("Deutsch");
    ASSERT_NE(german, wxNOT_FOUND);
    wxTEST_DIALOG(app.Menu(ID_Language),
                  Testing::ExpectChoice("The window will be in the chosen language after a "
                                        "restart of Varnel.",
                                        "Language", names, german),
                  Testing::ExpectMessage("Varnel will be in Deutsch when it starts again.",
                                         "Language", wxOK | wxICON_INFORMATION, wxID_OK));
    EXPECT_EQ(ReadFile(file), "Language de\n");
    EXPECT_EQ(ChosenLanguage(folder), "de");
    // Until the next start the window stays as it was, and config.cfg keeps its keys.
    EXPECT_EQ(m_frame->GetMenuBar()->GetMenuLabelText(0), "File");
    ASSERT_TRUE(app.SaveSettings(ConfigFile()));
    EXPECT_EQ(ReadFile(ConfigFile()).find("Language"), std::string::npos);
}

}  // namespace
}  // namespace Varnel
