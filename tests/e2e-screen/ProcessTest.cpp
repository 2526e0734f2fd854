// TervelDryer as its own process, as the README runs it.
#include "E2eSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// Gives an empty string if the file cannot be opened, so a failure message built from it is merely
// blank.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own directory for the volume root and for the output files, which are named
// after the start: "first" writes first.out and first.err.
class TerminalProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = simtest::makeTempDir("e2e-terminal");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override
    {
        // The process is stopped before its directory is removed, as it may still be writing
        // there.
        terminal_.stop();
        if (qEnvironmentVariableIsEmpty("DRYER_SIM_KEEP"))
            QDir(QString::fromStdString(dir_)).removeRecursively();
    }
    bool startTerminal(simtest::ChildProcess& p, const std::vector<std::string>& args, const std::string& name,
                       const std::vector<std::string>& env = {"QT_QPA_PLATFORM=offscreen"})
    {
        return p.start(TERVEL_DRYER_BINARY, args, dir_ + "/" + name + ".out", dir_ + "/" + name + ".err", env);
    }
    std::string dir_;
    simtest::ChildProcess terminal_;
};

TEST_F(TerminalProcess, RunsAgainstTheSimulatorAndStaysSingle)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    const std::string root = dir_ + "/root";
    ASSERT_TRUE(startTerminal(terminal_, {"--port", sim.linkPath(), "--root", root}, "first"));
    // The terminal's 1 s tick sends the clock; the dryer logs it.
    auto clock = sim.waitForFrame(simtest::isCommandWith(0x035), 5s);
    ASSERT_TRUE(clock) << readFile(dir_ + "/first.err");
    EXPECT_TRUE(terminal_.running());

    simtest::ChildProcess second;
    // Same port and same root as the first start. The second one must end by itself with status 0
    // and leave the first running.
    ASSERT_TRUE(startTerminal(second, {"--port", sim.linkPath(), "--root", root}, "second"));
    const int status = second.wait(5000ms);
    // wait gives -1 when the process has not ended in time; the status macros below make sense
    // only for a real status.
    ASSERT_NE(status, -1) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(terminal_.running());
}

TEST_F(TerminalProcess, WithoutADisplayItSaysHowToRunHeadless)
{
    simtest::ChildProcess p;
    // Replaces the default environment, which would select the offscreen platform, with empty
    // display settings.
    ASSERT_TRUE(startTerminal(p, {"--root", dir_ + "/root"}, "nodisplay",
                              {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="}));
    const int status = p.wait(5000ms);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = readFile(dir_ + "/nodisplay.err");
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_NE(err.find("-platform offscreen"), std::string::npos) << err;
    // This is Qt's own message; its absence shows that the program reported the problem before Qt
    // tried to connect.
    EXPECT_EQ(err.find("could not connect to display"), std::string::npos) << err;
}

} // namespace
