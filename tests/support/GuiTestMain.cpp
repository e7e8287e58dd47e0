// Test entry point for tests that need the toolkit. Listing tests must work
// without a display (CTest discovers them at build time), so wx starts only
// when tests actually run. A failed wx assertion or an error log would open a
// modal dialog that nobody can close under Xvfb: both go to stderr instead, and
// an assertion fails the running test.
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/App.h"
#include "app/NativeLook.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " in " << func.utf8_string() << " at "
                  << file.utf8_string() << ":" << line << ": " << msg.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
    // InitGoogleTest strips the flags it knows from argv, so look before it runs.
    bool listOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listOnly = true;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (listOnly) return RUN_ALL_TESTS();
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";

    wxApp::SetInstance(new TestApp);
    // The toolkit starts as in the app, so the tests draw on the visuals it draws on.
    if (!Varnel::StartToolkitWithoutOpenGL([&] { return wxEntryStart(argc, argv); })) return 2;
    wxTheApp->CallOnInit();
    Varnel::SendUiEventsOnlyWhereAsked();
    wxSetAssertHandler(FailOnAssert);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxImage::AddHandler(new wxPNGHandler);

    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
