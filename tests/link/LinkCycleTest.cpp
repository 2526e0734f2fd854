// The link cycle on a real pseudo-terminal: what is accepted, what is answered, the
// resync and the hold-off after it, and the thread paced by the pulse.
#include "link/CommandBuilder.h"
#include "link/Link.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace dryer;
using linktest::bytes;
using linktest::Frame;
using linktest::hex;
using namespace std::chrono_literals;

namespace {

// The complete frames, CRC included, as hex text, since the tests compare what comes out of the
// line as strings.
const std::string kKeepAlive = "07 00 00 00 00 91 C0";
const std::string kResync = "06 00 02 10";

// Calls runLinkCycle directly on the test's own thread, so each call is exactly one cycle with no
// pulse or link thread involved. The pty is declared before the port because the port is opened
// from it, and members are destroyed in reverse order, which closes the port first.
class Cycle : public ::testing::Test {
protected:
    linktest::PtyPair pty;
    std::unique_ptr<platform::SerialPort> port = pty.openTerminalPort();
    linktest::States t;
    int sinkCalls = 0;
    // Counts calls, so a test can tell a decoded frame from an ignored one.
    EffectsSink sink = [this](const DecodeEffects&) { ++sinkCalls; };

    // Lets the pty deliver what the dryer side wrote, then runs one cycle and returns
    // what the terminal wrote.
    std::string cycle(size_t expectArrived = 0, CycleResult* out = nullptr)
    {
        // Without this wait the cycle could read before the whole frame has crossed the pty and
        // see only part of it.
        if (expectArrived) {
            EXPECT_TRUE(pty.waitTerminalHas(expectArrived));
        }
        const CycleResult r = runLinkCycle(*port, *t.state, *t.decoder, *t.link, sink);
        if (out)
            *out = r;
        // Asks for just as many bytes as the cycle reports written, so nothing is left over to mix
        // with the next reply.
        return hex(pty.receive(r.bytesWritten));
    }

    Frame goodFrame()
    {
        Frame f;
        // The temperature is low byte first: B4 00 is 180.
        f.set(off::dryingMode, 1).set(off::plenumTemp, {0xB4, 0x00});
        return f.seal();
    }
};

} // namespace

// An accepted frame sets the watchdog counter back to 10 from whatever it was, here 3, updates the
// state and calls the sink once.
TEST_F(Cycle, GoodFrameIsDecodedAndAnsweredWithKeepAlive)
{
    t.link->linkAliveCounter = 3;
    pty.send(goodFrame());
    CycleResult r;
    EXPECT_EQ(cycle(kStatusFrameSize, &r), kKeepAlive);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(t.link->linkAliveCounter, 10u);
    EXPECT_EQ(t.state->u8(off::dryingMode), 1);
    EXPECT_EQ(t.state->tempF(off::plenumTemp), 180);
    EXPECT_EQ(sinkCalls, 1);
}

// The reply doesn't depend on input: an empty read is not accepted but is still answered.
TEST_F(Cycle, NothingReceivedStillAnswers)
{
    CycleResult r;
    EXPECT_EQ(cycle(0, &r), kKeepAlive);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.bytesRead, 0);
}

TEST_F(Cycle, OneWrongCrcBitIsIgnoredButAnswered)
{
    t.link->linkAliveCounter = 3;
    Frame f = goodFrame();
    // A single flipped bit. The counter must stay at 3, the sink must stay silent, and drying mode
    // must stay 0 although the frame carried 1.
    f.bytes[330] ^= 0x04;
    pty.send(f);
    CycleResult r;
    EXPECT_EQ(cycle(kStatusFrameSize, &r), kKeepAlive);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(t.link->linkAliveCounter, 3u);
    EXPECT_EQ(t.state->u8(off::dryingMode), 0);
    EXPECT_EQ(sinkCalls, 0);
}

// Bytes are not carried over from one cycle to the next. The first 330 are dropped as incomplete,
// so the remaining byte can't finish the frame.
TEST_F(Cycle, FrameSplitOverTwoCyclesCountsInNeither)
{
    const Frame f = goodFrame();
    pty.send(f.data(), 330);
    CycleResult r;
    EXPECT_EQ(cycle(330, &r), kKeepAlive);
    EXPECT_EQ(r.bytesRead, 330);
    EXPECT_FALSE(r.accepted);
    pty.send(f.data() + 330, 1);
    EXPECT_EQ(cycle(1, &r), kKeepAlive);
    EXPECT_EQ(r.bytesRead, 1);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(t.state->u8(off::dryingMode), 0);
}

TEST_F(Cycle, PurgeDropsWhatArrivesAfterTheRead)
{
    // Noise that sits in the buffer past the read is thrown away by the purge before
    // the reply, so the next good frame stands alone.
    const Frame f = goodFrame();
    std::vector<uint8_t> burst(f.bytes.begin(), f.bytes.end());
    // Forty extra bytes behind a full frame. If they survived, the next read would begin with them
    // and the good frame would be shifted and fail its CRC.
    burst.insert(burst.end(), 40, 0x55);
    pty.send(burst.data(), burst.size());
    CycleResult r;
    cycle(burst.size(), &r);
    EXPECT_EQ(r.bytesRead, static_cast<long>(kStatusFrameSize)) << "reads stop at one frame";
    pty.send(f);
    cycle(kStatusFrameSize, &r);
    EXPECT_TRUE(r.accepted);
}

TEST_F(Cycle, RaisedItemIsSentUntilEchoed)
{
    t.state->queueItemLe16(itemPlenumSetpoint1, 190);
    // Address 0x0045 with two value bytes, low byte first. The last two zeros only reserve room
    // for the CRC, which covers the 7 bytes before them.
    std::vector<uint8_t> expected = bytes({0x09, 0x01, 0x00, 0x45, 0x02, 190, 0, 0, 0});
    appendCrc(expected.data(), 7);
    EXPECT_EQ(cycle(), hex(expected));
    EXPECT_EQ(cycle(), hex(expected)) << "again while not echoed";
    Frame echo = goodFrame();
    echo.set(off::fanHeaterEntry(off::plenumSetpoint, 1, 2), {190, 0}).seal();
    pty.send(echo);
    // The echo is decoded before the reply is built, so the very cycle that receives it already
    // goes back to the keep-alive.
    EXPECT_EQ(cycle(kStatusFrameSize), kKeepAlive);
    EXPECT_FALSE(t.state->flag(itemPlenumSetpoint1));
}

TEST_F(Cycle, SetpointsFromSpeedsGoOnlyWhileTheScreenControlsTheMeterRoll)
{
    t.decoder->meterRollScreenControl = 1;
    t.state->pending[off::meterRollModeBits] = 0x02;
    // If the builder took the first value byte from the speeds, 0x34 would show up in place of the
    // selection 02.
    t.state->status[off::meterRollSpeed] = 0x34; // a speed, never the selection
    for (int k = 1; k <= 3; ++k)
        t.state->status[off::meterRollSpeed + k] = static_cast<uint8_t>(40 + k);
    t.state->raise(itemMeterRollSetpointsFromSpeeds);
    std::vector<uint8_t> expected = bytes({0x0B, 0x01, 0x00, 0x9F, 0x04, 0x02, 41, 42, 43, 0, 0});
    appendCrc(expected.data(), 9);
    EXPECT_EQ(cycle(), hex(expected));
    EXPECT_EQ(cycle(), hex(expected)) << "again while not echoed";

    // Screen control ends before the dryer echoed: the write is withdrawn, not repeated.
    t.decoder->meterRollScreenControl = 0;
    // The withdrawal needs no frame from the dryer: this cycle receives nothing, yet it clears the
    // flag before building.
    EXPECT_EQ(cycle(), kKeepAlive);
    EXPECT_FALSE(t.state->flag(itemMeterRollSetpointsFromSpeeds));
}

// Cycle 0 sends the resync, 1 to 8 only keep-alives, 9 the waiting command, and 10 the next
// resync. A request renewed in every cycle is therefore acted on once in ten, and at cycle 10 it
// goes ahead of the item that is still raised.
TEST_F(Cycle, ResyncThenEightKeepAlivesThenTheWrites)
{
    t.link->linkAliveCounter = 0;
    t.link->resyncRequest = 1;
    t.state->queueItem(itemDryingMode, 1);
    std::vector<std::string> sent;
    for (int i = 0; i < 12; ++i) {
        // The warning window keeps asking while the link is lost.
        t.link->resyncRequest = 1;
        sent.push_back(cycle());
    }
    const std::string command = [] {
        uint8_t f[8] = {0x08, 0x01, 0x00, 0x08, 0x01, 0x01};
        appendCrc(f, 6);
        return hex({f, f + 8});
    }();
    EXPECT_EQ(sent[0], kResync);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(sent[i], kKeepAlive) << "cycle " << i;
    EXPECT_EQ(sent[9], command);
    EXPECT_EQ(sent[10], kResync) << "every 10 cycles while the link stays lost";
    EXPECT_EQ(sent[11], kKeepAlive);
    EXPECT_TRUE(t.state->flag(itemDryingMode)) << "pending writes survive the hold";
}

// The builder runs during the hold too, although a keep-alive goes out in place of its frame. An
// ordinary item survives this because its flag waits for the echo, but the clock's flag is cleared
// on packing, so it has to be queued again.
TEST_F(Cycle, OneShotPackedDuringTheHoldIsNotSent)
{
    t.link->resyncRequest = 1;
    EXPECT_EQ(cycle(), kResync);
    sendClock(platform::LocalTime{2016, 3, 7, 14, 5, 0, 1}, *t.state);
    EXPECT_EQ(cycle(), kKeepAlive);
    EXPECT_FALSE(t.state->flag(itemClock));
}

TEST_F(Cycle, GoodFrameDuringTheHoldResetsTheWatchdog)
{
    t.link->linkAliveCounter = 0;
    t.link->resyncRequest = 1;
    cycle();
    pty.send(goodFrame());
    CycleResult r;
    EXPECT_EQ(cycle(kStatusFrameSize, &r), kKeepAlive);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(t.link->linkAliveCounter, 10u);
    // The good frame renews the watchdog but doesn't end the hold: one cycle after the resync it
    // still has 9 to go.
    EXPECT_EQ(t.link->resyncHold, 9u);
}

// The warning window asks again while it still shows the lost link; the dryer's
// answer during the hold makes that request moot, so no second resync holds the
// writes back once the link is back.
// The thread and the pulse, on the process-wide state.
class LinkThread : public ::testing::Test {
protected:
    // The state is shared by the whole process, so it is reset before each test as well as after
    // it.
    void SetUp() override { linktest::resetGlobalState(); }
    void TearDown() override
    {
        // The link is closed first, so that no cycle is using the sink or the shared state while
        // they are reset.
        closeLink();
        setEffectsSink(nullptr);
        linktest::resetGlobalState();
    }
};

TEST_F(LinkThread, EverySecondPulseRunsOneCycle)
{
    linktest::PtyPair pty;
    ASSERT_TRUE(openLink(pty.openTerminalPort()));
    EXPECT_TRUE(linkIsOpen());
    for (int i = 0; i < 3; ++i) {
        linkPulse();
        // The wait gives a cycle started by mistake time to show its reply.
        EXPECT_TRUE(pty.drain(100ms).empty()) << "odd pulse " << i;
        linkPulse();
        EXPECT_EQ(hex(pty.receive(7)), kKeepAlive) << "even pulse " << i;
    }
    // The tick counter counts every pulse, not the cycles: six pulses for three replies.
    EXPECT_EQ(linkState().linkTickCounter, 6u);
}

TEST_F(LinkThread, EffectsReachTheSinkOnTheLinkThread)
{
    linktest::PtyPair pty;
    std::atomic<int> calls{0};
    std::atomic<bool> rightPanel{false};
    std::thread::id sinkThread;
    setEffectsSink([&](const DecodeEffects& fx) {
        // A plain variable, written before the atomic increment of calls; the test reads calls
        // first, which orders the two accesses.
        sinkThread = std::this_thread::get_id();
        rightPanel = fx.refreshRightPanel;
        ++calls;
    });
    ASSERT_TRUE(openLink(pty.openTerminalPort()));
    Frame f;
    f.set(off::dryingMode, 1).seal();
    pty.send(f);
    // The frame must have arrived before the second pulse, the one that runs the cycle.
    ASSERT_TRUE(pty.waitTerminalHas(kStatusFrameSize));
    linkPulse();
    linkPulse();
    // Waiting for the reply also waits for the sink, which runs before the answer is written; the
    // checks below rely on that.
    EXPECT_EQ(hex(pty.receive(7)), kKeepAlive);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(rightPanel);
    EXPECT_NE(sinkThread, std::this_thread::get_id());
    EXPECT_EQ(dryerState().u8(off::dryingMode), 1);
}

// A null port and a path that can't be opened are both refused, the latter with an error text.
// Pulses still advance the tick counter without an open link.
TEST_F(LinkThread, WithoutAPortThePulseDoesNothing)
{
    EXPECT_FALSE(openLink(std::unique_ptr<platform::SerialPort>{}));
    std::string error;
    EXPECT_FALSE(openLink("/nonexistent/ttyS9", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(linkIsOpen());
    for (int i = 0; i < 4; ++i)
        linkPulse();
    EXPECT_EQ(linkState().linkTickCounter, 4u);
}

// The lock holds even between two opens in the same process, and closing the first port releases
// it.
TEST(SerialPortLock, ASecondOpenerIsRefusedUntilTheFirstCloses)
{
    linktest::PtyPair pty;
    std::string error;
    auto first = platform::openSerialPort(pty.slavePath(), &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(platform::openSerialPort(pty.slavePath(), &error)) << "two programs writing one line";
    EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    first.reset();
    EXPECT_TRUE(platform::openSerialPort(pty.slavePath(), &error)) << error;
}

// After the reset the counter is 10, so nine calls leave 1; the tenth reaches 0 and the eleventh
// must not take it below.
TEST_F(LinkThread, WatchdogCountsDownToZeroAndStays)
{
    for (int i = 0; i < 9; ++i)
        linkAliveSecond();
    EXPECT_EQ(linkState().linkAliveCounter, 1u);
    linkAliveSecond();
    linkAliveSecond();
    EXPECT_EQ(linkState().linkAliveCounter, 0u);
}

TEST_F(LinkThread, UiThreadQueueingRacesTheBuilderSafely)
{
    // Screens queue and the link packs at the same time; run under ThreadSanitizer.
    linktest::PtyPair pty;
    ASSERT_TRUE(openLink(pty.openTerminalPort()));
    std::atomic<bool> done{false};
    // Keeps emptying the dryer side, so that the link's writes can't stall on a full pty buffer.
    std::thread reader([&] {
        while (!done)
            pty.drain(5ms);
    });
    // 200 pulses drive up to 100 cycles while this thread queues a one-shot and an ordinary item.
    // No frame contents are checked, since how the threads interleave decides them.
    for (int i = 0; i < 200; ++i) {
        sendClock(platform::LocalTime{2026, 1, 2, i % 24, i % 60, 0, 5});
        dryerState().queueItemLe16(itemPlenumSetpoint1, static_cast<uint16_t>(100 + i));
        linkAliveSecond();
        linkPulse();
        std::this_thread::sleep_for(1ms);
    }
    done = true;
    reader.join();
    closeLink();
    EXPECT_FALSE(linkIsOpen());
}
