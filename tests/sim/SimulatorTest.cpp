/*
 * Drives the simulator in-process with the test supplying the millisecond times, so no case waits
 * in real time. A fixture pairs one DryerModel with one Simulator: frames go in through onFrame,
 * faults and settings through text commands to execute, and answers come out of takeDue for the
 * same instant. Each frame passed to send moves the clock on by 350 ms, and the timed cases count
 * on that step. The last test attaches a log to a simulator of its own and reads the file back
 * with the harness parser.
 */
#include "link/Crc16.h"
#include "link/DryerState.h"
#include "sim/FrameLog.h"
#include "tests/support/SimHarness.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace off = dryer::off;
using simtest::Bytes;

namespace {

// gtest builds a new fixture for each test, so faults, pinned bytes and counters left by one test
// do not reach the next.
class SimulatorTest : public ::testing::Test {
protected:
    // Must stay declared above the simulator: members are initialised in declaration order, and
    // the simulator is constructed from this one.
    sim::DryerModel model;
    sim::Simulator simulator{model, nullptr};
    int64_t now = 10000;

    // Sends one frame and returns everything due on the line right after it.
    Bytes send(const Bytes& frame)
    {
        simulator.onFrame(frame, now);
        Bytes line;
        for (const sim::Outgoing& o : simulator.takeDue(now))
            line.insert(line.end(), o.bytes.begin(), o.bytes.end());
        // The step comes after the collection, so the first frame is at 10000 and the second at
        // 10350. Bytes due in between stay queued and show up in a later takeDue.
        now += 350;
        return line;
    }
    Bytes keepAlive() { return send(simtest::keepAliveFrame()); }
    // Does not move the clock, so a timed fault starts at the very instant of the next frame sent.
    std::string run(const std::string& command) { return simulator.execute(command, now); }
};

} // namespace

TEST_F(SimulatorTest, AnswersEveryGoodFrameAtOnce)
{
    for (const Bytes& frame : {simtest::keepAliveFrame(), simtest::resyncFrame(), simtest::commandFrame({{0x008, {0}}})}) {
        const Bytes reply = send(frame);
        EXPECT_TRUE(simtest::statusCrcGood(reply));
    }
    EXPECT_EQ(simulator.counters().sent, 3u);
}

TEST_F(SimulatorTest, MalformedFramesAreCountedButNotAnsweredNorStored)
{
    Bytes bad = simtest::commandFrame({{0x045, {0x64, 0x00}}});
    // Flipping one bit of the last CRC byte spoils the frame but leaves its item readable. Had it
    // been stored, address 0x045 would hold 0x0064, which is 100, instead of 180.
    bad.back() ^= 1;
    EXPECT_TRUE(send(bad).empty());
    EXPECT_EQ(model.le16(0x045), 180);
    EXPECT_EQ(simulator.counters().malformed, 1u);
}

TEST_F(SimulatorTest, CommandItemsAreEchoedInTheReply)
{
    // Two-byte values travel low byte first here: 0xC8, 0x00 is 200. Address 0x11D is 285 in
    // decimal, the byte read back below as setting285.
    const Bytes reply = send(simtest::commandFrame({{0x045, {0xC8, 0x00}}, {0x008, {1}}, {0x11D, {7}}}));
    ASSERT_TRUE(simtest::statusCrcGood(reply));
    EXPECT_EQ(simtest::statusLe16(reply, 0x045), 200);
    EXPECT_EQ(reply[off::dryingMode], 1);
    EXPECT_EQ(reply[off::setting285], 7);
    // And in the frames after it.
    EXPECT_EQ(simtest::statusLe16(keepAlive(), 0x045), 200);
}

TEST_F(SimulatorTest, SilenceAnswersNothingButKeepsListening)
{
    EXPECT_EQ(run("silence 1.2"), "ok");
    // Silence set at 10000 lasts until 11200. The four frames at 10000, 10350, 10700 and 11050 get
    // no answer; the fifth, at 11400, does.
    EXPECT_TRUE(keepAlive().empty());
    EXPECT_TRUE(send(simtest::commandFrame({{0x008, {1}}})).empty());
    EXPECT_TRUE(send(simtest::resyncFrame()).empty());
    EXPECT_TRUE(keepAlive().empty());
    const Bytes reply = keepAlive(); // 1.4 s later
    ASSERT_TRUE(simtest::statusCrcGood(reply));
    EXPECT_EQ(reply[off::dryingMode], 1) << "what came in while silent was stored";
    EXPECT_EQ(simulator.counters().resync, 1u);
}

TEST_F(SimulatorTest, FaultsByFrameCount)
{
    struct Case {
        const char* command;
        int frames;
        size_t length;
        bool crcGood;
    };
    // Without a length argument the fragment is one byte short of the 331-byte frame. Each count
    // must run out after exactly that many answers, which the good frame after the loop confirms.
    const Case cases[] = {
        {"bad-crc 2", 2, 331, false},
        {"fragment 3", 3, 330, true},
        {"fragment 1 100", 1, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(run(c.command), "ok");
        for (int i = 0; i < c.frames; ++i) {
            const Bytes reply = keepAlive();
            ASSERT_EQ(reply.size(), c.length);
            // Only a whole frame has its CRC in place: 329 bytes of data, then two CRC bytes. A
            // cut frame is judged by its length alone.
            if (c.length == 331) {
                EXPECT_EQ(dryer::crcMatches(reply.data(), 329), c.crcGood);
            }
        }
        EXPECT_TRUE(simtest::statusCrcGood(keepAlive())) << "back to good frames";
    }
}

TEST_F(SimulatorTest, FaultsForATimeAndSwitchedOff)
{
    ASSERT_EQ(run("bad-crc 1s"), "ok");
    // The three answers fall 0, 350 and 700 ms after the command, inside the one second; the
    // fourth falls at 1050 ms.
    EXPECT_FALSE(simtest::statusCrcGood(keepAlive()));
    EXPECT_FALSE(simtest::statusCrcGood(keepAlive()));
    EXPECT_FALSE(simtest::statusCrcGood(keepAlive()));
    EXPECT_TRUE(simtest::statusCrcGood(keepAlive())) << "1.05 s later";

    // The count of 100 is far from used up when the fault is switched off, so the full frame below
    // can only come from the off command.
    ASSERT_EQ(run("fragment 100"), "ok");
    EXPECT_EQ(keepAlive().size(), 330u);
    ASSERT_EQ(run("fragment off"), "ok");
    EXPECT_EQ(keepAlive().size(), 331u);
}

TEST_F(SimulatorTest, SplitFrameSendsItsLastByteLater)
{
    ASSERT_EQ(run("split 1 400"), "ok");
    // Kept because keepAlive moves the clock. The cut frame goes out at this time, the next answer
    // at +350 and the held byte is due at +400, so the second answer cannot pick it up.
    const int64_t sent = now;
    Bytes line = keepAlive();
    ASSERT_EQ(line.size(), 330u);
    EXPECT_EQ(simulator.nextDueMs(), sent + 400);
    // The next cycle's answer goes out at once; the stray byte follows it.
    const Bytes next = keepAlive();
    EXPECT_TRUE(simtest::statusCrcGood(next));
    EXPECT_TRUE(simulator.takeDue(sent + 399).empty());
    const auto late = simulator.takeDue(sent + 400);
    ASSERT_EQ(late.size(), 1u);
    ASSERT_EQ(late[0].bytes.size(), 1u);
    line.push_back(late[0].bytes[0]);
    EXPECT_TRUE(simtest::statusCrcGood(line)) << "the two parts make the frame";
    // -1 means nothing is left in the queue.
    EXPECT_EQ(simulator.nextDueMs(), -1);
}

TEST_F(SimulatorTest, NoiseComesJustBeforeTheFrame)
{
    ASSERT_EQ(run("noise 5"), "ok");
    for (int i = 0; i < 5; ++i) {
        const Bytes reply = keepAlive();
        // A good frame is 331 bytes, so these bounds allow 1 to 16 bytes of noise in front of it.
        // At least one is needed, or the check on the first 331 bytes would meet a good frame.
        ASSERT_GE(reply.size(), 332u);
        ASSERT_LE(reply.size(), 347u);
        const Bytes tail(reply.end() - 331, reply.end());
        EXPECT_TRUE(simtest::statusCrcGood(tail));
        // A terminal reading 331 bytes gets the noise and a cut frame.
        EXPECT_FALSE(simtest::statusCrcGood(Bytes(reply.begin(), reply.begin() + 331)));
    }
    EXPECT_EQ(keepAlive().size(), 331u);
}

TEST_F(SimulatorTest, WarningsAndVariantsByCommand)
{
    EXPECT_EQ(run("warn 14 5"), "ok");
    Bytes reply = keepAlive();
    EXPECT_EQ(reply[off::warningNode], 14);
    EXPECT_EQ(reply[off::warningCode], 5);
    EXPECT_EQ(reply[off::dryerStatus188] & 0x40, 0x40) << "a warning alone does not stop the dryer";
    EXPECT_EQ(run("clear"), "ok");
    reply = keepAlive();
    EXPECT_EQ(reply[off::warningNode], 0);
    EXPECT_EQ(reply[off::warningCode], 0);

    // Unlike warn, shutdown also clears bit 0x40 of the status byte, and run on is given before
    // the next cases.
    EXPECT_EQ(run("shutdown 3 5"), "ok");
    reply = keepAlive();
    EXPECT_EQ(reply[off::warningNode], 3);
    EXPECT_EQ(reply[off::dryerStatus188] & 0x40, 0);
    EXPECT_EQ(run("run on"), "ok");

    EXPECT_EQ(run("dryer tower3"), "ok");
    reply = keepAlive();
    EXPECT_EQ(reply[off::setupByte4], 2);
    EXPECT_EQ(reply[off::fanHeaterCount], 4);
    EXPECT_EQ(run("dryer roundbin 3"), "ok");
    reply = keepAlive();
    // The mask keeps bits 7 and 5; this dryer type must have bit 5 set and bit 7 clear.
    EXPECT_EQ(reply[off::dryerType225] & 0xA0, 0x20);
    EXPECT_EQ(reply[off::fanHeaterCount], 2);
    EXPECT_EQ(run("fan-heaters 1"), "ok");
    // The byte is one below the number given: fan-heaters 1 reads back as 0, as roundbin 3 read
    // back as 2 above.
    EXPECT_EQ(keepAlive()[off::fanHeaterCount], 0);
}

TEST_F(SimulatorTest, RawBytesSetGetAndUnpin)
{
    // Addresses are decimal, values decimal or 0x hex, and get answers in hex. 300 is 0x012C, so
    // set16 stores 2C 01, low byte first, while setbe16 stores the high byte first.
    EXPECT_EQ(run("set 188 0x80"), "ok");
    EXPECT_EQ(run("set16 81 300"), "ok");
    EXPECT_EQ(run("setbe16 189 0x00C8"), "ok");
    EXPECT_EQ(run("get 188"), "ok 80");
    EXPECT_EQ(run("get 81 2"), "ok 2C 01");
    // Gives the model five seconds in which it could overwrite the bytes; the pinned values must
    // still be in the reply.
    now += 5000;
    const Bytes reply = keepAlive();
    EXPECT_EQ(reply[188], 0x80) << "pinned against the model";
    EXPECT_EQ(simtest::statusLe16(reply, 81), 300);
    EXPECT_EQ(simtest::statusBe16(reply, 189), 200);
    // Both bytes of the 16-bit value have to be released, hence the length of 2.
    EXPECT_EQ(run("unpin 81 2"), "ok");
    now += 1000;
    EXPECT_NE(simtest::statusLe16(keepAlive(), 81), 300);
}

TEST_F(SimulatorTest, BadCommandsAreRefusedWithAReason)
{
    // Many entries sit just past a limit: settable bytes end at 328, so set 329 and a two-byte get
    // at 328 are refused; a fragment must be shorter than 331 bytes; 256 and 70000 do not fit one
    // and two bytes.
    const char* bad[] = {
        "",        "frobnicate", "warn 14",        "warn 256 1",      "warn x 1",      "silence",
        "silence -1", "bad-crc",  "bad-crc many",   "fragment 2 331", "fragment 2 0",  "dryer tower4",
        "dryer tower1 5", "fan-heaters 5", "run maybe", "set 329 1",  "set 3 256",     "set16 71 70000",
        "get 328 2", "unpin",    "model",          "noise 1.5",     "split 1 x",    "split 1 20000",
    };
    for (const char* command : bad) {
        SCOPED_TRACE(command);
        // rfind with position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(run(command).rfind("error ", 0), 0u);
    }
    // Read as octal, 010 would be address 8 rather than 10.
    EXPECT_EQ(run("get 010"), run("get 10")) << "no octal";
    EXPECT_EQ(run("help").rfind("ok commands:", 0), 0u);
    EXPECT_FALSE(simulator.quitRequested());
    EXPECT_EQ(run("quit"), "ok");
    EXPECT_TRUE(simulator.quitRequested());
}

TEST_F(SimulatorTest, ModelRunsByTheClockTimesTheSpeed)
{
    simulator.setSpeed(10.0);
    // Ticking before the command fixes the starting time, so that only the later 1000 ms counts
    // against the setting.
    simulator.tick(now);
    simulator.onFrame(simtest::commandFrame({{0x01A, {1, 0}}}), now);
    simulator.tick(now + 1000);
    // The command sets 1 and 0, that is 60 seconds. One second at speed 10 takes off ten, leaving
    // 50.
    EXPECT_EQ(model.byte(off::outOfGrainRemaining) * 60 + model.byte(off::outOfGrainRemaining + 1), 50);
}

// The log lines the simulator writes are the lines the harness reads.
TEST(FrameLogFormat, HarnessReadsWhatTheSimulatorWrites)
{
    const std::string dir = simtest::makeTempDir("framelog");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/frames.log";
    {
        // The inner block destroys the simulator and then the log before the file is read; the
        // simulator holds a pointer to the log, so the log is declared first.
        sim::FrameLog log;
        ASSERT_TRUE(log.open(path, nullptr));
        sim::DryerModel model;
        sim::Simulator simulator(model, &log);
        simulator.onFrame(simtest::keepAliveFrame(), 5000);
        simulator.onFrame(simtest::commandFrame({{0x045, {0xB4, 0x00}}, {0x035, {5, 14, 7, 3, 16}}}), 5350);
        simulator.execute("warn 1 2", 5400);
        simulator.onFrame(simtest::resyncFrame(), 5700);
        simulator.onFrame({0x07, 0x00, 0x01}, 6050);
    }
    const auto frames = simtest::readLogFile(path);
    ASSERT_EQ(frames.size(), 4u) << "notes are skipped";
    EXPECT_EQ(frames[0].kind, simtest::LoggedKind::keepAlive);
    EXPECT_EQ(frames[0].monoMs, 5000);
    EXPECT_EQ(frames[0].bytes, simtest::keepAliveFrame());
    // A stamp such as 2024-01-01T00:00:00.000 has 23 characters, milliseconds included.
    EXPECT_EQ(frames[0].wallClock.size(), 23u) << frames[0].wallClock;

    EXPECT_EQ(frames[1].kind, simtest::LoggedKind::command);
    ASSERT_EQ(frames[1].items.size(), 2u);
    ASSERT_TRUE(frames[1].item(0x035));
    EXPECT_EQ(frames[1].item(0x035)->value, (Bytes{5, 14, 7, 3, 16}));
    EXPECT_EQ(frames[1].item(0x045)->value, (Bytes{0xB4, 0x00}));
    EXPECT_NE(frames[1].line.find(" 045:B400 "), std::string::npos) << frames[1].line;

    EXPECT_EQ(frames[2].kind, simtest::LoggedKind::resync);
    EXPECT_EQ(frames[3].kind, simtest::LoggedKind::malformed);
    EXPECT_EQ(frames[3].reason, "short");
    EXPECT_EQ(frames[3].bytes, (Bytes{0x07, 0x00, 0x01}));

    // Three lines the parser must refuse: a note, a hex string with a non-hex digit, and an
    // unknown kind of frame.
    simtest::LoggedFrame f;
    EXPECT_FALSE(simtest::parseLogLine("# 1 2024-01-01T00:00:00.000 start", &f));
    EXPECT_FALSE(simtest::parseLogLine("12 2024-01-01T00:00:00.000 keepalive hex=07Z0", &f));
    EXPECT_FALSE(simtest::parseLogLine("12 2024-01-01T00:00:00.000 bogus hex=07", &f));
    std::filesystem::remove_all(dir);
}
