// TervelDryer as its own process, as the README runs it.
#include "tests/e2e-screen/E2eSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

class TerminalProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = simtest::makeTempDir("e2e-terminal");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override
    {
        terminal_.stop();
        if (input_ >= 0)
            ::close(input_);
        if (qEnvironmentVariableIsEmpty("DRYER_SIM_KEEP"))
            QDir(QString::fromStdString(dir_)).removeRecursively();
    }
    bool startTerminal(simtest::ChildProcess& p, const std::vector<std::string>& args, const std::string& name,
                       const std::vector<std::string>& env = {"QT_QPA_PLATFORM=offscreen"})
    {
        return p.start(TERVEL_DRYER_BINARY, args, dir_ + "/" + name + ".out", dir_ + "/" + name + ".err", env);
    }
    // The terminal played as an operator through its test input (a FIFO on its standard
    // input): "open ID", "press ID", each answered "ok" on standard output.
    bool startPlayed(simtest::ChildProcess& p, const std::vector<std::string>& args, const std::string& name)
    {
        const std::string fifo = dir_ + "/" + name + ".in";
        ::unlink(fifo.c_str());
        if (::mkfifo(fifo.c_str(), 0600) != 0)
            return false;
        // Read and write: opening never waits for the other end, and the terminal's
        // input stays open between commands.
        if (input_ >= 0)
            ::close(input_);
        input_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        answers_ = 0;
        played_ = dir_ + "/" + name + ".out";
        return input_ >= 0 && p.start(TERVEL_DRYER_BINARY, args, played_, dir_ + "/" + name + ".err",
                                      {"QT_QPA_PLATFORM=offscreen", "TERVEL_TEST_INPUT=1"}, fifo);
    }
    // Sends one command and waits for its answer; false when it was not "ok".
    bool play(const std::string& command)
    {
        const std::string line = command + "\n";
        if (::write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return false;
        ++answers_;
        std::vector<std::string> lines;
        const bool answered = e2e::waitUntil(
            [&] {
                std::istringstream out(readFile(played_));
                lines.clear();
                for (std::string l; std::getline(out, l);)
                    if (l == "ok" || l.rfind("error", 0) == 0)
                        lines.push_back(l);
                return static_cast<int>(lines.size()) >= answers_;
            },
            3000);
        // A press's command runs once the touch has been handled; let it.
        e2e::spin(150);
        return answered && lines[answers_ - 1] == "ok";
    }
    std::string dir_;
    simtest::ChildProcess terminal_;
    int input_ = -1;
    int answers_ = 0;
    std::string played_;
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

// SIGTERM while the meter rolls' output is being adjusted: the program's end leaves the
// dialog as CANCEL does, and the last frame tells the board the adjustment is over.
TEST_F(TerminalProcess, EndingWhileTheVoltageIsAdjustedEndsTheAdjustment)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    ASSERT_TRUE(startPlayed(terminal_, {"--port", sim.linkPath(), "--root", dir_ + "/root"}, "voltage"));
    ASSERT_TRUE(sim.waitForFrame(simtest::isCommandWith(0x035), 5s)) << readFile(dir_ + "/voltage.err");
    ASSERT_TRUE(play("open 168"));
    ASSERT_TRUE(play("press 1044")); // Setup Metering Rolls
    ASSERT_TRUE(play("press 1045")); // maximum UP
    ASSERT_TRUE(e2e::waitUntil([&] { return sim.command("voltages").find(" control=1 ") != std::string::npos; }, 3000))
        << sim.command("voltages");
    const int status = terminal_.stop();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(e2e::waitUntil([&] { return sim.command("voltages").find(" control=0 ") != std::string::npos; }, 2000))
        << sim.command("voltages");
}

// A date set on the panel without the right to set the machine's clock: after a
// restart the clock item still carries it.
TEST_F(TerminalProcess, TheDateSetOnThePanelOutlivesARestart)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    const std::vector<std::string> args = {"--port", sim.linkPath(), "--root", dir_ + "/root"};
    ASSERT_TRUE(startPlayed(terminal_, args, "first"));
    const auto before = sim.waitForFrame(simtest::isCommandWith(0x035), 5s);
    ASSERT_TRUE(before) << readFile(dir_ + "/first.err");
    const int year = before->item(0x035)->value[4];
    ASSERT_TRUE(play("open 199"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(play("press 1060")); // year UP
    ASSERT_TRUE(play("press 1008"));     // ACCEPT
    // Three steps of the dialog's year, which wraps from 2050 to 2000.
    int later = year;
    for (int i = 0; i < 3; ++i)
        later = later == 50 ? 0 : later + 1;
    const auto isLater = [later](const simtest::LoggedFrame& f) {
        const simtest::LoggedItem* clock = f.item(0x035);
        return clock && clock->value.size() == 5 && clock->value[4] == later;
    };
    ASSERT_TRUE(sim.waitForFrame(isLater, 3s)) << "the panel's new year goes to the dryer";
    ASSERT_TRUE(WIFEXITED(terminal_.stop()));

    size_t restartedAt = sim.frames().size();
    ASSERT_TRUE(startPlayed(terminal_, args, "second"));
    size_t index = 0;
    const auto after = sim.waitForFrame(simtest::isCommandWith(0x035), 5s, restartedAt, &index);
    ASSERT_TRUE(after) << readFile(dir_ + "/second.err");
    EXPECT_EQ(after->item(0x035)->value[4], later) << "the first clock item after the restart";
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
