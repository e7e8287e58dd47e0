// Presets through the File menu: the submenu, save, load by position, browse
// and delete, with every dialog answered by script.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <wx/menu.h>

#include "app/ControlIds.h"
#include "settings/SettingsFixture.h"

namespace Varnel {
namespace {

using Testing::ExpectChoice;
using Testing::ExpectFile;
using Testing::ExpectInspect;
using Testing::ExpectMessage;

const wxString kSeparator = "----";

wxArrayString Names(std::initializer_list<const char*> names) {
    wxArrayString out;
    for (const char* name : names) out.Add(name);
    return out;
}

// Compares the real submenu with one worked out from the folder listing. The helpers reach the
// frame through m_peer, so each test calls MakeFrame before it uses them.
class Presets : public SettingsFixture {
protected:
    // Writes behind the program's back: the submenu does not know of the file until
    // RebuildPresetMenu runs. The presets folder must exist already, as an ofstream creates no
    // folders and its failure would go unnoticed here.
    void WritePreset(const std::string& name, const std::string& text) {
        std::ofstream(PresetsDir() + "/" + name + ".cfg", std::ios::binary) << text;
    }

    // The submenu as (id, label) pairs; separators show as kSeparator.
    std::vector<std::pair<int, wxString>> Submenu() {
        std::vector<std::pair<int, wxString>> items;
        // GetItemLabel gives the raw label with its mnemonic marks, so comparing it with plain
        // names works for names without an ampersand.
        for (wxMenuItem* item : m_peer->LoadPresetMenu()->GetMenuItems()) {
            items.emplace_back(item->GetId(),
                               item->IsSeparator() ? kSeparator : item->GetItemLabel());
        }
        return items;
    }

    // What the submenu must hold for the folder as it is now.
    std::vector<std::pair<int, wxString>> ExpectedSubmenu() {
        std::vector<std::pair<int, wxString>> items;
        const std::vector<wxString> names = m_peer->ListPresets();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Ids count up from ID_PresetFirst in listing order: the third name gets
            // ID_PresetFirst + 2.
            items.emplace_back(ID_PresetFirst + static_cast<int>(i), names[i]);
        }
        // The separator comes with the presets; an empty folder leaves Browse alone in the menu.
        if (!names.empty()) items.emplace_back(wxID_SEPARATOR, kSeparator);
        items.emplace_back(ID_BrowsePreset, "Browse...");
        return items;
    }

    // Index of the name in a fresh listing, or -1 if it is not listed. Tests ask for it instead of
    // assuming alphabetical order, which a folder listing does not promise.
    int PositionOf(const wxString& name) {
        const std::vector<wxString> names = m_peer->ListPresets();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }

    static int Count(const wxString& text, const wxString& part) {
        int count = 0;
        // Searching on from at + 1 steps into the last match, so overlapping matches count too:
        // "aa" is found twice in "aaa".
        for (size_t at = text.find(part); at != wxString::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }
};

TEST_F(Presets, SubmenuHoldsThePresetsInListingOrderThenASeparatorAndBrowse) {
    MainFrameTestPeer& app = MakeFrame();
    EXPECT_EQ(Submenu(), (std::vector<std::pair<int, wxString>>{{ID_BrowsePreset, "Browse..."}}));

    WritePreset("slow sweep", "Sweep 5\n");
    WritePreset("a.b", "Sweep 1\n");
    WritePreset("fast", "Sweep 1\n");
    // Two decoys: a file with another extension, and a folder whose name ends like a preset's.
    std::ofstream(PresetsDir() + "/notes.txt") << "not a preset\n";
    std::filesystem::create_directories(PresetsDir() + "/folder.cfg");
    // Other programs' changes show only at the next rebuild.
    EXPECT_EQ(Submenu().size(), 1u);
    app.RebuildPresetMenu();

    // Sorted in a copy, because the order of the listing is not fixed; the submenu itself is
    // compared with the unsorted listing below.
    std::vector<wxString> names = app.ListPresets();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<wxString>{"a.b", "fast", "slow sweep"}));
    EXPECT_EQ(Submenu(), ExpectedSubmenu());
    // Three presets, the separator and Browse; neither decoy got in.
    ASSERT_EQ(Submenu().size(), 5u);
}

TEST_F(Presets, SaveAddsCfgUnlessThePathEndsInLowerCaseCfgAndLogsTheDialogsName) {
    MainFrameTestPeer& app = MakeFrame();
    const std::string elsewhere = m_root + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    struct Case {
        std::string typed;     // path entered in the dialog
        std::string written;   // file that must appear
        const char* logged;    // file name in the log line
        const char* listedAs;  // submenu label, or null when outside the folder
    };
    // The extension check is case-sensitive, so "Loud.CFG" becomes "Loud.CFG.cfg", and the label
    // drops just the last ".cfg". The log line repeats what was typed, while the submenu shows the
    // stored name: "plain.cfg" is logged but "plain" is listed.
    const Case cases[] = {
        {PresetsDir() + "/test", PresetsDir() + "/test.cfg", "test", "test"},
        {PresetsDir() + "/Loud.CFG", PresetsDir() + "/Loud.CFG.cfg", "Loud.CFG", "Loud.CFG"},
        {PresetsDir() + "/plain.cfg", PresetsDir() + "/plain.cfg", "plain.cfg", "plain"},
        {elsewhere + "/outside", elsewhere + "/outside.cfg", "outside", nullptr},
    };
    auto checkDialog = [](wxFileDialog* dialog) {
        EXPECT_EQ(dialog->GetWildcard(), "Config files (*.cfg)|*.cfg");
        // The replace question is asked on the final path, once, by the program.
        EXPECT_TRUE(dialog->HasFlag(wxFD_SAVE));
        // With the dialog's own prompt on, "fast" would be checked before ".cfg" is added, and the
        // user could be asked about the wrong file or asked twice.
        EXPECT_FALSE(dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The log grows from case to case. Comparing the whole text with this copy plus one line
        // also catches any extra message.
        const wxString logBefore = app.LogText();
        wxTEST_DIALOG(app.Menu(ID_SavePreset),
                      ExpectFile("Save Preset", c.typed, wxID_OK, checkDialog));
        const std::string text = ReadFile(c.written);
        // One line per setting, 25 in all, each ended by a newline. A setting added to the file
        // format changes this count.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
        EXPECT_EQ(text.rfind("Scale1 0\n", 0), 0u);
        EXPECT_EQ(app.LogText(), logBefore + "Saved preset: " + c.logged + "\n");
        // No rebuild is called here: saving must refresh the submenu by itself.
        EXPECT_EQ(Submenu(), ExpectedSubmenu());
        if (c.listedAs) {
            EXPECT_GE(PositionOf(c.listedAs), 0);
        }
    }
    // Three of the four cases landed in the folder, plus the separator and Browse; "outside" must
    // not be listed.
    EXPECT_EQ(Submenu().size(), 5u);
}

// Typed with or without ".cfg", an existing preset's name is asked about
// exactly once before the file is replaced; No writes and logs nothing.
TEST_F(Presets, SavingOverAnExistingPresetAsksOnceWhateverTheTypedName) {
    MainFrameTestPeer& app = MakeFrame();
    const std::string original = "Sweep 5\n";
    WritePreset("fast", original);
    app.RebuildPresetMenu();
    const wxString replace = "Replace preset \"fast\"?";
    const long style = wxYES_NO | wxICON_QUESTION;
    for (const std::string typed : {"fast", "fast.cfg"}) {
        SCOPED_TRACE(typed);
        const wxString logBefore = app.LogText();
        // The expectations are answered in the order given, so the question must follow the file
        // dialog. Both spellings lead to fast.cfg and must ask with the same text.
        wxTEST_DIALOG(app.Menu(ID_SavePreset),
                      ExpectFile("Save Preset", PresetsDir() + "/" + typed),
                      ExpectMessage(replace, "Save Preset", style, wxID_NO));
        EXPECT_EQ(ReadFile(PresetsDir() + "/fast.cfg"), original);
        EXPECT_EQ(app.LogText(), logBefore);
    }

    wxTEST_DIALOG(app.Menu(ID_SavePreset), ExpectFile("Save Preset", PresetsDir() + "/fast"),
                  ExpectMessage(replace, "Save Preset", style, wxID_YES));
    // The old text began with "Sweep 5", so a start of "Scale1 0" proves the file was replaced.
    EXPECT_EQ(ReadFile(PresetsDir() + "/fast.cfg").rfind("Scale1 0\n", 0), 0u);
    EXPECT_TRUE(app.LogText().EndsWith("Saved preset: fast\n")) << app.LogText();
    // Still a single preset: no second file such as "fast.cfg.cfg" was made.
    EXPECT_EQ(app.ListPresets(), std::vector<wxString>{"fast"});
}

// wxWidgets reads a single & in a menu label as a mnemonic mark, so an unescaped "R&D" would show
// as "RD". Loading must still use the real name, not the escaped label.
TEST_F(Presets, AnAmpersandInAPresetNameShowsInTheSubmenu) {
    MainFrameTestPeer& app = MakeFrame();
    WritePreset("R&D", "Sweep 2\n");
    app.RebuildPresetMenu();
    wxMenuItem* item = app.LoadPresetMenu()->FindItem(ID_PresetFirst);
    ASSERT_NE(item, nullptr);
    // GetItemLabelText strips mnemonic marks and so gives what the user sees, unlike the raw
    // GetItemLabel.
    EXPECT_EQ(item->GetItemLabelText(), "R&D");
    app.Menu(ID_PresetFirst);
    EXPECT_TRUE(app.LogText().EndsWith("Loaded preset: R&D\n")) << app.LogText();
    EXPECT_EQ(app.Sweep()->GetSelection(), 2);
}

TEST_F(Presets, AFailedSaveShowsItsBoxAndLogsNothing) {
    MainFrameTestPeer& app = MakeFrame();
    // A folder where the file should go: the final rename cannot replace it.
    std::filesystem::create_directories(PresetsDir() + "/blocked.cfg");
    const wxString logBefore = app.LogText();
    // A folder of that name is not a preset to replace, so the error box comes with no question
    // before it.
    wxTEST_DIALOG(app.Menu(ID_SavePreset), ExpectFile("Save Preset", PresetsDir() + "/blocked"),
                  ExpectMessage("Failed to save preset.", "Error", wxOK | wxICON_ERROR, wxID_OK));
    EXPECT_EQ(app.LogText(), logBefore);
    EXPECT_TRUE(std::filesystem::is_directory(PresetsDir() + "/blocked.cfg"));
    // Any other name here would be a temporary file that the failed save did not clean up.
    for (const auto& entry : std::filesystem::directory_iterator(PresetsDir())) {
        EXPECT_EQ(entry.path().filename(), "blocked.cfg") << "left behind: " << entry.path();
    }
}

TEST_F(Presets, CancelledDialogsChangeNothing) {
    MainFrameTestPeer& app = MakeFrame();
    WritePreset("keep", "Sweep 1\n");
    app.RebuildPresetMenu();
    const wxString logBefore = app.LogText();
    // An unexpected further dialog would fail the test, so this also shows that nothing is asked
    // or reported after a cancel.
    wxTEST_DIALOG(app.Menu(ID_SavePreset), ExpectFile("Save Preset", "", wxID_CANCEL));
    wxTEST_DIALOG(app.Menu(ID_BrowsePreset), ExpectFile("Load Preset", "", wxID_CANCEL));
    wxTEST_DIALOG(
        app.Menu(ID_DeletePreset),
        ExpectChoice("Select preset to delete:", "Delete Preset", Names({"keep"}), 0, wxID_CANCEL));
    EXPECT_EQ(app.LogText(), logBefore);
    // 3 is the selection of a fresh frame; "keep" holds 1, so a load that slipped through would
    // show.
    EXPECT_EQ(app.Sweep()->GetSelection(), 3);
    EXPECT_TRUE(std::filesystem::exists(PresetsDir() + "/keep.cfg"));
    // Counts the folder's entries: "keep.cfg" alone, with no file from the cancelled save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PresetsDir()),
                            std::filesystem::directory_iterator()),
              1);
}

// Item i loads whatever stands at position i of the folder listing at the
// time of the click, geometry and port name included.
TEST_F(Presets, AnItemLoadsByPositionFromAFreshListing) {
    MainFrameTestPeer& app = MakeFrame();
    // The values differ from each other, so a swapped pair such as WinX and WinY would fail the
    // checks below.
    WritePreset("p1", "Sweep 1\nComPort COM9\nWinX 40\nWinY 30\nWinW 800\nWinH 600\n");
    WritePreset("p2", "Sweep 2\n");
    app.RebuildPresetMenu();
    // p1 may be listed first or second, so its menu id is built from the position found.
    const int p1 = PositionOf("p1");
    ASSERT_GE(p1, 0);

    app.Menu(ID_PresetFirst + p1);
    EXPECT_EQ(app.Sweep()->GetSelection(), 1);
    EXPECT_EQ(savedPortName, "COM9");
    EXPECT_EQ(m_frame->GetPosition(), wxPoint(40, 30));
    EXPECT_EQ(m_frame->GetSize(), wxSize(800, 600));
    EXPECT_TRUE(app.LogText().EndsWith("Loaded preset: p1\n")) << app.LogText();

    // Behind the menu's back the first listed preset goes away: item 0 now
    // means the other one, and item 1 lies beyond the listing.
    const std::vector<wxString> before = app.ListPresets();
    std::filesystem::remove(PresetsDir() + "/" + before[0].ToStdString() + ".cfg");
    // Both presets, the separator and Browse: the menu is deliberately stale, so an item still
    // exists for the file that is gone.
    ASSERT_EQ(Submenu().size(), 4u);
    // The item's label still names before[0], but position 0 of the new listing is before[1], and
    // that is what loads.
    app.Menu(ID_PresetFirst);
    EXPECT_TRUE(app.LogText().EndsWith("Loaded preset: " + before[1] + "\n")) << app.LogText();
    const wxString logBefore = app.LogText();
    // One preset is left, so index 1 is past the end; the click must be ignored without a log
    // line.
    app.Menu(ID_PresetFirst + 1);
    EXPECT_EQ(app.LogText(), logBefore);
}

// If each rebuild bound another handler for the same ids, one click after four rebuilds would load
// and log several times. The selection alone would not show that, so the log lines are counted.
TEST_F(Presets, AClickRunsTheLoaderOnceHoweverManyRebuildsCameBefore) {
    MainFrameTestPeer& app = MakeFrame();
    WritePreset("only", "Sweep 4\n");
    for (int i = 0; i < 4; ++i) app.RebuildPresetMenu();
    app.Menu(ID_PresetFirst);
    EXPECT_EQ(Count(app.LogText(), "Loaded preset: only\n"), 1) << app.LogText();
    EXPECT_EQ(app.Sweep()->GetSelection(), 4);
}

// The file lies outside the presets folder, so it cannot come from the listing. The log keeps the
// extension, "away.cfg", where a click on a submenu item logs the bare preset name.
TEST_F(Presets, BrowseLoadsAnyFileAndLogsItsFileName) {
    MainFrameTestPeer& app = MakeFrame();
    const std::string far = m_root + "/far";
    std::filesystem::create_directories(far);
    std::ofstream(far + "/away.cfg", std::ios::binary) << "Sweep 5\nHold 1\n";
    auto checkDialog = [](wxFileDialog* dialog) {
        // FILE_MUST_EXIST leaves the check for a missing file to the dialog; the next test covers
        // a file that vanishes after that.
        EXPECT_TRUE(dialog->HasFlag(wxFD_OPEN) && dialog->HasFlag(wxFD_FILE_MUST_EXIST));
        EXPECT_EQ(dialog->GetWildcard(), "Config files (*.cfg)|*.cfg");
    };
    wxTEST_DIALOG(app.Menu(ID_BrowsePreset),
                  ExpectFile("Load Preset", far + "/away.cfg", wxID_OK, checkDialog));
    EXPECT_EQ(app.Sweep()->GetSelection(), 5);
    EXPECT_TRUE(app.Hold());
    EXPECT_TRUE(app.LogText().EndsWith("Loaded preset: away.cfg\n")) << app.LogText();
}

TEST_F(Presets, ALoadThatCannotReadTheFileSaysSoInsteadOfLoggingSuccess) {
    MainFrameTestPeer& app = MakeFrame();
    WritePreset("vanishing", "Sweep 1\n");
    const wxString logBefore = app.LogText();
    // The file disappears between choosing it and loading it.
    auto removeIt = [this](wxFileDialog*) {
        std::filesystem::remove(PresetsDir() + "/vanishing.cfg");
    };
    wxTEST_DIALOG(app.Menu(ID_BrowsePreset),
                  ExpectFile("Load Preset", PresetsDir() + "/vanishing.cfg", wxID_OK, removeIt),
                  ExpectMessage("Failed to load preset.", "Error", wxOK | wxICON_ERROR, wxID_OK));
    EXPECT_EQ(app.LogText(), logBefore);
    // Still the fresh frame's 3, not the file's 1: a failed load leaves the panel as it was.
    EXPECT_EQ(app.Sweep()->GetSelection(), 3);
}

// A FIFO named like a preset is not listed, and chosen through Browse it is
// refused at once: opening it would wait for a writer with the window frozen.
TEST_F(Presets, AFifoIsNoPresetAndLoadingItNeverWaits) {
    MainFrameTestPeer& app = MakeFrame();
    WritePreset("real", "Sweep 2\n");
    const std::string fifo = PresetsDir() + "/pipe.cfg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    app.RebuildPresetMenu();
    EXPECT_EQ(app.ListPresets(), std::vector<wxString>{"real"});
    // "real", the separator and Browse; the pipe adds no item.
    EXPECT_EQ(Submenu().size(), 3u);

    const wxString logBefore = app.LogText();
    wxTEST_DIALOG(app.Menu(ID_BrowsePreset), ExpectFile("Load Preset", fifo, wxID_OK),
                  ExpectMessage("Failed to load preset.", "Error", wxOK | wxICON_ERROR, wxID_OK));
    EXPECT_EQ(app.LogText(), logBefore);
}

// With nothing to choose from, the information box replaces the choice dialog instead of following
// an empty one.
TEST_F(Presets, DeleteWithNoPresetsSaysSo) {
    MainFrameTestPeer& app = MakeFrame();
    wxTEST_DIALOG(app.Menu(ID_DeletePreset), ExpectMessage("No presets to delete.", "Delete Preset",
                                                           wxOK | wxICON_INFORMATION, wxID_OK));
}

TEST_F(Presets, DeleteAsksThenRemovesTheChosenPresetAndRebuildsTheMenu) {
    MainFrameTestPeer& app = MakeFrame();
    WritePreset("a", "Sweep 1\n");
    WritePreset("b", "Sweep 2\n");
    app.RebuildPresetMenu();
    const std::vector<wxString> listed = app.ListPresets();
    // The dialog must offer the names in the listing's own order, so the expected choices are
    // copied from it unsorted.
    wxArrayString choices;
    for (const wxString& name : listed) choices.Add(name);
    // The choice is answered by index. Looking b up keeps the test from deleting "a" when the
    // folder happens to list b first.
    const int b = PositionOf("b");

    // "No" keeps the file and logs nothing.
    const wxString logBefore = app.LogText();
    wxTEST_DIALOG(app.Menu(ID_DeletePreset),
                  ExpectChoice("Select preset to delete:", "Delete Preset", choices, b),
                  ExpectMessage("Delete preset \"b\"?", "Confirm Delete",
                                wxYES_NO | wxICON_QUESTION, wxID_NO));
    EXPECT_TRUE(std::filesystem::exists(PresetsDir() + "/b.cfg"));
    EXPECT_EQ(app.LogText(), logBefore);

    // The same dialogs again, this time answered with Yes; logBefore still holds, because the
    // refused attempt logged nothing.
    wxTEST_DIALOG(app.Menu(ID_DeletePreset),
                  ExpectChoice("Select preset to delete:", "Delete Preset", choices, b),
                  ExpectMessage("Delete preset \"b\"?", "Confirm Delete",
                                wxYES_NO | wxICON_QUESTION, wxID_YES));
    EXPECT_FALSE(std::filesystem::exists(PresetsDir() + "/b.cfg"));
    EXPECT_TRUE(std::filesystem::exists(PresetsDir() + "/a.cfg"));
    EXPECT_EQ(app.LogText(), logBefore + "Deleted preset: b\n");
    // Written out in full rather than taken from ExpectedSubmenu: "a" now has the first id, and
    // the deletion itself must have rebuilt the menu.
    EXPECT_EQ(Submenu(), (std::vector<std::pair<int, wxString>>{{ID_PresetFirst, "a"},
                                                                {wxID_SEPARATOR, kSeparator},
                                                                {ID_BrowsePreset, "Browse..."}}));
}

TEST_F(Presets, ADeleteThatFailsShowsItsBoxAndKeepsTheMenu) {
    MainFrameTestPeer& app = MakeFrame();
    WritePreset("gone", "Sweep 1\n");
    app.RebuildPresetMenu();
    // Taken while "gone" is still listed. A failed delete does not rebuild the menu, so this is
    // compared unchanged at the end, although the file no longer exists by then.
    const auto menuBefore = Submenu();
    const wxString logBefore = app.LogText();
    // Someone else removes the file while the confirmation is open.
    auto removeThenYes = [this](wxMessageDialog* box) {
        EXPECT_EQ(box->GetMessage(), "Delete preset \"gone\"?");
        std::filesystem::remove(PresetsDir() + "/gone.cfg");
    };
    // Three dialogs in a row: the choice, the confirmation during which the file goes away, and
    // the error box, since removing a missing file counts as a failure.
    wxTEST_DIALOG(app.Menu(ID_DeletePreset),
                  ExpectChoice("Select preset to delete:", "Delete Preset", Names({"gone"}), 0),
                  ExpectInspect<wxMessageDialog>(removeThenYes, wxID_YES),
                  ExpectMessage("Failed to delete preset.", "Error", wxOK | wxICON_ERROR, wxID_OK));
    EXPECT_EQ(app.LogText(), logBefore);
    EXPECT_EQ(Submenu(), menuBefore);
}

}  // namespace
}  // namespace Varnel
