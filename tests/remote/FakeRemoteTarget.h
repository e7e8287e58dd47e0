/*
 * Stands in for a RemoteTarget in tests, with its whole state in public fields. A test sets those
 * fields, lets the code under test call the interface, then compares calls and panel. Setters log
 * first and then store the value in panel, so Panel() reflects it at once. Values are taken as
 * given, with no range check here.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remote/RemoteTarget.h"

namespace Varnel::Testing {

// A window without a window: keeps a panel, says what each call did in
// `calls` ("scale 0 6"), and shows the frame the test gives it.
class FakeRemoteTarget : public RemoteTarget {
public:
    PanelState panel = PanelState::StartUp();
    bool portOpen = true;
    bool hold = false;
    bool settling = false;
    std::optional<DecodedFrame> frame;
    // Goes up only through ShowFrame; assigning frame directly leaves it as it was.
    std::uint64_t framesShown = 0;
    std::string applyRefusal;  // what ApplyGenerator answers
    std::vector<std::string> calls;

    void ShowFrame(const DecodedFrame& f) {
        frame = f;
        ++framesShown;
    }

    PanelState Panel() const override { return panel; }
    bool PortOpen() const override { return portOpen; }
    bool Acquiring() const override { return portOpen && !hold; }
    bool Settling() const override { return settling; }
    // Points into frame itself: null while that is empty, and the next ShowFrame overwrites what
    // an earlier pointer shows.
    const DecodedFrame* FrameOnScreen() const override { return frame ? &*frame : nullptr; }
    std::uint64_t FramesShown() const override { return framesShown; }

    void SetScale(int c, int i) override { Note("scale", c, i), panel.scale[c] = i; }
    void SetProbe(int c, int i) override { Note("probe", c, i), panel.probe[c] = i; }
    // The bool is logged as a number, so switching channel 1 on gives "display 1 1".
    void SetDisplay(int c, bool on) override { Note("display", c, on), panel.scope[c] = on; }
    void SetSweep(int i) override { Note("sweep", i), panel.sweep = i; }
    void SetSyncSource(int i) override { Note("source", i), panel.syncSource = i; }
    void SetSyncPolarity(int i) override { Note("slope", i), panel.syncPolarity = i; }
    void SetSyncLevel(int v) override { Note("level", v), panel.syncLevel = v; }
    void SetSyncPosition(int v) override { Note("position", v), panel.syncPosition = v; }
    void SetGeneratorWave(int g, int i) override { Note("wave", g, i), panel.genWave[g] = i; }
    void SetGeneratorFrequency(int g, const std::string& text) override {
        calls.push_back("freq " + std::to_string(g) + " " + text);
        panel.genFreq[g] = text;
    }
    void SetGeneratorAmplitude(int g, int v) override { Note("ampl", g, v), panel.genAmpl[g] = v; }
    // Logged whatever applyRefusal holds, so a test sees the attempt as well as the answer.
    std::string ApplyGenerator(int g) override {
        Note("apply", g);
        return applyRefusal;
    }
    void Defaults() override {
        calls.push_back("defaults");
        // Replaces the whole panel; portOpen, hold and frame stay as they were.
        panel = PanelState::Defaults();
    }
    // False: a window without Run/Stop, Single and Autoset.
    bool runControl = true;
    std::optional<std::string> triggerStatus = "TD";
    bool Run() override { return RunControlCall("run"); }
    bool Stop() override { return RunControlCall("stop"); }
    bool Single() override { return RunControlCall("single"); }
    bool Autoscale() override { return RunControlCall("autoscale"); }
    std::optional<std::string> TriggerStatus() const override { return triggerStatus; }

private:
    // With runControl false the call returns false and leaves no entry in calls. Neither outcome
    // touches hold, so Acquiring() answers the same after Stop() as before it.
    bool RunControlCall(const char* what) {
        if (runControl) calls.push_back(what);
        return runControl;
    }
    void Note(const char* what, int a) {
        calls.push_back(std::string(what) + " " + std::to_string(a));
    }
    void Note(const char* what, int a, int b) {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

}  // namespace Varnel::Testing
