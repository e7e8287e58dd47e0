/*
 * Checks that the remote-control settings survive being written as text and read back, and that a
 * --remote option is taken out of the program's arguments. Each test is a table of inputs run
 * through one loop. Settings text that can't be used falls back to off and port 5025, setting by
 * setting.
 */
#include "remote/RemoteOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnel {
namespace {

TEST(RemoteOptions, ReadsWhatItWritesAndSkipsTheRest) {
    const RemoteOptions on{true, 6000};
    EXPECT_EQ(WriteRemoteOptions(on), "Enabled 1\nPort 6000\n");
    EXPECT_EQ(ReadRemoteOptions(WriteRemoteOptions(on)), on);
    struct Case {
        const char* text;
        RemoteOptions expected;
    };
    // A bad line costs only its own setting: 65536 is out of range, so the port becomes 5025, yet
    // the Enabled 1 after it still counts, even without a closing newline.
    const Case cases[] = {
        {"", {false, 5025}},
        {"Enabled 1\r\nPort 5026\r\n", {true, 5026}},
        {"Enabled yes\nPort 0\n", {false, 5025}},
        {"Port 65536\nEnabled 1", {true, 5025}},
        {"Port -1\nFuture 3\n", {false, 5025}},
        {"Port 80x\n", {false, 5025}},
        {"\xff\xfe garbage", {false, 5025}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadRemoteOptions(c.text), c.expected) << c.text;
}

TEST(RemoteOptions, TakesTheOptionOffTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> port;
        std::vector<std::string> left;
        bool error = false;
    };
    // When the option is given twice the last one wins, so =1 then =2 gives 2. A bad port sets the
    // error and leaves the argument in place.
    const Case cases[] = {
        {{"varnel"}, std::nullopt, {"varnel"}},
        {{"varnel", "--remote"}, 5025, {"varnel"}},
        {{"varnel", "--verbose", "--remote=6001", "x"}, 6001, {"varnel", "--verbose", "x"}},
        {{"varnel", "--remote=1", "--remote=2"}, 2, {"varnel"}},
        {{"varnel", "--remote=0"}, std::nullopt, {"varnel", "--remote=0"}, true},
        {{"varnel", "--remote=abc"}, std::nullopt, {"varnel", "--remote=abc"}, true},
        {{"varnel", "--remote="}, std::nullopt, {"varnel", "--remote="}, true},
        {{"varnel", "--remotely"}, std::nullopt, {"varnel", "--remotely"}},
        {{"varnel", "--", "--remote"}, std::nullopt, {"varnel", "--", "--remote"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage = c.args;
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        // As in main's own argv, a null pointer ends the array, and it has to move up with argc
        // when an argument is taken out.
        argv.push_back(nullptr);
        int argc = static_cast<int>(c.args.size());
        std::string error;
        EXPECT_EQ(TakeRemoteOption(argc, argv.data(), error), c.port) << c.args.back();
        EXPECT_EQ(!error.empty(), c.error) << c.args.back();
        std::vector<std::string> left(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(left, c.left) << c.args.back();
        EXPECT_EQ(argv[argc], nullptr);
    }
}

}  // namespace
}  // namespace Varnel
