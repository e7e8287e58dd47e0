// The toolkit starts without OpenGL: the window draws nothing with it, and
// GTK's probe of it would map Mesa and its shader compiler into the process.
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "app/NativeLook.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

// The libraries of any OpenGL stack: the dispatch libraries, a DRI or
// Gallium driver, the compiler Mesa's software drivers bring.
std::set<std::string> OpenGlMappings() {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path == std::string::npos) continue;
        for (const char* part : {"/libGL.so", "/libGLX", "/libEGL", "/libGLESv", "/libglapi",
                                 "_dri.so", "libgallium", "/libLLVM"}) {
            if (line.find(part, path) != std::string::npos) {
                found.insert(line.substr(path));
                break;
            }
        }
    }
    return found;
}

TEST(ToolkitStart, AsksGdkForNoOpenGlWhileStartingAndLeavesTheEnvironmentAsItWas) {
    struct Case {
        std::optional<std::string> before;  // GDK_GL as the user gave it
        bool startResult;
        std::string duringStart;
    };
    const Case cases[] = {
        {std::nullopt, true, "disable"},
        {std::nullopt, false, "disable"},
        {std::string("always"), true, "always"},  // the user's own choice stands
        {std::string(""), true, ""},
    };
    const std::optional<std::string> saved = Env("GDK_GL");
    for (const Case& c : cases) {
        SetEnv("GDK_GL", c.before);
        std::optional<std::string> during;
        const bool result = StartToolkitWithoutOpenGL([&] {
            during = Env("GDK_GL");
            return c.startResult;
        });
        EXPECT_EQ(result, c.startResult);
        EXPECT_EQ(during, std::optional<std::string>(c.duringStart));
        EXPECT_EQ(Env("GDK_GL"), c.before);
    }
    SetEnv("GDK_GL", saved);
}

class ToolkitStartWindow : public AppFixture {};

TEST_F(ToolkitStartWindow, NoOpenGlLibraryIsMappedOnceTheWindowHasDrawnAFrame) {
    WriteSettingsFile("FFT1 1\nFFT2 1\nScope1 1\nScope2 1\n");
    {
        std::ofstream view(SettingsFolder() + "/view.cfg");
        view << "Measurements 1\nCursors 1\n";
    }
    Sim::SimOptions options;
    options.generators = {Sim::GeneratorSetting{Sim::Waveform::Sine, 1000.0, 1.0},
                          Sim::GeneratorSetting{Sim::Waveform::Square, 250.0, 0.5}};
    StartBoard("COM200", options);
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(app.TickUntilFrame());
    ASSERT_TRUE(app.Panel().View().options.measurements);
    ASSERT_FALSE(app.Panel().Model().Spectrum(0).empty());
    // The frame, its spectra and readouts reach the screen.
    app.Panel().Refresh();
    app.Panel().Update();
    wxYield();

    EXPECT_EQ(OpenGlMappings(), std::set<std::string>());
}

}  // namespace
}  // namespace Varnel
