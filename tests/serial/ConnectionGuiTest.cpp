// Port discovery and connection against real pseudo-terminals played by the
// simulated board.
#include <filesystem>
#include <fstream>

#include "support/AppFixture.h"

namespace Varnel {
namespace {

class Connection : public AppFixture {
protected:
    // A second board beside the fixture's own.
    std::unique_ptr<Sim::BoardSim> ExtraBoard(const std::string& name) {
        Sim::SimOptions options;
        options.portName = name;
        options.portsDir = PortsFolder();
        auto board = std::make_unique<Sim::BoardSim>(options);
        std::string error;
        EXPECT_TRUE(board->Open(error)) << error;
        board->Start();
        return board;
    }

    wxArrayString Entries(MainFrameTestPeer& app) { return app.PortList()->GetStrings(); }

    // Boards on COM203 (the fixture's) and COM205, then the main window with
    // `saved` as the port of the last run.
    MainFrameTestPeer& StartWithTwoBoards(const std::string& saved) {
        StartBoard("COM203");
        m_other = ExtraBoard("COM205");
        savedPortName = saved;
        return MakeFrame();
    }

    std::unique_ptr<Sim::BoardSim> m_other;
};

TEST_F(Connection, SavedPortIsTriedFirstAndKept) {
    MainFrameTestPeer& app = StartWithTwoBoards("COM203");
    EXPECT_EQ(app.Port().Name(), "COM203");
    EXPECT_EQ(app.PortList()->GetStringSelection(), "COM203");
    EXPECT_NE(app.LogText().Find("Auto-connected to COM203\n"), wxNOT_FOUND);
    EXPECT_EQ(savedPortName, "COM203");
    EXPECT_TRUE(m_other->Received().empty());
}

TEST_F(Connection, WithoutTheSavedPortTheLastListedPortIsTriedFirst) {
    MainFrameTestPeer& app = StartWithTwoBoards("COM207");
    EXPECT_EQ(app.Port().Name(), "COM205");
    EXPECT_EQ(app.PortList()->GetSelection(), int(app.PortList()->GetCount()) - 1);
    EXPECT_EQ(savedPortName, "COM205");
    EXPECT_TRUE(m_board->Received().empty());
}

TEST_F(Connection, APortThatOpensButCannotBeConfiguredIsPassedOverAtStart) {
    StartBoard("COM203");
    // A device that is not a terminal opens but refuses line settings.
    std::filesystem::create_symlink("/dev/null", PortsFolder() + "/COM250");
    MainFrameTestPeer& app = MakeFrame();
    EXPECT_EQ(Entries(app).Last(), "COM250");
    EXPECT_EQ(app.Port().Name(), "COM203");
    EXPECT_NE(app.LogText().Find("Auto-connected to COM203\n"), wxNOT_FOUND);
}

// A port whose settings did not take is closed at once: nothing (a control's
// command, a frame request) is ever written to it.
TEST_F(Connection, PickingAPortThatCannotBeConfiguredClosesItAndStopsTheTimer) {
    StartBoard("COM203");
    std::filesystem::create_symlink("/dev/null", PortsFolder() + "/COM250");
    MainFrameTestPeer& app = MakeFrame();
    app.Timer().Start(50);
    app.PickPort(Entries(app).Index("COM250"));
    EXPECT_TRUE(app.LogText().EndsWith("Failed to configure COM250\n"));
    EXPECT_FALSE(app.Port().IsOpen());
    EXPECT_FALSE(app.Timer().IsRunning());
    EXPECT_EQ(savedPortName, "COM203");
}

// A user's file linked under a port name is never opened, so never written.
TEST_F(Connection, AFileBehindAPortNameIsNeverOpenedNorWritten) {
    const std::string file = m_root + "/notes.txt";
    std::ofstream(file) << "my notes";
    StartBoard("COM203");
    std::filesystem::create_symlink(file, PortsFolder() + "/COM250");
    savedPortName = "COM250";
    MainFrameTestPeer& app = MakeFrame();
    EXPECT_EQ(Entries(app).Index("COM250"), wxNOT_FOUND);
    EXPECT_EQ(app.Port().Name(), "COM203");
    app.Tick(30);
    EXPECT_EQ(ReadFile(file), "my notes");
}

TEST_F(Connection, AFailedPickClosesThePreviousPortAndLeavesTheTimerStopped) {
    MainFrameTestPeer& app = StartWithTwoBoards("COM205");
    ASSERT_EQ(app.Port().Name(), "COM205");
    // Another program takes COM203 before the user picks it.
    SerialPort holder;
    ASSERT_TRUE(holder.Open("COM203"));
    app.Timer().Start(50);
    app.PickPort(Entries(app).Index("COM203"));
    EXPECT_TRUE(app.LogText().EndsWith("Failed to open COM203\n"));
    EXPECT_EQ(app.Panel().Notice(), "Failed to open COM203");
    EXPECT_FALSE(app.Port().IsOpen());
    EXPECT_FALSE(app.Timer().IsRunning());
    app.Tick();  // ticks do nothing without a port
    EXPECT_TRUE(app.Panel().Model().Samples(0).empty());

    // The banner stays until a connection succeeds.
    holder.Close();
    app.PickPort(Entries(app).Index("COM203"));
    app.Timer().Stop();
    EXPECT_EQ(app.Panel().Notice(), "");
}

TEST_F(Connection, PickingAnotherPortReconnectsAndInitialisesTheBoard) {
    MainFrameTestPeer& app = StartWithTwoBoards("COM205");
    app.PickPort(Entries(app).Index("COM203"));
    EXPECT_NE(app.LogText().Find("Opened COM203\nInitializing hardware...\n"), wxNOT_FOUND);
    EXPECT_EQ(app.Port().Name(), "COM203");
    EXPECT_TRUE(app.Timer().IsRunning());
    app.Timer().Stop();
    EXPECT_EQ(savedPortName, "COM203");
    ASSERT_TRUE(WaitForCommands(5));
    EXPECT_EQ(m_board->Received().back(), "%z\r");
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
}

TEST_F(Connection, RefreshKeepsTheConnectedPortListedAndSelected) {
    MainFrameTestPeer& app = StartWithTwoBoards("COM203");
    ASSERT_EQ(app.PortList()->GetStringSelection(), "COM203");
    app.Click(ID_Refresh);
    // Held exclusively, the connected port does not enumerate; it is put back.
    EXPECT_EQ(Entries(app).size(), 2u);
    EXPECT_EQ(Entries(app).Index("COM203"), 0);
    EXPECT_EQ(Entries(app).Index("COM205"), 1);
    EXPECT_EQ(app.PortList()->GetStringSelection(), "COM203");
    EXPECT_EQ(app.Port().Name(), "COM203");
    ASSERT_TRUE(app.TickUntilFrame());
}

TEST_F(Connection, RefreshRebuildsTheListWithoutDroppingTheConnection) {
    MainFrameTestPeer& app = StartWithTwoBoards("COM205");
    ASSERT_NE(Entries(app).Index("COM205"), wxNOT_FOUND);
    app.Click(ID_Refresh);
    EXPECT_EQ(app.PortList()->GetStringSelection(), "COM205");
    EXPECT_TRUE(app.Port().IsOpen());
    EXPECT_EQ(app.Port().Name(), "COM205");
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
}

// A pulled cable: the board's device goes away in the middle of a frame and a
// new one appears later under the same name. The window notices, waits, and
// picks the board up again by itself.
TEST_F(Connection, ALostDeviceIsLoggedAndReconnectedWhenItComesBack) {
    Sim::SimOptions options;
    options.faults = {Sim::Fault{Sim::Fault::Kind::Hangup, 0}};
    StartBoard("COM203", options);
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(5));
    const std::vector<std::string> startUp = m_board->Received();
    ASSERT_TRUE(app.TickUntil([&] { return m_board->HungUp(); }));
    ASSERT_TRUE(app.TickUntil([&] { return app.LogText().EndsWith("Lost COM203\n"); }));
    EXPECT_FALSE(app.Port().IsOpen());
    app.Tick(40);  // two attempts while the device is away: nothing changes
    EXPECT_TRUE(app.LogText().EndsWith("Lost COM203\n"));

    m_board->Stop();
    StartBoard("COM203");
    ASSERT_TRUE(app.TickUntil([&] { return app.Port().IsOpen(); }));
    EXPECT_TRUE(app.LogText().EndsWith(
        "Lost COM203\nReconnected to COM203\nInitializing hardware...\nHardware initialized\n"))
        << app.LogText();
    ASSERT_TRUE(WaitForCommands(5));
    EXPECT_EQ(m_board->Received(), startUp);
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_EQ(savedPortName, "COM203");
}

// With the only port listed already selected, a click on it raises no
// selection event; a double-click (or a click on it) reopens it.
TEST_F(Connection, ADoubleClickOnTheSelectedEntryReopensItWhenNotConnected) {
    StartBoard("COM203");
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_EQ(app.Port().Name(), "COM203");
    app.DoubleClickPort();  // connected: nothing happens
    EXPECT_EQ(app.LogText().Freq('\n'), 3);

    app.Port().Close();
    app.DoubleClickPort();
    EXPECT_TRUE(
        app.LogText().EndsWith("Opened COM203\nInitializing hardware...\nHardware initialized\n"));
    EXPECT_TRUE(app.Port().IsOpen());
    app.Timer().Stop();
}

TEST_F(Connection, NoPortsIsSaidInTheLogAndOnThePlot) {
    MainFrameTestPeer& app = MakeFrame();
    EXPECT_EQ(app.PortList()->GetCount(), 0u);
    EXPECT_FALSE(app.Port().IsOpen());
    EXPECT_EQ(app.LogText(), "No port found\n");
    EXPECT_EQ(app.Panel().Notice(), "No port found");
}

// The saved port opened although it was busy while the list was built: the
// list names it rather than offering another port that is not in use.
TEST_F(Connection, ASavedPortMissingFromTheListIsAddedAndSelected) {
    MainFrameTestPeer& app = StartWithTwoBoards("COM203");
    app.Port().Close();
    SerialPort holder;  // another program has COM203 while the list is built...
    ASSERT_TRUE(holder.Open("COM203"));
    app.RefreshPortList();
    EXPECT_EQ(Entries(app).Index("COM203"), wxNOT_FOUND);
    holder.Close();
    app.AutoConnect();  // ...and lets it go before the connection
    EXPECT_EQ(app.Port().Name(), "COM203");
    EXPECT_EQ(app.PortList()->GetStringSelection(), "COM203");
}

// A board reset or swapped while the cable was out: on reconnecting it gets
// the whole panel, and the generator the user had Set, so what the rows and
// labels say is what it does.
TEST_F(Connection, AReconnectSendsTheWholePanelAndSetsAgainEachGeneratorSet) {
    StartBoard("COM203");
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(5));
    app.Select(app.Sweep(), 2);
    app.Select(app.SigGenWave(0), 1);
    app.Type(app.SigGenFreq(0), "440");
    app.Click(ID_SigGen1Set);  // pauses a second
    app.Timer().Stop();
    ASSERT_TRUE(app.TickUntilFrame());

    m_board->InjectFault(Sim::Fault{Sim::Fault::Kind::Hangup, 0});
    ASSERT_TRUE(app.TickUntil([&] { return app.LogText().EndsWith("Lost COM203\n"); }));
    EXPECT_EQ(app.Panel().Notice(), "Lost COM203: waiting for it to come back");
    EXPECT_TRUE(app.Panel().FrameIsStale());
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());

    m_board->Stop();
    StartBoard("COM203");  // a fresh board in its power-up state
    ASSERT_TRUE(app.TickUntil([&] { return app.Port().IsOpen(); }));
    app.Timer().Stop();
    EXPECT_EQ(app.Panel().Notice(), "");
    ASSERT_TRUE(WaitForCommands(6));
    EXPECT_EQ(m_board->Received(),
              (std::vector<std::string>{"%X0\r", "%Y0\r", "%H2\r", "%S00   25   50\r", "%z\r",
                                        "%G01440.000, 0.500\r"}));
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_FALSE(app.Panel().FrameIsStale());
}

// A kit plugged in after the start, while the app holds a port that never
// answers (every PC's COM1): the new port is tried and kept once it answers;
// one that does not answer is left again for the port the app had.
TEST_F(Connection, AKitPluggedInLaterIsFoundOnItsNewPort) {
    using namespace std::chrono_literals;
    for (const bool kitAnswers : {true, false}) {
        SCOPED_TRACE(kitAnswers ? "the kit" : "another silent device");
        DestroyFrame();
        m_other.reset();
        m_board.reset();
        Sim::SimOptions silent;
        silent.faults = {{Sim::Fault::Kind::Silence, 1000000}};
        StartBoard("COM203", silent);
        MainFrameTestPeer& app = MakeFrame();
        ASSERT_TRUE(app.Port().IsOpen());
        ASSERT_EQ(app.Port().Name(), "COM203");
        app.UseFakeClock();
        app.PassTime(4s);
        EXPECT_EQ(app.Acquisition().FramesDecoded(), 0u);
        EXPECT_FALSE(app.LogText().Contains("Trying")) << "nothing new yet";

        if (kitAnswers) {
            m_other = ExtraBoard("COM205");
        } else {
            Sim::SimOptions quiet;
            quiet.faults = {{Sim::Fault::Kind::Silence, 1000000}};
            quiet.portName = "COM205";
            quiet.portsDir = PortsFolder();
            m_other = std::make_unique<Sim::BoardSim>(quiet);
            std::string error;
            ASSERT_TRUE(m_other->Open(error)) << error;
            m_other->Start();
        }
        app.PassTime(1s);
        EXPECT_EQ(Entries(app).Index("COM205"), 1);  // listed within a second
        EXPECT_TRUE(app.LogText().Contains("Trying COM205, which has just appeared\n"))
            << app.LogText();
        if (kitAnswers) {
            // The board answers on its own thread: real ticks until its frame is in.
            ASSERT_TRUE(app.TickUntil([&] {
                app.fakeNow += 2ms;
                return app.LogText().EndsWith("Found the kit on COM205\n");
            })) << app.LogText();
            EXPECT_EQ(app.Port().Name(), "COM205");
            EXPECT_EQ(app.PortList()->GetStringSelection(), "COM205");
            EXPECT_EQ(savedPortName, "COM205");
        } else {
            app.PassTime(4s);
            EXPECT_TRUE(
                app.LogText().Contains("COM205 gave no answer like the kit's: back to COM203\n"))
                << app.LogText();
            EXPECT_EQ(app.Port().Name(), "COM203");
            EXPECT_EQ(app.PortList()->GetStringSelection(), "COM203");
        }
    }
}

// The user's pick is never left, however silent: the new port is only listed.
TEST_F(Connection, APortPickedByHandIsNeverLeftForANewOne) {
    using namespace std::chrono_literals;
    Sim::SimOptions silent;
    silent.faults = {{Sim::Fault::Kind::Silence, 1000000}};
    StartBoard("COM203", silent);
    MainFrameTestPeer& app = MakeFrame();
    app.UseFakeClock();
    app.PickPort(0);
    app.Timer().Stop();
    ASSERT_TRUE(app.LogText().Contains("Opened COM203\n")) << app.LogText();
    app.PassTime(4s);
    m_other = ExtraBoard("COM205");
    app.PassTime(8s);
    EXPECT_EQ(app.Port().Name(), "COM203");
    EXPECT_FALSE(app.LogText().Contains("Trying")) << app.LogText();
    EXPECT_EQ(Entries(app).size(), 2u);
}

}  // namespace
}  // namespace Varnel
