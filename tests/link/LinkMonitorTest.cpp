// The link monitor: frames both ways in the log, decoded as the simulator logs them,
// rotation at the size limit, and a target that cannot be written costing lines, never
// link cycles.
#include "link/CommandBuilder.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "link/LinkMonitor.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dryer;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives an empty list, so a missing log shows up as a wrong number of
// lines.
std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// The field after MONO_MS and WALLCLOCK, with the direction in front.
std::string kindOf(const std::string& line)
{
    // Finds the third space and takes the word after it. In "rx 5 T status len=331" the third
    // space is at 6 and the next at 13, so 6 characters from position 7 give "rx status". This
    // works as long as the wall clock contains no space.
    size_t a = line.find(' ');                // after rx/tx
    a = line.find(' ', a + 1);               // after mono
    a = line.find(' ', a + 1);               // after wall clock
    const size_t b = line.find(' ', a + 1);
    return line.substr(0, 2) + " " + line.substr(a + 1, b - a - 1);
}

// A command frame with one item 0x045 of two bytes.
std::vector<uint8_t> commandFrame(uint8_t lo, uint8_t hi)
{
    // The first byte is the full length of 9, and the two zeros at the end are overwritten by the
    // CRC over the first seven bytes.
    std::vector<uint8_t> f = {9, 1, 0x00, 0x45, 2, lo, hi, 0, 0};
    appendCrc(f.data(), 7);
    return f;
}

class Monitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must be a writable array, because mkdtemp puts the name it chose over the six X
        // characters.
        char pattern[] = "/tmp/linkmonitor-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // The hook holds a plain pointer to a monitor local to the test. A failed ASSERT can leave
        // the test before its own unhooking, so it is cleared here again before the next test
        // runs.
        setLinkMonitor(nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
};

} // namespace

TEST_F(Monitor, FramesOfARealLinkCycleAppearDecodedBothWays)
{
    linktest::PtyPair pty;
    auto port = pty.openTerminalPort();
    linktest::States t;
    const std::string path = dir + "/link.log";
    {
        LinkMonitor monitor;
        std::string error;
        monitor.start({path}, &error);
        EXPECT_TRUE(error.empty()) << error;
        setLinkMonitor(&monitor);

        linktest::Frame status;
        status.set(off::warningNode, 14).set(off::warningCode, 5).set(off::dryerStatus171, 0xA0).seal();
        pty.send(status);
        ASSERT_TRUE(pty.waitTerminalHas(kStatusFrameSize));
        runLinkCycle(*port, *t.state, *t.decoder, *t.link, nullptr); // status in, keep-alive out
        pty.drain();

        t.state->queueItemLe16(static_cast<Item>(0), 0); // a command frame
        pty.send(status.data(), 200);                      // a fragment
        ASSERT_TRUE(pty.waitTerminalHas(200));
        runLinkCycle(*port, *t.state, *t.decoder, *t.link, nullptr);
        const std::vector<uint8_t> command = pty.drain();
        t.link->resyncRequest = 1;
        runLinkCycle(*port, *t.state, *t.decoder, *t.link, nullptr);
        setLinkMonitor(nullptr);
        monitor.drain();
        EXPECT_EQ(monitor.dropped(), 0u);

        const std::vector<std::string> lines = readLines(path);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(kindOf(lines[0]), "rx status");
        EXPECT_NE(lines[0].find(" status len=331 warning=14/5 dryer=A0 hex=0000"), std::string::npos) << lines[0];
        EXPECT_EQ(kindOf(lines[1]), "tx keepalive");
        EXPECT_NE(lines[1].find("hex=070000000091C0"), std::string::npos) << lines[1];
        EXPECT_EQ(kindOf(lines[2]), "rx garbled");
        EXPECT_NE(lines[2].find("len=200 reason=short"), std::string::npos) << lines[2];
        EXPECT_EQ(kindOf(lines[3]), "tx command");
        EXPECT_NE(lines[3].find(" len=" + std::to_string(command.size()) + " items=1 003:00 "), std::string::npos)
            << lines[3];
        // The third read got nothing: a silent cycle, so a replay knows the dryer said nothing.
        EXPECT_EQ(kindOf(lines[4]), "rx silence");
        EXPECT_NE(lines[4].find(" silence len=0 hex="), std::string::npos) << lines[4];
        EXPECT_EQ(kindOf(lines[5]), "tx resync");
        // Time stamps: monotonic ms, then local time to the millisecond.
        long long mono = 0;
        char wall[32] = {};
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "rx %lld %31s", &mono, wall), 2);
        EXPECT_GT(mono, 0);
        EXPECT_EQ(std::string(wall).size(), 23u) << wall;
    }
}

TEST_F(Monitor, RotatesAtTheLimitKeepingTheNewestFiles)
{
    const std::string path = dir + "/link.log";
    {
        LinkMonitor monitor;
        monitor.start({path, 1000, 2, 1000});
        for (int i = 0; i < 60; ++i) {
            const std::vector<uint8_t> f = commandFrame(static_cast<uint8_t>(i), 0);
            monitor.sent(f.data(), f.size());
        }
        monitor.drain();
        EXPECT_EQ(monitor.dropped(), 0u);
    }
    EXPECT_TRUE(exists(path + ".1"));
    EXPECT_TRUE(exists(path + ".2"));
    EXPECT_FALSE(exists(path + ".3")) << "two old files are kept";
    // Oldest first, the values run on without a gap up to the last one written.
    std::vector<int> values;
    for (const std::string& file : {path + ".2", path + ".1", path}) {
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_LE(st.st_size, 1000) << file;
        if (file != path)
            EXPECT_GT(st.st_size, 800) << file << " filled to near the limit";
        for (const std::string& line : readLines(file)) {
            if (line.rfind("rx ", 0) == 0 && line.find(" silence len=0 ") != std::string::npos)
                continue; // no read before these writes
            const size_t at = line.find(" 045:");
            ASSERT_NE(at, std::string::npos) << line;
            values.push_back(std::stoi(line.substr(at + 5, 2), nullptr, 16));
        }
    }
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 59);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_EQ(values[i], values[i - 1] + 1);
}

// A target the disk refuses: the link runs its cycles as ever, the lines are counted
// as dropped, and once the file can be written the log says how many were lost.
TEST_F(Monitor, AFullOrUnwritableTargetCostsLinesNotCycles)
{
    ASSERT_EQ(::symlink("/dev/full", (dir + "/full.log").c_str()), 0);
    std::ofstream(dir + "/plainfile") << "x";
    ::mkfifo((dir + "/fifo").c_str(), 0600);
    const int fifoReader = ::open((dir + "/fifo").c_str(), O_RDONLY | O_NONBLOCK); // never reads
    ASSERT_GE(fifoReader, 0);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"disk full", dir + "/full.log"},
        {"folder is a file", dir + "/plainfile/link.log"},
        {"folder missing", dir + "/later/link.log"},
        {"reader stalled", dir + "/fifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linktest::PtyPair pty;
        auto port = pty.openTerminalPort();
        linktest::States t;
        LinkMonitor monitor;
        std::string error;
        monitor.start({c.path, 1u << 20, 2, 64}, &error);
        setLinkMonitor(&monitor);
        linktest::Frame status;
        status.seal();
        int accepted = 0;
        for (int i = 0; i < 400; ++i) {
            pty.send(status);
            ASSERT_TRUE(pty.waitTerminalHas(kStatusFrameSize));
            accepted += runLinkCycle(*port, *t.state, *t.decoder, *t.link, nullptr).accepted ? 1 : 0;
            pty.drain(0ms);
        }
        setLinkMonitor(nullptr);
        monitor.drain();
        EXPECT_EQ(accepted, 400) << "every cycle took its frame";
        EXPECT_GT(monitor.dropped(), 0u);
        if (std::string(c.name) == "folder missing") {
            EXPECT_FALSE(error.empty());
            ASSERT_EQ(::mkdir((dir + "/later").c_str(), 0700), 0);
            std::this_thread::sleep_for(1100ms); // the monitor tries the file once a second
            const std::vector<uint8_t> f = commandFrame(1, 2);
            monitor.sent(f.data(), f.size());
            monitor.drain();
            const std::vector<std::string> lines = readLines(c.path);
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0].rfind("# ", 0), 0u);
            EXPECT_NE(lines[0].find(" " + std::to_string(monitor.dropped()) + " lines dropped"), std::string::npos)
                << lines[0];
            EXPECT_EQ(kindOf(lines[1]), "rx silence") << "a write with no read since the last one";
            EXPECT_EQ(kindOf(lines[2]), "tx command");
        }
    }
    ::close(fifoReader);
}
