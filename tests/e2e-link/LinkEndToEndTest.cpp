// The dryer link against dryer-sim as its own process on a pseudo-terminal.
#include "link/DryerState.h"
#include "link/Link.h"
#include "tests/support/SimHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using namespace std::chrono_literals;
using simtest::LoggedFrame;
using simtest::LoggedKind;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The terminal program on the simulator's port, with a volume root of its own.
class Terminal {
public:
    bool start(const std::string& port)
    {
        root_ = simtest::makeTempDir("terveldryer-e2e");
        return !root_.empty() && process_.start(TERVELDRYER_BINARY,
                                                {"-platform", "offscreen", "--port", port, "--root", root_},
                                                root_ + "/stdout", root_ + "/stderr", {"QT_QPA_PLATFORM=offscreen"});
    }
    int stop() { return process_.stop(); }
    bool running() { return process_.running(); }
    std::string stderrText() const { return readFile(root_ + "/stderr"); }
    ~Terminal()
    {
        process_.stop();
        if (!root_.empty() && !std::getenv("DRYER_SIM_KEEP"))
            std::system(("rm -rf '" + root_ + "'").c_str());
    }

private:
    simtest::ChildProcess process_;
    std::string root_;
};

bool exitedCleanly(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

bool isClockOnly(const LoggedFrame& f)
{
    return f.kind == LoggedKind::command && f.items.size() == 1 && f.items[0].address == 0x035 &&
           f.items[0].value.size() == 5;
}

// The clock bytes a terminal would send at local time t.
simtest::Bytes clockBytes(time_t t)
{
    tm parts{};
    ::localtime_r(&t, &parts);
    return {static_cast<uint8_t>(parts.tm_min), static_cast<uint8_t>(parts.tm_hour), static_cast<uint8_t>(parts.tm_mday),
            static_cast<uint8_t>(parts.tm_mon + 1), static_cast<uint8_t>((parts.tm_year + 1900) % 100)};
}

// The log's wall clock, 2024-03-07T14:05:09.123, as local time.
time_t parseWallClock(const std::string& text)
{
    tm parts{};
    int ms = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
                    &parts.tm_min, &parts.tm_sec, &ms) != 7)
        return 0;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    parts.tm_isdst = -1;
    return ::mktime(&parts);
}

// The user-interface ticks of the link, for a link opened in this process: the 175 ms
// pulse, the 1 s watchdog, and the warning window's resync request while lost.
class Ticks {
public:
    Ticks()
        : thread_([this] {
              auto next = std::chrono::steady_clock::now();
              for (int tick = 1; !stop_; ++tick) {
                  next += 175ms;
                  std::this_thread::sleep_until(next);
                  dryer::linkPulse();
                  if (tick % 6 == 0) // close enough to a second for a watchdog
                      dryer::linkAliveSecond();
                  if (dryer::linkState().linkAliveCounter == 0)
                      dryer::linkState().resyncRequest = 1;
              }
          })
    {
    }
    ~Ticks()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void resetLinkState()
{
    dryer::dryerState().reset();
    dryer::linkState().reset();
}

template <typename Pred> bool waitUntil(Pred pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class InProcessLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLinkState();
        ASSERT_TRUE(sim.start()) << sim.stderrText();
        std::string error;
        ASSERT_TRUE(dryer::openLink(sim.linkPath(), &error)) << error;
        ticks = std::make_unique<Ticks>();
        // The first status frames: the simulated dryer has its plenum #1 setpoint set.
        ASSERT_TRUE(waitUntil([] { return dryer::dryerState().tempF(0x045) != 0; }, 3s));
    }
    void TearDown() override
    {
        ticks.reset();
        dryer::closeLink();
        resetLinkState();
    }

    simtest::SimProcess sim;
    std::unique_ptr<Ticks> ticks;
};

} // namespace

TEST(TerminalProgram, SendsTheClockOncePerSecondWithKeepAlivesBetween)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    Terminal terminal;
    ASSERT_TRUE(terminal.start(sim.linkPath()));
    // Counted in frames, not in time: an instrumented build on a busy machine can
    // take a second or two before its first frame.
    EXPECT_TRUE(waitUntil([&] { return sim.frames().size() >= 13; }, 20s)) << terminal.stderrText();
    EXPECT_TRUE(terminal.running()) << terminal.stderrText();
    EXPECT_TRUE(exitedCleanly(terminal.stop())) << terminal.stderrText();

    const auto frames = sim.frames();
    ASSERT_GE(frames.size(), 10u);
    // One frame per 350 ms cycle, paced by the 175 ms tick.
    const double cycle = double(frames.back().monoMs - frames.front().monoMs) / double(frames.size() - 1);
    EXPECT_NEAR(cycle, 350.0, 25.0);

    std::vector<size_t> clocks;
    for (size_t i = 0; i < frames.size(); ++i) {
        const LoggedFrame& f = frames[i];
        ASSERT_TRUE(f.kind == LoggedKind::keepAlive || isClockOnly(f)) << f.line;
        if (f.kind != LoggedKind::command)
            continue;
        clocks.push_back(i);
        // The time queued by the last 1 s tick, sent in the next cycle.
        const time_t logged = parseWallClock(f.wallClock);
        const simtest::Bytes& value = f.items[0].value;
        EXPECT_TRUE(value == clockBytes(logged) || value == clockBytes(logged - 1)) << f.line;
    }
    ASSERT_GE(clocks.size(), 3u);
    for (size_t k = 1; k < clocks.size(); ++k) {
        const int64_t gap = frames[clocks[k]].monoMs - frames[clocks[k - 1]].monoMs;
        EXPECT_GE(gap, 600) << frames[clocks[k]].line;
        EXPECT_LE(gap, 1400) << frames[clocks[k]].line;
        EXPECT_GE(clocks[k] - clocks[k - 1], 2u) << "keep-alives between the clock frames";
    }
    EXPECT_EQ(terminal.stderrText().find("LOST"), std::string::npos) << terminal.stderrText();
}

TEST(TerminalProgram, BadChecksumsForTenSecondsLoseTheConnectionAndResync)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    Terminal terminal;
    ASSERT_TRUE(terminal.start(sim.linkPath()));
    // The dryer heard for a few cycles before the fault, however slow the start-up.
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() >= 4; }, 20s)) << terminal.stderrText();
    const int64_t faultStart = simtest::steadyNowMs();
    ASSERT_EQ(sim.command("bad-crc 12s").rfind("ok", 0), 0u);

    size_t at = 0;
    const auto resync = sim.waitForFrame(simtest::isKind(LoggedKind::resync), 15s, 0, &at);
    ASSERT_TRUE(resync) << terminal.stderrText();
    const int64_t lostAfter = resync->monoMs - faultStart;
    EXPECT_GE(lostAfter, 9000) << "the watchdog waits 10 s";
    EXPECT_LE(lostAfter, 12000);

    // Eight keep-alives, then a resync again while the dryer is still not heard.
    const auto next = sim.waitForFrame(simtest::isKind(LoggedKind::resync), 5s, at + 1);
    ASSERT_TRUE(next);
    const auto frames = sim.frames();
    size_t keepAlives = 0;
    for (size_t i = at + 1; i < frames.size() && frames[i].kind != LoggedKind::resync; ++i)
        keepAlives += frames[i].kind == LoggedKind::keepAlive;
    EXPECT_GE(keepAlives, 8u);
    EXPECT_GE(next->monoMs - resync->monoMs, 3000) << "one resync per 10 cycles";

    // The faults end at 12 s: the next good frame restores the connection, and the
    // resyncs, which come every 3.5 s while it is lost, stop (a request the warning
    // window made before may still go out once).
    std::this_thread::sleep_for(std::chrono::milliseconds(faultStart + 16000 - simtest::steadyNowMs()));
    const size_t restoredAt = sim.frames().size();
    std::this_thread::sleep_for(5s);
    const auto later = sim.frames();
    // Fourteen cycles on a quiet machine; a loaded two-processor one has run six.
    EXPECT_GE(later.size(), restoredAt + 5);
    for (size_t i = restoredAt; i < later.size(); ++i)
        EXPECT_NE(later[i].kind, LoggedKind::resync) << "still lost: " << later[i].line;
    EXPECT_TRUE(exitedCleanly(terminal.stop())) << terminal.stderrText();
}

TEST_F(InProcessLink, RaisedWriteIsSentUntilEchoedAndThenNoMore)
{
    dryer::dryerState().queueItemLe16(dryer::itemPlenumSetpoint1, 195);
    ASSERT_TRUE(waitUntil([] { return !dryer::dryerState().flag(dryer::itemPlenumSetpoint1); }, 3s));
    const int64_t confirmed = simtest::steadyNowMs();
    EXPECT_EQ(dryer::dryerState().tempF(0x045), 195);

    std::this_thread::sleep_for(1500ms);
    const auto frames = sim.frames();
    size_t sent = 0, after = 0;
    for (const LoggedFrame& f : frames) {
        if (f.monoMs > confirmed)
            ++after;
        if (const simtest::LoggedItem* item = f.item(0x045)) {
            ++sent;
            EXPECT_EQ(item->value, (simtest::Bytes{195, 0}));
            EXPECT_LE(f.monoMs, confirmed) << "sent after its echo: " << f.line;
        }
    }
    EXPECT_GE(sent, 1u);
    EXPECT_LE(sent, 3u);
    EXPECT_GE(after, 3u) << "the link kept cycling";
}

TEST_F(InProcessLink, FramesOf330BytesForTenSecondsBringTheWatchdogToZero)
{
    ASSERT_EQ(sim.command("fragment 14s 330").rfind("ok", 0), 0u);
    std::this_thread::sleep_for(800ms); // a whole frame may still have been on its way
    std::vector<uint8_t> image;
    for (const auto& b : dryer::dryerState().status)
        image.push_back(b.load());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([] { return dryer::linkState().linkAliveCounter == 0; }, 12s));
    const auto lostAfter = std::chrono::steady_clock::now() - start;
    EXPECT_GE(lostAfter, 8s);
    for (size_t k = 0; k < image.size(); ++k)
        EXPECT_EQ(dryer::dryerState().status[k].load(), image[k]) << "offset " << k << " changed by a fragment";
    ASSERT_TRUE(sim.waitForFrame(simtest::isKind(LoggedKind::resync), 2s));
    EXPECT_TRUE(waitUntil([] { return dryer::linkState().linkAliveCounter >= 9; }, 8s)) << "restored after the faults";
}
