/*
 * Checks two startup messages about the Qt platform: the advice given when the chosen platform has
 * no display to reach, and the warning for a platform that serves the screen over the network. The
 * advice is tested from a table, where each case supplies the arguments and an environment lookup
 * of its own, so the result does not hang on the display of the machine running the test.
 */
#include "shell/DisplayCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct DisplayCase {
    const char* what;
    std::vector<const char*> args;
    std::map<std::string, QString> env;
    bool advice;
};

TEST(DisplayCheck, AdviceOnlyWhenTheChosenPlatformHasNoDisplay)
{
    const DisplayCase cases[] = {
        {"desktop default, no display", {}, {}, true},
        {"desktop default, X display", {}, {{"DISPLAY", ":0"}}, false},
        {"desktop default, Wayland", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {"offscreen argument", {"-platform", "offscreen"}, {}, false},
        {"offscreen, long form", {"--platform", "offscreen"}, {}, false},
        {"offscreen with options", {"-platform", "offscreen:size=640x480"}, {}, false},
        {"offscreen by environment", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {"framebuffer", {"-platform", "linuxfb"}, {}, false},
        {"xcb asked, no display", {"-platform", "xcb"}, {{"WAYLAND_DISPLAY", "w"}}, true},
        {"xcb by environment, no display", {}, {{"QT_QPA_PLATFORM", "xcb"}}, true},
        {"argument wins over environment", {"-platform", "offscreen"}, {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {"empty environment value", {}, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}}, true},
        {"our own options only", {"--simulate", "--root", "/tmp/x"}, {}, true},
    };
    for (const DisplayCase& c : cases) {
        // Entry 0 is the program name, as in main. No null pointer ends the array, so the count
        // passed along is the only bound.
        std::vector<char*> argv{const_cast<char*>("TervelDryer")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        // An unset name gives a null string and a variable set to nothing an empty one; isEmpty()
        // is true for both.
        const auto env = [&](const char* name) {
            auto it = c.env.find(name);
            return it == c.env.end() ? QString() : it->second;
        };
        const QString advice = shell::missingDisplayAdvice(static_cast<int>(argv.size()), argv.data(), env);
        EXPECT_EQ(!advice.isEmpty(), c.advice) << c.what;
        if (c.advice)
            EXPECT_TRUE(advice.contains("-platform offscreen")) << c.what;
    }
}

TEST(DisplayCheck, VncIsFlaggedAsServingTheNetwork)
{
    // The name must be recognised with options behind the colon and in capitals.
    EXPECT_FALSE(shell::networkPlatformWarning("vnc:size=640x480").isEmpty());
    EXPECT_FALSE(shell::networkPlatformWarning("VNC").isEmpty());
    EXPECT_TRUE(shell::networkPlatformWarning("offscreen").isEmpty());
    EXPECT_TRUE(shell::networkPlatformWarning("").isEmpty());
}

} // namespace
