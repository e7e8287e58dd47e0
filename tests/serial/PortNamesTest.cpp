/*
 * Checks, from tables of cases, how COM names turn into numbers and paths and how the list of
 * ports is put together. A name goes through ParseComPortNumber first, and only a number that
 * comes out is handed on to ComPortName and PosixFixedDevicePath. The XDG and home values are
 * passed in as arguments, so no test here has to change the process environment.
 */
#include "serial/PortNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Varnel {
namespace {

TEST(PortNamesTest, NamesNumbersAndDevicePaths) {
    struct Case {
        const char* name;
        std::optional<int> number;
        // Three blocks of 32 numbers each restart at device 0: 1 to 32 give ttyS, 33 to 64 ttyUSB,
        // 65 to 96 ttyACM. COM64 is thus 64 - 33 = ttyUSB31. Numbers from 97 to 256 are valid
        // names but have no fixed path.
        const char* fixedPath;  // for the parsed number
    };
    const Case cases[] = {
        {"COM1", 1, "/dev/ttyS0"},
        {"COM32", 32, "/dev/ttyS31"},
        {"COM33", 33, "/dev/ttyUSB0"},
        {"COM64", 64, "/dev/ttyUSB31"},
        {"COM65", 65, "/dev/ttyACM0"},
        {"COM96", 96, "/dev/ttyACM31"},
        {"COM97", 97, ""},
        {"COM256", 256, ""},
        {"COM0", std::nullopt, ""},
        {"COM257", std::nullopt, ""},
        {"COM1000", std::nullopt, ""},
        {"COM01", std::nullopt, ""},
        {"COM-1", std::nullopt, ""},
        {"COM+1", std::nullopt, ""},
        {"COM 1", std::nullopt, ""},
        {" COM1", std::nullopt, ""},
        {"COM1 ", std::nullopt, ""},
        {"COM1a", std::nullopt, ""},
        {"com3", std::nullopt, ""},
        {"COM", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"COM3/../x", std::nullopt, ""},
        {"../COM3", std::nullopt, ""},
        {"/dev/ttyS0", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\"");
        EXPECT_EQ(ParseComPortNumber(c.name), c.number);
        if (c.number) {
            // Going back from number to name must give the same text, so each number has one
            // accepted spelling; taking COM01 as 1 would break that.
            EXPECT_EQ(ComPortName(*c.number), c.name);
            EXPECT_EQ(PosixFixedDevicePath(*c.number), c.fixedPath);
        }
    }
    // Numbers below 1 give an empty path instead of a device with a negative index.
    EXPECT_EQ(PosixFixedDevicePath(0), "");
    EXPECT_EQ(PosixFixedDevicePath(-1), "");
    EXPECT_EQ(PosixPortsFolderPath("/tmp/ports", 7), "/tmp/ports/COM7");
    // A trailing slash on the folder is not doubled, and an empty folder gives an empty path, not
    // /COM7 at the root.
    EXPECT_EQ(PosixPortsFolderPath("/tmp/ports/", 7), "/tmp/ports/COM7");
    EXPECT_EQ(PosixPortsFolderPath("", 7), "");
}

// The app's settings folder comes from the toolkit's XDG layout; the command-line
// tool and the simulator must land on the same ports folder without it.
TEST(PortNames, DefaultPortsDirectoryFollowsXdg) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An empty XDG value counts as unset and falls back to .config under home; with neither value
    // there is no folder at all.
    const Case cases[] = {
        {"/x/cfg", "/home/u", "/x/cfg/Varnel/ports"},
        {"", "/home/u", "/home/u/.config/Varnel/ports"},
        {nullptr, "/home/u", "/home/u/.config/Varnel/ports"},
        {nullptr, nullptr, ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PosixDefaultPortsDirectory(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(PortNamesTest, PortListKeepsTheConnectedPortInItsPlaceAndSelected) {
    using Names = std::vector<std::string>;
    struct Case {
        Names found;
        std::string connected;
        Names names;
        // Index into names, or -1 when the list is empty.
        int selection;
    };
    const Case cases[] = {
        // Held by this program, so missing from the ports found: put back by number.
        {{"COM1", "COM5"}, "COM3", {"COM1", "COM3", "COM5"}, 1},
        {{"COM1", "COM5"}, "COM9", {"COM1", "COM5", "COM9"}, 2},
        {{"COM10"}, "COM9", {"COM9", "COM10"}, 0},
        {{}, "COM3", {"COM3"}, 0},
        // Listed already (the port lets a second open through): not doubled.
        {{"COM1", "COM3", "COM5"}, "COM3", {"COM1", "COM3", "COM5"}, 1},
        // Nothing connected: the highest-numbered port is offered.
        {{"COM1", "COM5"}, "", {"COM1", "COM5"}, 1},
        {{}, "", {}, -1},
    };
    for (const Case& c : cases) {
        // Order is by number, not by text: COM9 goes before COM10 and is selected at index 0,
        // where a text sort would put it last.
        const PortListView view = MakePortList(c.found, c.connected);
        EXPECT_EQ(view.names, c.names) << c.connected;
        EXPECT_EQ(view.selection, c.selection) << c.connected;
    }
}

}  // namespace
}  // namespace Varnel
