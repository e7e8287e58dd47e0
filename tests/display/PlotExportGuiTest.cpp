// The plot's context menu against the simulated board: the picture as drawn,
// the frame on screen as CSV read back value by value, and failed writes.
#include <filesystem>
#include <regex>

#include <wx/clipbrd.h>
#include <wx/image.h>

#include "capture/SampleCsv.h"
#include "support/AppFixture.h"
#include "support/CsvSupport.h"
#include "support/ModalExpect.h"

namespace Varnel {
namespace {

using Testing::ExpectFile;
using Testing::ExpectInspect;
using Testing::ExpectMessage;

class PlotExport : public AppFixture {
protected:
    // Starts the board before the frame and ticks until a first frame has arrived. The checks are
    // EXPECT because a function that returns a value can't use ASSERT; a failure here is recorded
    // and the test runs on.
    MainFrameTestPeer& ShowingAFrame() {
        StartBoard();
        MainFrameTestPeer& app = MakeFrame();
        EXPECT_TRUE(app.TickUntilFrame());
        EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
        return app;
    }

    // Every pixel of two images, or where they first differ.
    static std::string Difference(const wxImage& a, const wxImage& b) {
        // Equal sizes are settled first, since the loop indexes both buffers by the first image's
        // length. Same pictures give an empty string, which is why callers compare the result with
        // "".
        if (a.GetSize() != b.GetSize()) return "sizes differ";
        const std::size_t n = std::size_t(a.GetWidth()) * a.GetHeight() * 3;
        for (std::size_t i = 0; i < n; ++i) {
            if (a.GetData()[i] != b.GetData()[i]) return "byte " + std::to_string(i);
        }
        return {};
    }
};

TEST_F(PlotExport, MenuOffersItsItemsAndSamplesOnlyOnceAFrameIsShown) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    // The board is running but nothing has ticked yet, so this menu shows the state before a first
    // frame.
    std::unique_ptr<wxMenu> before = app.PlotMenu();
    // The export items first; the capture and View items follow below separators.
    ASSERT_GT(before->GetMenuItemCount(), 8u);
    // Positions count separators too: three export items at 0 to 2, a separator at 3, three
    // capture items at 4 to 6 and another separator at 7.
    EXPECT_EQ(before->FindItemByPosition(0)->GetId(), ID_CopyPicture);
    EXPECT_EQ(before->FindItemByPosition(1)->GetId(), ID_SavePicture);
    EXPECT_EQ(before->FindItemByPosition(2)->GetId(), ID_ExportSamples);
    EXPECT_TRUE(before->FindItemByPosition(3)->IsSeparator());
    EXPECT_EQ(before->FindItemByPosition(4)->GetId(), ID_SaveCapture);
    EXPECT_EQ(before->FindItemByPosition(5)->GetId(), ID_OpenCapture);
    EXPECT_EQ(before->FindItemByPosition(6)->GetId(), ID_Record);
    EXPECT_TRUE(before->FindItemByPosition(7)->IsSeparator());
    EXPECT_EQ(before->GetLabelText(ID_CopyPicture), "Copy Picture");
    EXPECT_EQ(before->GetLabelText(ID_SavePicture), "Save Picture...");
    EXPECT_EQ(before->GetLabelText(ID_ExportSamples), "Export Samples...");
    // A picture can be copied from an empty plot, while exporting samples and saving a capture
    // need a frame.
    EXPECT_TRUE(before->IsEnabled(ID_CopyPicture));
    EXPECT_FALSE(before->IsEnabled(ID_ExportSamples));
    EXPECT_EQ(before->GetLabelText(ID_OpenCapture), "Open Capture...");
    EXPECT_EQ(before->GetLabelText(ID_Record), "Record...");
    EXPECT_FALSE(before->IsEnabled(ID_SaveCapture));
    // Choosing it anyway (a stale event) opens no dialog and writes nothing.
    app.Menu(ID_ExportSamples);

    // The menu is asked for again after the frame arrives, as the one held above was made for the
    // earlier state.
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_TRUE(app.PlotMenu()->IsEnabled(ID_ExportSamples));
    EXPECT_TRUE(app.PlotMenu()->IsEnabled(ID_SaveCapture));
}

TEST_F(PlotExport, SavedPictureIsThePlotAsDrawnAtItsSize) {
    MainFrameTestPeer& app = ShowingAFrame();
    const std::string path = m_root + "/shot.png";
    const wxString logBefore = app.LogText();
    // The file is loaded right below, so the write has to be finished when this returns, not
    // merely started.
    wxTEST_DIALOG(app.MenuAndFinishWrites(ID_SavePicture), ExpectFile("Save Picture", path));

    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(saved.GetSize(), app.Panel().GetClientSize());
    // The plot is drawn a second time for the comparison. No tick comes between the two, so no new
    // frame can change the picture; PNG is lossless, so every byte can be held to match.
    EXPECT_EQ(Difference(saved, app.PlotPicture().ConvertToImage()), "");
    // Exactly one line is added to the log, with the file's name and not its folder.
    EXPECT_EQ(app.LogText(), logBefore + "Saved picture: shot.png\n");
}

TEST_F(PlotExport, DialogsOfferATimestampedNameAndAskBeforeReplacing) {
    MainFrameTestPeer& app = ShowingAFrame();
    const wxString logBefore = app.LogText();
    struct Case {
        int id;
        const char* pattern;
    };
    for (const Case c : {Case{ID_SavePicture, R"(varnel-\d{8}-\d{6}\.png)"},
                         Case{ID_ExportSamples, R"(varnel-\d{8}-\d{6}\.csv)"}}) {
        // Looks at the dialog in place of a user, then answers Cancel. The pattern has to match
        // the whole name: eight digits, a dash, six digits and the extension of the item chosen.
        auto inspect = [&](wxFileDialog* dialog) {
            EXPECT_TRUE(
                std::regex_match(dialog->GetFilename().utf8_string(), std::regex(c.pattern)))
                << dialog->GetFilename();
            EXPECT_TRUE(dialog->HasFlag(wxFD_SAVE));
            EXPECT_TRUE(dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
        };
        wxTEST_DIALOG(app.Menu(c.id), ExpectInspect<wxFileDialog>(inspect, wxID_CANCEL));
    }
    EXPECT_EQ(app.LogText(), logBefore);  // cancelled: nothing written, nothing said
}

TEST_F(PlotExport, CopiedPictureReachesTheClipboard) {
    MainFrameTestPeer& app = ShowingAFrame();
    app.Menu(ID_CopyPicture);
    // Opens the clipboard for the rest of the test and closes it on leaving. It comes after the
    // menu command, which needs the clipboard for itself. The locker offers just operator!, hence
    // the double negation below.
    wxClipboardLocker clipboard;
    ASSERT_TRUE(!!clipboard);
    ASSERT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
    wxBitmapDataObject data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    EXPECT_EQ(Difference(data.GetBitmap().ConvertToImage(), app.PlotPicture().ConvertToImage()),
              "");
}

TEST_F(PlotExport, SamplesOnScreenReadBackValueByValueWhileHeld) {
    MainFrameTestPeer& app = ShowingAFrame();
    // Holding comes first: without it the ticks below could bring a new frame, and the samples
    // read from the panel after the export would not be those in the file.
    app.SetChecked(app.HoldCheck(), true);
    app.Select(app.Probe2(), 1);  // "1x"
    app.Tick(3);                  // held: the frame on screen stays

    const std::string path = m_root + "/samples.csv";
    wxTEST_DIALOG(app.MenuAndFinishWrites(ID_ExportSamples), ExpectFile("Export Samples", path));
    const auto table = Testing::ReadCsv(ReadFile(path));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->comments.size(), std::size_t(kSampleCsvCommentLines));
    EXPECT_EQ(table->comments[2], " Port: COM200");

    const WaveformPanel& panel = app.Panel();
    // The expected frame is put together from the panel's model, header and both channels, so the
    // file is judged against what is on screen rather than what the board last sent.
    DecodedFrame shown;
    shown.header = panel.Model().Header();
    shown.channel1 = panel.Model().Samples(0);
    shown.channel2 = panel.Model().Samples(1);
    EXPECT_EQ(Testing::CompareWithFrames(*table, {shown}, false), "");
    EXPECT_NE(app.LogText().Find("Exported samples: samples.csv\n"), wxNOT_FOUND);
}

TEST_F(PlotExport, AFailedWriteIsReportedAndLeavesNothingBehind) {
    MainFrameTestPeer& app = ShowingAFrame();
    const std::string blocked = m_root + "/blocked.csv";
    // A folder of that name makes the write fail without depending on file permissions.
    std::filesystem::create_directories(blocked);  // a folder where the file should go
    const wxString logBefore = app.LogText();
    // Two dialogs are expected in this order: the file dialog, answered with the blocked path,
    // then the error message.
    wxTEST_DIALOG(app.MenuAndFinishWrites(ID_ExportSamples), ExpectFile("Export Samples", blocked),
                  ExpectMessage("Could not write " + blocked +
                                    ".\nIt is a folder, not a file.\nNothing was written.",
                                "Export Samples", wxOK | wxICON_ERROR, wxID_OK));
    EXPECT_EQ(app.LogText(),
              logBefore + "Error: Could not write " + blocked + ": It is a folder, not a file.\n");
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // Looks for leftovers named after the target with something appended. The dot at the end of
    // the search text keeps the folder blocked.csv itself from matching.
    for (const auto& entry : std::filesystem::directory_iterator(m_root)) {
        EXPECT_EQ(entry.path().filename().string().find("blocked.csv."), std::string::npos)
            << "left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace Varnel
