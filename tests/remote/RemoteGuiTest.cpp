// A script connected to the running window: its commands move the controls
// and reach the board as the controls' own would, and the window shows that a
// script is connected. The client is a plain socket on the loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "Version.h"
#include "remote/RemoteOptions.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class RemoteGuiTest : public AppFixture {
protected:
    // Lets the window run (its events and ticks) until `lines` answer lines
    // have come back on `fd`; what came, or less when the window never sent it.
    std::string AnswerLines(int fd, int lines) {
        std::string got;
        m_peer->TickUntil(
            [&] {
                m_peer->ProcessEvents();
                pollfd p{fd, POLLIN, 0};
                char buffer[4096];
                while (poll(&p, 1, 0) > 0) {
                    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    got.append(buffer, static_cast<std::size_t>(n));
                }
                return std::count(got.begin(), got.end(), '\n') >= lines;
            },
            10000);
        return got;
    }
};

TEST_F(RemoteGuiTest, AScriptMovesTheControlsAndTheBoardHearsThem) {
    StartBoard();
    MainFrameTestPeer& peer = MakeFrame();
    ASSERT_TRUE(peer.TickUntilFrame());
    const int port = FreePort();
    peer.ApplyRemoteOptions({true, port});
    EXPECT_EQ(peer.RemoteStatus(), "Listening on 127.0.0.1:" + std::to_string(port));
    const int client = Connect(port);
    ASSERT_GE(client, 0);
    const std::string script =
        "CHAN1:SCAL 0.4;:TRIG:SLOP NEG;:SOUR1:FUNC SQU;FREQ 250;VOLT 1.2\n"
        "*IDN?;:CHAN1:SCAL?;:SOUR1:VOLT?\n";
    ASSERT_EQ(send(client, script.data(), script.size(), 0), ssize_t(script.size()));
    EXPECT_EQ(AnswerLines(client, 1),
              std::string("Dellmark,Varnel,0,") + VARNEL_VERSION + ";0.4;1.2\n");

    EXPECT_EQ(peer.RemoteStatus(), "1 client");
    EXPECT_TRUE(peer.Panel().RemoteConnected());
    EXPECT_NE(peer.LogText().Find("Remote client connected from 127.0.0.1"), wxNOT_FOUND);
    EXPECT_EQ(peer.Scale1()->GetSelection(), 6);
    EXPECT_EQ(peer.SyncPolarityCombo()->GetSelection(), 1);
    EXPECT_EQ(peer.SigGenWave(0)->GetSelection(), 6);
    EXPECT_EQ(peer.SigGenFreq(0)->GetValue(), "250");
    EXPECT_EQ(peer.SigGenAmpl(0)->GetValue(), 120);
    EXPECT_EQ(peer.SigGenAmplText(0)->GetValue(), "1.20");
    // The board got the scale and the sync command the controls send.
    const auto heard = [&](const std::string& command) {
        return peer.TickUntil([&] {
            const std::vector<std::string> got = m_board->Received();
            return std::find(got.begin(), got.end(), command) != got.end();
        });
    };
    EXPECT_TRUE(heard("%X6\r"));
    EXPECT_TRUE(heard("%S01   25   50\r"));

    close(client);
    EXPECT_TRUE(peer.TickUntil(
        [&] {
            peer.ProcessEvents();
            return !peer.Panel().RemoteConnected();
        },
        10000));
    EXPECT_EQ(peer.RemoteStatus(), "Listening on 127.0.0.1:" + std::to_string(port));
}

// STOP and RUN are the Hold box as a click sets it, and the trigger's state
// follows; the board keeps being asked for frames only while running.
TEST_F(RemoteGuiTest, StopAndRunAreTheHoldBox) {
    StartBoard();
    MainFrameTestPeer& peer = MakeFrame();
    ASSERT_TRUE(peer.TickUntilFrame());
    const int port = FreePort();
    peer.ApplyRemoteOptions({true, port});
    const int client = Connect(port);
    ASSERT_GE(client, 0);
    const std::string stop = "STOP;:TRIG:STAT?\n";
    ASSERT_EQ(send(client, stop.data(), stop.size(), 0), ssize_t(stop.size()));
    EXPECT_EQ(AnswerLines(client, 1), "STOP\n");
    EXPECT_TRUE(peer.Hold());
    EXPECT_TRUE(peer.HoldCheck()->GetValue());

    const std::string run = "RUN;:SYST:ERR?\n";
    ASSERT_EQ(send(client, run.data(), run.size(), 0), ssize_t(run.size()));
    EXPECT_EQ(AnswerLines(client, 1), "0,\"No error\"\n");
    EXPECT_FALSE(peer.Hold());
    EXPECT_FALSE(peer.HoldCheck()->GetValue());
    ASSERT_TRUE(peer.TickUntilFrame());
    const std::string status = "TRIG:STAT?\n";
    ASSERT_EQ(send(client, status.data(), status.size(), 0), ssize_t(status.size()));
    const std::string word = AnswerLines(client, 1);
    EXPECT_TRUE(word == "TD\n" || word == "AUTO\n") << word;
    close(client);
}

// Without a board the controls still move, as they do by hand, and the script
// learns why nothing reached the board; a data query answers at once.
TEST_F(RemoteGuiTest, WithoutABoardTheScriptIsToldWhy) {
    MainFrameTestPeer& peer = MakeFrame();
    const int port = FreePort();
    peer.ApplyRemoteOptions({true, port});
    const int client = Connect(port);
    ASSERT_GE(client, 0);
    const std::string script =
        "SOUR1:FUNC SIN;APPL;:SYST:ERR?\n"
        "CHAN2:SCAL 0.2;:SYST:ERR?\n"
        "MEAS:VPP? CHAN1;:SYST:ERR?\n";
    ASSERT_EQ(send(client, script.data(), script.size(), 0), ssize_t(script.size()));
    EXPECT_EQ(AnswerLines(client, 3),
              "-221,\"Settings conflict;serial port not open\"\n"
              "-221,\"Settings conflict;no board connected, only the panel changed\"\n"
              "9.91E+37;-230,\"Data corrupt or stale;MEAS:VPP? CHAN1: no board connected\"\n");
    EXPECT_EQ(peer.SigGenWave(0)->GetSelection(), 1);
    EXPECT_EQ(peer.Scale2()->GetSelection(), 7);
    EXPECT_NE(peer.LogText().Find("Error: Serial port not open"), wxNOT_FOUND);
    close(client);
}

// The dialog's choice is kept in remote.cfg, never in config.cfg.
TEST_F(RemoteGuiTest, TheChoiceIsKeptInAFileOfItsOwn) {
    MainFrameTestPeer& peer = MakeFrame();
    EXPECT_EQ(peer.RemoteStatus(), "Off");
    const int port = FreePort();
    peer.ApplyRemoteOptions({true, port});
    EXPECT_EQ(ReadFile(SettingsFolder() + "/remote.cfg"),
              "Enabled 1\nPort " + std::to_string(port) + "\n");
    EXPECT_EQ(peer.RemoteStatus(), "Listening on 127.0.0.1:" + std::to_string(port));
    peer.ApplyRemoteOptions({false, port});
    EXPECT_EQ(peer.RemoteStatus(), "Off");
    EXPECT_EQ(Connect(port), -1);
    EXPECT_EQ(ReadFile(SettingsFolder() + "/remote.cfg"),
              "Enabled 0\nPort " + std::to_string(port) + "\n");

    // A window that opens with the file saying on listens at once.
    peer.ApplyRemoteOptions({true, port});
    peer.frame->Close(true);
    DestroyFrame();
    const std::string config = ReadFile(SettingsFolder() + "/config.cfg");
    EXPECT_EQ(std::count(config.begin(), config.end(), '\n'), 25);
    EXPECT_EQ(config.find("Remote"), std::string::npos);
    MainFrameTestPeer& again = MakeFrame();
    EXPECT_EQ(again.RemoteStatus(), "Listening on 127.0.0.1:" + std::to_string(port));
    const int client = Connect(port);
    EXPECT_GE(client, 0);
    if (client >= 0) close(client);
}

}  // namespace
}  // namespace Varnel
