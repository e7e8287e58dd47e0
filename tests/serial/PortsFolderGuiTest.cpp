// varnel-cli and varnel-sim find the app's ports folder without the toolkit;
// the app takes it from the toolkit's standard paths. Both must agree.
#include <cstdlib>

#include "serial/PortNames.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

class PortsFolderLookup : public AppFixture {};

TEST_F(PortsFolderLookup, TheAppUsesTheFolderOtherProgramsComputeWithoutTheToolkit) {
    MakeFrame();
    EXPECT_EQ(SerialPort::PortsDirectory(),
              PosixDefaultPortsDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
    EXPECT_EQ(SerialPort::PortsDirectory(), PortsFolder());
}

}  // namespace
}  // namespace Varnel
