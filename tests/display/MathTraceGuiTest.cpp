// The Math and References items against the simulated board: M's items reach
// the plot's core and M's column the exported CSV; references are stored,
// kept across a restart, cleared, and a file that cannot be read is refused
// with its reason while the old reference stays.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <wx/menu.h>

#include "analysis/MathTrace.h"
#include "app/ControlIds.h"
#include "capture/SampleCsv.h"
#include "support/AppFixture.h"
#include "support/CsvSupport.h"
#include "support/ModalExpect.h"

namespace Varnel {
namespace {

using Testing::ExpectFile;
using Testing::ExpectMessage;

class MathTraceGui : public AppFixture {
protected:
    MainFrameTestPeer& ShowingTwoSines() {
        Sim::SimOptions options;
        options.generators = {Sim::GeneratorSetting{Sim::Waveform::Sine, 1000.0, 1.0},
                              Sim::GeneratorSetting{Sim::Waveform::Sine, 1000.0, 0.5}};
        StartBoard("COM200", options);
        MainFrameTestPeer& app = MakeFrame();
        EXPECT_TRUE(app.TickUntilFrame());
        return app;
    }

    // The CSV the plot's menu exports of the frame on screen.
    std::optional<Testing::CsvTable> ExportedCsv(MainFrameTestPeer& app, const std::string& name) {
        const std::string path = m_root + "/" + name;
        wxTEST_DIALOG(app.MenuAndFinishWrites(ID_ExportSamples),
                      ExpectFile("Export Samples", path));
        return Testing::ReadCsv(ReadFile(path));
    }
};

TEST_F(MathTraceGui, MsItemsReachTheCoreAndMIsAColumnOfTheCsv) {
    MainFrameTestPeer& app = ShowingTwoSines();
    const PlotExtras& extras = app.Panel().Model().Extras();
    EXPECT_FALSE(extras.MathOn());  // off on a first start
    wxMenuBar* bar = m_frame->GetMenuBar();
    EXPECT_FALSE(bar->IsChecked(ID_MathShow));

    // Picking an operation turns M on and shows it.
    app.Menu(ID_MathOpFirst + static_cast<int>(MathOperation::Product));
    EXPECT_TRUE(extras.MathOn());
    EXPECT_EQ(extras.View().math.operation, MathOperation::Product);
    EXPECT_TRUE(bar->IsChecked(ID_MathShow));
    ASSERT_TRUE(app.TickUntilFrame());
    ASSERT_TRUE(extras.MathShown());
    // Fitted, then one step up and down by the items, then fitted again.
    const int fitted = extras.Math().scaleIndex;
    EXPECT_TRUE(bar->IsChecked(ID_MathScaleFit));
    app.Menu(ID_MathScaleUp);
    EXPECT_EQ(extras.View().math.scaleIndex, fitted + 1);
    EXPECT_EQ(extras.Math().scaleIndex, fitted + 1);
    EXPECT_FALSE(bar->IsChecked(ID_MathScaleFit));
    app.Menu(ID_MathScaleDown);
    app.Menu(ID_MathScaleDown);
    EXPECT_EQ(extras.Math().scaleIndex, fitted - 1);
    app.Menu(ID_MathScaleFit);
    EXPECT_EQ(extras.View().math.scaleIndex, -1);
    app.Menu(ID_MathPhase);
    EXPECT_TRUE(extras.View().phase);
    app.Menu(ID_MathXYB);
    EXPECT_EQ(extras.View().mathXY, MathXY::AgainstB);
    app.Menu(ID_MathSpectrum);
    EXPECT_TRUE(extras.View().mathSpectrum);
    EXPECT_FALSE(extras.MathSpectrum().empty());

    // Held, the CSV holds M's values of the frame on screen in a last column,
    // named by its expression and unit.
    app.SetChecked(app.HoldCheck(), true);
    app.Tick(3);
    const auto table = ExportedCsv(app, "with-m.csv");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->columns.size(), 7u);
    EXPECT_EQ(table->columns.back(), "A*B_V2");
    const PlotModel& model = app.Panel().Model();
    ASSERT_EQ(table->rows.size(), model.Samples(0).size());
    double sum = 0.0;
    for (std::size_t i = 0; i < table->rows.size(); ++i) {
        const double a = model.Samples(0)[i] * VoltsPerCount(model.Header(), 0);
        const double b = model.Samples(1)[i] * VoltsPerCount(model.Header(), 1);
        ASSERT_NEAR(std::stod(table->rows[i].back()), a * b, 1e-6 * (1.0 + std::fabs(a * b))) << i;
        sum += a * b;
    }
    // Two sines in phase of 1.0 V and 0.5 V peak: A x B averages 0.25 V^2,
    // here over the frame's whole periods give or take the noise.
    EXPECT_NEAR(extras.MathMeasurements().MeanVolts(), 0.25, 0.0025);
    EXPECT_NEAR(sum / double(table->rows.size()), 0.25, 0.01);

    // Off again: the file is as it was before M.
    app.Menu(ID_MathShow);
    EXPECT_FALSE(extras.MathOn());
    const auto plain = ExportedCsv(app, "without-m.csv");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->columns.size(), 6u);
}

TEST_F(MathTraceGui, MComesBackAsItWasLeft) {
    MainFrameTestPeer& app = ShowingTwoSines();
    app.Menu(ID_MathOpFirst + static_cast<int>(MathOperation::Derivative));
    app.Menu(ID_MathPhase);
    const ExtrasView left = app.Panel().Model().Extras().View();
    EXPECT_TRUE(left.math.on);
    EXPECT_TRUE(std::filesystem::exists(SettingsFolder() + "/math.cfg"));
    DestroyFrame();
    MainFrameTestPeer& again = MakeFrame();
    EXPECT_EQ(again.Panel().Model().Extras().View(), left);
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_MathShow));
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_MathOpFirst +
                                                 static_cast<int>(MathOperation::Derivative)));
}

TEST_F(MathTraceGui, ReferencesAreKeptAcrossARestartAndABadFileLosesNothing) {
    MainFrameTestPeer& app = ShowingTwoSines();
    const std::filesystem::path file = SettingsFolder() + "/references/R2.ref";
    app.Menu(ID_RefFirst + kRefIdsPerSlot + kRefStoreCh1);  // R2 from CH1
    const ReferenceTrace stored = app.Panel().Model().Extras().Reference(1);
    ASSERT_FALSE(stored.Empty());
    EXPECT_EQ(stored.source, "CH1");
    EXPECT_EQ(stored.values.size(), app.Panel().Model().Samples(0).size());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_RefFirst + kRefIdsPerSlot + kRefShow));

    // A file that is no capture: refused with its reason, R2 as it was.
    const std::string junk = m_root + "/junk.csv";
    std::ofstream(junk) << "hello\n";
    wxTEST_DIALOG(app.Menu(ID_RefFirst + kRefIdsPerSlot + kRefLoadCh2),
                  ExpectFile("Load R2 from a capture", junk),
                  ExpectMessage(junk + " was not loaded as R2: It is not a Varnel sample file (no "
                                       "column header line).\nR2 is as it was.",
                                "Load R2", wxOK | wxICON_WARNING, wxID_OK));
    EXPECT_EQ(app.Panel().Model().Extras().Reference(1), stored);

    // The next start draws it again, from its own file.
    DestroyFrame();
    MainFrameTestPeer& again = MakeFrame();
    EXPECT_EQ(again.Panel().Model().Extras().Reference(1), stored);
    EXPECT_TRUE(again.Panel().Model().Extras().Reference(0).Empty());
    again.Menu(ID_RefFirst + kRefIdsPerSlot + kRefClear);
    EXPECT_TRUE(again.Panel().Model().Extras().Reference(1).Empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace Varnel
