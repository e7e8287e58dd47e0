#pragma once

// The main window with its own settings folder, closed the way the user
// closes it, and with every modal dialog scripted (an unscripted one fails
// the test instead of waiting for a click that never comes).
#include <string>

#include <wx/app.h>

#include "support/AppFixture.h"
#include "support/ModalExpect.h"

namespace Varnel {

class SettingsFixture : public AppFixture {
protected:
    // Closes the window through its close handler, as the close box does,
    // and lets the toolkit destroy it.
    void CloseFrame() {
        ASSERT_NE(m_frame, nullptr);
        m_frame->Close(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();  // runs the pending deletions
        m_frame = nullptr;
        m_peer.reset();
    }

    std::string ConfigFile() const { return SettingsFolder() + "/config.cfg"; }
    std::string PresetsDir() const { return SettingsFolder() + "/presets"; }

    Testing::NoUnexpectedDialogs m_noUnexpectedDialogs;
};

}  // namespace Varnel
