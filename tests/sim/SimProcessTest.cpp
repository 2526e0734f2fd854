// dryer-sim as its own process on a real pseudo-terminal, driven through the harness.
#include "link/DryerState.h"
#include "platform/SerialPort.h"
#include "tests/support/SimHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace off = dryer::off;
using simtest::Bytes;

namespace {

// Returns where a symlink points, or an empty string if the path is missing or isn't a symlink.
// readlink() adds no terminating zero, so the string is built from the returned length; a target
// longer than 255 bytes would be cut.
std::string linkTarget(const std::string& path)
{
    char buffer[256];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// lstat() looks at the link itself, so a symlink whose target is gone still counts as existing.
// The checks that the simulator removed its link depend on this; stat() would report a dangling
// link as absent.
bool exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(SimProcess, RoundTripOnThePtyWithEchoAndLogLine)
{
    // The simulator is a separate process here, so the tests reach it only through the serial
    // link, its control commands and its log file.
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    EXPECT_EQ(linkTarget(sim.linkPath()).rfind("/dev/pts/", 0), 0u) << linkTarget(sim.linkPath());

    simtest::RawLink link;
    std::string error;
    ASSERT_TRUE(link.open(sim.linkPath(), &error)) << error;

    Bytes status;
    const int64_t before = simtest::steadyNowMs();
    ASSERT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));
    EXPECT_EQ(simtest::statusLe16(status, 0x045), 180);

    // Plenum #1 to 200 F and staged batch, in one frame as the terminal packs them.
    ASSERT_TRUE(link.exchange(simtest::commandFrame({{0x008, {0x01}}, {0x045, {0xC8, 0x00}}}), &status));
    EXPECT_EQ(status[off::dryingMode], 1);
    EXPECT_EQ(simtest::statusLe16(status, 0x045), 200);
    ASSERT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));
    EXPECT_EQ(simtest::statusLe16(status, 0x045), 200) << "echoed in the frames after it too";

    // The frame is looked up by its content, with up to 2 s for the other process to get it into
    // the log.
    const auto command = sim.waitForFrame(simtest::isCommandWith(0x045, {0xC8, 0x00}), 2s);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->item(0x008)->value, Bytes{0x01});
    EXPECT_EQ(command->bytes, simtest::commandFrame({{0x008, {0x01}}, {0x045, {0xC8, 0x00}}}));
    // The log's times come from another process but can be set against this one's steady clock, so
    // the frame must fall between the start of the test and now.
    EXPECT_GE(command->monoMs, before);
    EXPECT_LE(command->monoMs, simtest::steadyNowMs());
    const auto frames = sim.frames();
    // Three exchanges give three logged frames in order: keep-alive, command, keep-alive.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].kind, simtest::LoggedKind::keepAlive);
    EXPECT_EQ(frames[2].kind, simtest::LoggedKind::keepAlive);
}

TEST(SimProcess, RepliesWellWithinTheTerminalCycle)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    simtest::RawLink link;
    ASSERT_TRUE(link.open(sim.linkPath()));
    // As the terminal does: purge, write, and 350 ms later read exactly one frame.
    for (int cycle = 0; cycle < 5; ++cycle) {
        // Purging drops leftovers of the previous cycle, so a late reply can't be taken for this
        // cycle's.
        link.purge();
        ASSERT_TRUE(link.write(simtest::keepAliveFrame()));
        std::this_thread::sleep_for(350ms);
        // With a timeout of zero, the whole frame must have arrived during the 350 ms sleep.
        const Bytes got = link.readCount(331, 0ms);
        EXPECT_TRUE(simtest::statusCrcGood(got)) << "cycle " << cycle << ": " << got.size() << " bytes";
    }
}

TEST(SimProcess, ControlCommandsReachTheStatusFrame)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--dryer", "tower2", "--fan-heaters", "4"})) << sim.stderrText();
    simtest::RawLink link;
    ASSERT_TRUE(link.open(sim.linkPath()));
    Bytes status;
    ASSERT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));
    // Both bytes hold one less than the number: tower2 gives 1 and four fan-heaters give 3.
    EXPECT_EQ(status[off::setupByte4], 1);
    EXPECT_EQ(status[off::fanHeaterCount], 3);

    EXPECT_EQ(sim.command("warn 14 5"), "ok");
    ASSERT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));
    EXPECT_EQ(status[off::warningNode], 14);
    EXPECT_EQ(status[off::warningCode], 5);
    // The two bytes come back in hex with the code first: 05 is code 5 and 0E is node 14.
    EXPECT_EQ(sim.command("get 185 2"), "ok 05 0E");
    EXPECT_EQ(sim.command("dryer roundbin"), "ok");
    ASSERT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));
    EXPECT_EQ(status[off::dryerType225] & 0x20, 0x20);
    EXPECT_EQ(sim.command("nonsense").rfind("error", 0), 0u);
    // Only the three keep-alives count as received; the control commands travel apart from the
    // serial line and leave these counters alone.
    EXPECT_EQ(sim.command("stats"), "ok received=3 command=0 keepalive=3 resync=0 malformed=0 sent=3");
}

TEST(SimProcess, LineFaultsAsTheTerminalSeesThem)
{
    simtest::SimProcess sim;
    // The fault is given at start, so it is in force for the very first reply, and its count of 1
    // leaves the second reply good.
    ASSERT_TRUE(sim.start({"--exec", "bad-crc 1"})) << sim.stderrText();
    simtest::RawLink link;
    ASSERT_TRUE(link.open(sim.linkPath()));
    Bytes status;
    EXPECT_FALSE(link.exchange(simtest::keepAliveFrame(), &status)) << "bad CRC from the command line";
    // exchange() fails on the CRC but still hands over the bytes, which shows that the frame was
    // complete and not cut short.
    EXPECT_EQ(status.size(), 331u);
    EXPECT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));

    ASSERT_EQ(sim.command("fragment 1"), "ok");
    link.purge();
    ASSERT_TRUE(link.write(simtest::keepAliveFrame()));
    // Reading for a fixed time, not up to a byte count, shows that the reply stops one byte short
    // of 331.
    EXPECT_EQ(link.readFor(300ms).size(), 330u);

    ASSERT_EQ(sim.command("silence 1"), "ok");
    link.purge();
    ASSERT_TRUE(link.write(simtest::resyncFrame()));
    EXPECT_TRUE(link.readFor(400ms).empty());
    // The silence lasts 1 s. The 400 ms read and this 700 ms sleep add up to 1.1 s, so the next
    // exchange falls after it.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));
    EXPECT_TRUE(sim.waitForFrame(simtest::isKind(simtest::LoggedKind::resync), 1s)) << "logged while silent";

    // Garbage from the terminal side is logged as malformed once the line is quiet.
    ASSERT_TRUE(link.write({0x07, 0x00, 0x13}));
    const auto bad = sim.waitForFrame(simtest::isKind(simtest::LoggedKind::malformed), 2s);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->bytes, (Bytes{0x07, 0x00, 0x13}));
    EXPECT_EQ(bad->reason, "short");
}

TEST(SimProcess, BurstBuriesTheFrameInJunk)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    simtest::RawLink link;
    ASSERT_TRUE(link.open(sim.linkPath()));
    ASSERT_EQ(sim.command("burst 1 100"), "ok");
    ASSERT_TRUE(link.write(simtest::keepAliveFrame()));
    const Bytes line = link.readFor(300ms);
    // 100 junk bytes around a 331-byte frame make 431. Half of them come first, so the frame
    // occupies bytes 50 to 380.
    ASSERT_EQ(line.size(), 431u);
    EXPECT_TRUE(simtest::statusCrcGood(Bytes(line.begin() + 50, line.begin() + 381))) << "50 bytes each side";
    Bytes status;
    EXPECT_TRUE(link.exchange(simtest::keepAliveFrame(), &status)) << "one frame only";
    EXPECT_EQ(sim.command("burst 0 5000").rfind("error", 0), 0u);
}

namespace {

// Writes a frame through the platform port and collects the answer.
Bytes exchangeOn(platform::SerialPort& port, const Bytes& frame, std::chrono::milliseconds timeout)
{
    // Old input is dropped first, so what is collected below answers this frame. The caller gets
    // whatever came before the timeout, and an empty result means no answer at all.
    port.purge();
    port.write(frame.data(), frame.size());
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (got.size() < 331 && std::chrono::steady_clock::now() < end) {
        uint8_t buffer[331];
        // The read limit shrinks by what is already held, so the total never passes 331. The loop
        // condition keeps it above zero.
        const long n = port.read(buffer, sizeof buffer - got.size());
        // A negative result from read() is treated as no bytes, which lets the loop go on polling
        // while the device is missing.
        got.insert(got.end(), buffer, buffer + std::max(0L, n));
        std::this_thread::sleep_for(10ms);
    }
    return got;
}

} // namespace

// A USB serial adapter pulled and plugged in again: the path vanishes, a new device
// appears there, and the terminal's port finds it by itself.
TEST(SimProcess, UnplugRemovesThePortAndAReopeningPortFindsTheNewOne)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    std::string error;
    auto port = platform::openReopeningSerialPort(sim.linkPath(), &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_TRUE(simtest::statusCrcGood(exchangeOn(*port, simtest::keepAliveFrame(), 1s)));

    const std::string before = linkTarget(sim.linkPath());
    ASSERT_EQ(sim.command("unplug 1.5"), "ok");
    // The checks that follow must run inside the 1.5 s outage: this wait and the 300 ms exchange
    // use about 0.5 s of it, and the later 1.5 s sleep carries the test past its end.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(exists(sim.linkPath())) << "the device is gone while unplugged";
    EXPECT_TRUE(exchangeOn(*port, simtest::keepAliveFrame(), 300ms).empty());
    EXPECT_EQ(port->write(simtest::keepAliveFrame().data(), 7), -1) << "nothing to write to";

    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(exists(sim.linkPath())) << "plugged in again at the same path";
    EXPECT_FALSE(linkTarget(sim.linkPath()).empty());
    // The first read after the return opens the new device.
    Bytes status = exchangeOn(*port, simtest::keepAliveFrame(), 1s);
    // exchangeOn() writes before it reads. If the port is still closed, that write is lost and
    // only the following read opens the new device, so one empty answer is allowed and the frame
    // is sent again.
    if (status.empty())
        status = exchangeOn(*port, simtest::keepAliveFrame(), 1s);
    EXPECT_TRUE(simtest::statusCrcGood(status)) << "was " << before << ", now " << linkTarget(sim.linkPath());
    // One reply before the unplugging and one after make two. The frame written during the outage
    // got none, and a lost first try after it adds nothing.
    EXPECT_NE(sim.command("stats").find("sent=2"), std::string::npos) << sim.command("stats");
}

// An adapter absent at start is taken as soon as it is plugged in.
TEST(SimProcess, AReopeningPortWaitsForADeviceAbsentAtStart)
{
    const std::string dir = simtest::makeTempDir("reopen");
    std::string error;
    // An absent device still yields a usable port object; error only tells that it isn't open yet.
    auto port = platform::openReopeningSerialPort(dir + "/tty", &error);
    ASSERT_TRUE(port);
    EXPECT_FALSE(error.empty());
    uint8_t buffer[8];
    // Without a device, read() returns 0 as on a quiet line, while write() reports -1.
    EXPECT_EQ(port->read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port->write(buffer, 7), -1);

    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    // The port's path now leads through two symlinks, this one and the simulator's own, to the
    // pseudo-terminal.
    ASSERT_EQ(::symlink(sim.linkPath().c_str(), (dir + "/tty").c_str()), 0);
    // This read must come before exchangeOn(), whose first write would otherwise meet a port that
    // isn't open.
    EXPECT_EQ(port->read(buffer, sizeof buffer), 0) << "opens it";
    EXPECT_TRUE(simtest::statusCrcGood(exchangeOn(*port, simtest::keepAliveFrame(), 1s)));
    ::unlink((dir + "/tty").c_str());
    ::rmdir(dir.c_str());
}

TEST(SimProcess, FaultsScheduledFromTheCommandLine)
{
    simtest::SimProcess sim;
    // --exec applies at once, and each --at takes a delay in seconds and a command. The first
    // exchange has to come before 0.4 s to see the warning; the 600 ms sleep then takes the test
    // past both delayed commands.
    ASSERT_TRUE(sim.start({"--exec", "warn 4 5", "--at", "0.4", "clear", "--at", "0.4", "dryer tower3", "--stopped"}))
        << sim.stderrText();
    simtest::RawLink link;
    ASSERT_TRUE(link.open(sim.linkPath()));
    Bytes status;
    ASSERT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));
    EXPECT_EQ(status[off::warningNode], 4);
    EXPECT_EQ(status[off::warningCode], 5);
    EXPECT_EQ(status[off::dryerStatus188] & 0x40, 0) << "--stopped";
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(link.exchange(simtest::keepAliveFrame(), &status));
    EXPECT_EQ(status[off::warningNode], 0);
    // The clear and the dryer change share the same time, and both must have run: the node is back
    // to 0, and tower3 is sent as 2.
    EXPECT_EQ(status[off::setupByte4], 2);
    EXPECT_TRUE(sim.stderrText().empty()) << sim.stderrText();
}

TEST(SimProcess, StopRemovesTheSymlinkAndTheSocket)
{
    // Each signal gets a fresh simulator.
    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        simtest::SimProcess sim;
        ASSERT_TRUE(sim.start()) << sim.stderrText();
        ASSERT_TRUE(exists(sim.linkPath()));
        ASSERT_TRUE(sim.process().signal(signo));
        const int status = sim.process().wait(3s);
        // WIFEXITED is false for a process killed by the signal itself, so this requires that the
        // simulator caught it and left by a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(exists(sim.linkPath()));
        EXPECT_FALSE(exists(sim.controlPath()));
    }
}

TEST(SimProcess, RefusesToReplaceAFileThatIsNotASymlink)
{
    const std::string dir = simtest::makeTempDir("dryer-sim-file");
    const std::string path = dir + "/tty";
    { std::ofstream(path) << "keep me"; }
    simtest::ChildProcess child;
    ASSERT_TRUE(child.start(simtest::SimProcess::binaryPath(), {"--link", path}, "", dir + "/stderr"));
    const int status = child.wait(3s);
    ASSERT_TRUE(WIFEXITED(status));
    // The refusal has to show in the exit code as well as in the untouched file.
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");

    // A stale symlink from an earlier run is replaced.
    ::unlink(path.c_str());
    // The target doesn't exist, so only a check of the link itself, not of what it points to, can
    // find the stale entry.
    ASSERT_EQ(::symlink("/nonexistent", path.c_str()), 0);
    ASSERT_TRUE(child.start(simtest::SimProcess::binaryPath(), {"--link", path}, "", ""));
    // Polls for up to 3 s (300 times 10 ms) until the child has put its own target in place of the
    // stale one.
    for (int i = 0; i < 300 && linkTarget(path) == "/nonexistent"; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(linkTarget(path).rfind("/dev/pts/", 0), 0u);
    EXPECT_NE(child.stop(), -1);
    EXPECT_FALSE(exists(path));
    ::unlink((dir + "/stderr").c_str());
    ::rmdir(dir.c_str());
}

TEST(SimProcess, CommandLineErrorsAndHelp)
{
    const std::string dir = simtest::makeTempDir("dryer-sim-args");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Help ends with 0 and wrong usage with 2. The empty list stands for a missing --link; the
    // others name an unknown dryer, one fan-heater more than the four accepted elsewhere, and an
    // unknown option.
    const Case cases[] = {
        {{"--help"}, 0},
        {{}, 2},
        {{"--link", dir + "/tty", "--dryer", "tower9"}, 2},
        {{"--link", dir + "/tty", "--fan-heaters", "5"}, 2},
        {{"--link", dir + "/tty", "--bogus"}, 2},
    };
    for (const Case& c : cases) {
        simtest::ChildProcess child;
        ASSERT_TRUE(child.start(simtest::SimProcess::binaryPath(), c.args, dir + "/out", dir + "/err"));
        const int status = child.wait(3s);
        ASSERT_TRUE(WIFEXITED(status));
        // back() on an empty vector is undefined, so the case without arguments prints an empty
        // string.
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << (c.args.empty() ? "" : c.args.back());
        // Help goes to standard output, errors with the usage to standard error.
        std::ifstream text(dir + (c.exitCode == 0 ? "/out" : "/err"));
        std::string first;
        std::getline(text, first);
        if (c.exitCode == 0) {
            EXPECT_EQ(first.rfind("usage: dryer-sim", 0), 0u) << first;
            std::stringstream rest;
            // getline() has consumed the first line, so this gathers the remainder of the help
            // text for the search.
            rest << text.rdbuf();
            EXPECT_NE(rest.str().find("dryer-sim --boot PATH"), std::string::npos) << "the boot loader's side too";
        } else
            EXPECT_EQ(first.rfind("dryer-sim: ", 0), 0u) << first;
        // Neither help nor a refused command line may leave a link behind.
        EXPECT_FALSE(exists(dir + "/tty"));
    }
    ::unlink((dir + "/out").c_str());
    ::unlink((dir + "/err").c_str());
    ::rmdir(dir.c_str());
}
