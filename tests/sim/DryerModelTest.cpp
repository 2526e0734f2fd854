/*
 * Drives the simulated dryer by direct calls, without a link or a real clock. Settings go in as
 * raw item bytes, simulated time moves only when a test advances it, and the results are read back
 * from the status image at the same offsets the terminal uses. Each test builds its own models, so
 * the tests share no state and can run in any order. Within a test the order matters: a timer or
 * temperature is checked against the exact time advanced since the last write.
 */
#include "link/Crc16.h"
#include "sim/DryerModel.h"
#include "link/DryerState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using sim::DryerModel;
using sim::DryerVariant;
namespace off = dryer::off;

namespace {

// The bytes are passed on as given, so the caller picks the byte order of the item: the plenum
// setpoint at 0x045 goes low byte first ({0x96, 0x00} is 150), the moisture setpoint at 0x0C7 high
// byte first ({0, 125} is 12.5 %).
void apply(DryerModel& m, uint16_t address, std::vector<uint8_t> bytes)
{
    m.applyItem(address, bytes.data(), bytes.size());
}

// 331 bytes are the 329 of the image and the two of the CRC; the buffer must have the full size
// before the model fills it.
std::vector<uint8_t> frameOf(const DryerModel& m)
{
    std::vector<uint8_t> frame(331);
    m.statusFrame(frame.data());
    return frame;
}

// Fan/heaters count from 1. The cast to int16_t keeps a temperature below zero negative instead of
// turning it into a value near 65535.
int plenumTemp(const DryerModel& m, int fanHeater) { return static_cast<int16_t>(m.le16(off::fanHeaterEntry(off::plenumTemp, fanHeater, 2))); }

// Timers are two bytes, minutes and then seconds: {10, 0} reads as 600.
int mmss(const DryerModel& m, int offset) { return m.byte(offset) * 60 + m.byte(offset + 1); }

// Two bytes each, minutes and seconds. A running batch counts these down, so they can't be
// expected to keep what was written.
constexpr int kBatchRemainingItems[] = {0x009, 0x00E, 0x013, 0x0FC};

} // namespace

TEST(DryerModel, StatusFrameIsTheImageWithItsCrc)
{
    DryerModel m;
    const auto frame = frameOf(m);
    EXPECT_TRUE(dryer::crcMatches(frame.data(), 329));
    EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 329, m.image().begin()));
}

// Every item of the table, written with its own values and then left to a running
// dryer for two minutes: the status frame still carries what the terminal wrote,
// so every pending write of the terminal gets its echo.
TEST(DryerModel, EveryCommandItemIsStoredAndStaysThroughTheModel)
{
    DryerModel m(DryerVariant::tower2);
    std::map<int, uint8_t> expected;
    for (size_t i = 0; i < dryer::kItemCount; ++i) {
        const dryer::ItemDef& def = dryer::kItems[i];
        std::vector<uint8_t> value;
        // The pattern differs from item to item and from byte to byte, so a value stored at a
        // wrong offset is likely to show. It stays within 0 to 49, which is also valid as minutes
        // or seconds. Item 4, byte 1 gets (52 + 5 + 1) % 50 = 8.
        for (int j = 0; j < def.length; ++j)
            value.push_back(static_cast<uint8_t>((i * 13 + j * 5 + 1) % 50));
        if (def.address == off::dryingMode)
            value = {0};
        // This is a code and not a count: 3 stands for four fan/heaters.
        if (def.address == off::fanHeaterCount)
            value = {3};
        // Bits set here act on other bytes of the frame; 0x08, for one, holds the bushel counter
        // at zero.
        if (def.address == off::counterControl)
            value = {0x00};
        apply(m, def.address, value);
        // Expectations are kept per byte, so where items overlap the later write is the one
        // expected, as it is in the image.
        for (int j = 0; j < def.length; ++j)
            expected[def.address + j] = value[j];
    }
    // The running values of the batch timers are restart values, not settings.
    for (int address : kBatchRemainingItems)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(m.byte(address + j), expected[address + j]) << "restart value at " << address;
    // Checked above before any time passed, they are dropped now, before the clock runs.
    for (int address : kBatchRemainingItems) {
        expected.erase(address);
        expected.erase(address + 1);
    }

    m.advance(120.0);
    const auto frame = frameOf(m);
    for (const auto& [offset, value] : expected)
        EXPECT_EQ(frame[offset], value) << "offset " << offset;
}

TEST(DryerModel, PlenumFollowsItsSetpointWithTheBurnerCyclingInTheDifferential)
{
    struct Case {
        int setpoint;
        int differential;
    };
    for (const Case c : {Case{150, 4}, Case{150, 20}, Case{220, 10}}) {
        SCOPED_TRACE(testing::Message() << c.setpoint << " F, differential " << c.differential);
        DryerModel m(DryerVariant::tower1, 2);
        // Low byte first: 220 goes out as {0xDC, 0x00}.
        apply(m, 0x045, {static_cast<uint8_t>(c.setpoint & 0xFF), static_cast<uint8_t>(c.setpoint >> 8)});
        apply(m, 0x064, {static_cast<uint8_t>(c.differential)});
        // Three minutes to reach the setpoint, so that the warm-up doesn't count as swing.
        m.advance(180.0);
        // Start values outside any expected temperature, so the first sample replaces both.
        int low = 1000, high = -1000;
        bool sawOn = false, sawOff = false;
        const int burnerByte = off::fanHeaterEntry(off::fanHeaterInfo131, 1, 1);
        // 1200 steps of 0.1 s watch two minutes, finely enough to catch the turning points of the
        // burner.
        for (int i = 0; i < 1200; ++i) {
            m.advance(0.1);
            low = std::min(low, plenumTemp(m, 1));
            high = std::max(high, plenumTemp(m, 1));
            (m.byte(burnerByte) & 0x02 ? sawOn : sawOff) = true;
        }
        EXPECT_TRUE(sawOn && sawOff) << "the burner cycles";
        // Half the differential to each side, plus 3 degrees for overshoot: 150 with 20 may range
        // from 137 to 163 and must swing by at least 10. With 4 it is 145 to 155 and at least 2.
        EXPECT_GE(low, c.setpoint - c.differential / 2 - 3);
        EXPECT_LE(high, c.setpoint + c.differential / 2 + 3);
        EXPECT_GE(high - low, c.differential / 2) << "swing follows the differential";
        // Fan/heater #2 keeps its own setpoint of 180.
        EXPECT_NEAR(plenumTemp(m, 2), 180, 10);
    }
}

TEST(DryerModel, HighFireWhileFarBelowTheSetpoint)
{
    DryerModel m(DryerVariant::tower1, 1);
    apply(m, 0x045, {240, 0});
    // Half a second is too short to warm up, so the plenum is still far below 240.
    m.advance(0.5);
    const uint8_t status = m.byte(off::fanHeaterEntry(off::fanHeaterStatus, 1, 1));
    EXPECT_EQ(status & 0x07, 0x07) << "fan turning, burner on, high fire";
    m.advance(300.0);
    EXPECT_GT(plenumTemp(m, 1), 225);
}

TEST(DryerModel, OutOfGrainSetpointRestartsTheTimer)
{
    DryerModel m;
    ASSERT_TRUE(m.loading()); // a fresh dryer starts by filling
    m.advance(20.0);
    // Writing the setpoint also reloads the remaining time, even though 20 s have already run.
    apply(m, 0x01A, {10, 0});
    EXPECT_EQ(mmss(m, off::outOfGrainRemaining), 600);
    EXPECT_EQ(m.byte(off::timerRunBits) & 0x80, 0x80);
    // The timer shows whole seconds rounded up: 600 - 5.05 = 594.95 reads 595. The extra 0.05 s
    // keeps the check off the exact second, where rounding could tip either way.
    m.advance(5.05);
    EXPECT_EQ(mmss(m, off::outOfGrainRemaining), 595);
    EXPECT_EQ(mmss(m, off::outOfGrainSetpoint), 600);
}

TEST(DryerModel, FillCycleStopsTheTimerWhenFullAndLoadsAgain)
{
    DryerModel m;
    bool sawFull = false, sawReload = false;
    // At most 20 simulated minutes; the loop ends early once the dryer has been full and loads
    // again.
    for (int i = 0; i < 20 * 60 && !sawReload; ++i) {
        m.advance(1.0);
        const bool filling = m.byte(off::timerRunBits) & 0x80;
        if (!filling) {
            sawFull = true;
            EXPECT_EQ(mmss(m, off::outOfGrainRemaining), 480) << "a stopped timer waits at its setpoint";
            EXPECT_EQ(m.byte(off::dryerStatus171) & 0x80, 0x80) << "fill stopped";
        } else if (sawFull) {
            // The first filling doesn't count, since a reload needs a full dryer before it.
            sawReload = true;
            EXPECT_EQ(m.byte(off::dryerStatus171) & 0x80, 0x00) << "fill running";
        }
    }
    EXPECT_TRUE(sawFull);
    EXPECT_TRUE(sawReload);
}

TEST(DryerModel, StagedBatchRunsItsTimersAndCountsBatches)
{
    DryerModel m;
    apply(m, 0x00B, {0, 10}); // dry 0:10
    apply(m, 0x010, {0, 5});  // cool 0:05
    apply(m, 0x015, {0, 4});  // unload 0:04
    EXPECT_EQ(mmss(m, off::batchTimer1Remaining), 10) << "an idle timer shows its setpoint";
    apply(m, 0x008, {1});
    EXPECT_EQ(m.batchStage(), 1);
    EXPECT_EQ(m.byte(off::batchTimer1State) & 1, 1);
    // The whole batch takes 10 + 5 + 4 = 19 s. The checks fall at 3.05 s (dry), 10.05 s and 11.05
    // s (cool) and 19.55 s, when the next batch is already drying.
    m.advance(3.05);
    EXPECT_EQ(mmss(m, off::batchTimer1Remaining), 7);
    m.advance(7.0);
    EXPECT_EQ(m.batchStage(), 2) << "dry ends, cool begins";
    EXPECT_EQ(mmss(m, off::batchTimer1Remaining), 10);
    EXPECT_EQ(m.byte(off::batchTimer2State) & 1, 1);
    m.advance(1.0);
    EXPECT_FALSE(m.burnerOn(1)) << "no heat while cooling";
    EXPECT_EQ(m.be16(off::batchCounter), 0);
    m.advance(8.5);
    EXPECT_EQ(m.be16(off::batchCounter), 1) << "after unload the batch is counted";
    EXPECT_EQ(m.batchStage(), 1);

    apply(m, 0x008, {0});
    EXPECT_EQ(m.batchStage(), 0);
    EXPECT_EQ(m.byte(off::batchTimer1State), 0);
}

TEST(DryerModel, TwoStageBatchRunsLowHeatAfterHighHeat)
{
    DryerModel m;
    // Bit 0x02 adds the low-heat stage. It is stage 4 by number but follows stage 1: after 2 s of
    // high heat, 1 s of its 30 is gone at 3 s.
    apply(m, 0x101, {0x02});
    apply(m, 0x00B, {0, 2});
    apply(m, 0x0FE, {0, 30});
    apply(m, 0x008, {1});
    m.advance(3.0);
    EXPECT_EQ(m.batchStage(), 4);
    EXPECT_EQ(mmss(m, off::batchTimer4Remaining), 29);
}

// The terminal restarts a stage by writing its running value (the setpoint) and
// keeps writing until the frame shows exactly that value: the echo must be there in
// the very next frame and stay for the rest of that second.
TEST(DryerModel, RestartOfABatchStageEchoesTheRestartValue)
{
    DryerModel m;
    apply(m, 0x008, {1});
    // The extra 0.3 s puts the restart in the middle of a second, where a countdown tied to the
    // old second would drop too early.
    m.advance(100.3);
    apply(m, 0x00B, {45, 0});
    apply(m, 0x009, {45, 0});
    EXPECT_EQ(m.byte(off::batchTimer1Remaining), 45);
    EXPECT_EQ(m.byte(off::batchTimer1Remaining + 1), 0);
    // 0.9 s after the restart the full 45:00 still shows; at 1.1 s it has dropped by one.
    m.advance(0.9);
    EXPECT_EQ(mmss(m, off::batchTimer1Remaining), 45 * 60);
    m.advance(0.2);
    EXPECT_EQ(mmss(m, off::batchTimer1Remaining), 45 * 60 - 1);

    // Restarting the cool stage makes it the running stage.
    apply(m, 0x00E, {0, 30});
    EXPECT_EQ(m.batchStage(), 2);
    EXPECT_EQ(mmss(m, off::batchTimer2Remaining), 30);
}

TEST(DryerModel, BushelsAreCountedAndZeroedOnRequest)
{
    DryerModel m(DryerVariant::tower1);
    // The unload bushels setup's multiplier starts where a dryer's can be: 50 to 150 %.
    EXPECT_GE(m.byte(off::bushelSetup163), 50);
    EXPECT_LE(m.byte(off::bushelSetup163), 150);
    m.advance(60.0);
    const uint32_t before = m.le32(off::totalBushelCounter);
    // The counter holds bushels x 3600, so it grows by the hourly rate each second: 1000 bushels
    // an hour add 10000 in 10 s.
    const int bph = m.be16(off::bushelsPerHour);
    ASSERT_GT(bph, 100);
    m.advance(10.0);
    const uint32_t gained = m.le32(off::totalBushelCounter) - before;
    EXPECT_NEAR(static_cast<double>(gained), bph * 10.0, bph * 10.0 * 0.05) << "counted in bushels x 3600";

    apply(m, 0x0EE, {0x08});
    EXPECT_EQ(m.le32(off::totalBushelCounter), 0u);
    m.advance(5.0);
    EXPECT_EQ(m.le32(off::totalBushelCounter), 0u) << "held at zero while the bit is set";
    apply(m, 0x0EE, {0x00});
    m.advance(5.0);
    EXPECT_GT(m.le32(off::totalBushelCounter), 0u);
}

TEST(DryerModel, MoistureControlHoldsTheSetpointWithTheMeterRoll)
{
    DryerModel m;
    // Three simulated hours let the control settle. Moistures are in tenths of a percent, so 155
    // with a tolerance of 8 means 15.5 % give or take 0.8.
    m.advance(3 * 3600.0);
    EXPECT_NEAR(m.be16(off::moistureOut), 155, 8);
    const double speedAt155 = m.meterRollPercent();
    apply(m, 0x0C7, {0, 125}); // 12.5 %
    m.advance(3 * 3600.0);
    EXPECT_NEAR(m.be16(off::moistureOut), 125, 8);
    EXPECT_LT(m.meterRollPercent(), speedAt155) << "drier grain needs a slower meter roll";
    EXPECT_EQ(m.byte(off::value245), static_cast<int>(std::lround(m.meterRollPercent())));
    const int in = m.be16(off::moistureIn);
    EXPECT_GE(in, 140);
    EXPECT_LE(in, 300);
}

TEST(DryerModel, StoppedDryerCoolsDownAndSaysSo)
{
    DryerModel m;
    m.setRunning(false);
    m.advance(600.0);
    EXPECT_EQ(m.byte(off::dryerStatus171), 0xA0);
    EXPECT_EQ(m.byte(off::dryerStatus172) & 1, 0);
    EXPECT_EQ(m.byte(off::dryerStatus188) & 0x40, 0);
    EXPECT_EQ(m.byte(off::fanHeaterEntry(off::fanHeaterInfo131, 1, 1)), 0);
    EXPECT_LT(plenumTemp(m, 1), 80);
    m.setRunning(true);
    // After ten minutes of cooling the plenum is far below its setpoint, so the burner lights
    // within a second.
    m.advance(1.0);
    EXPECT_EQ(m.byte(off::dryerStatus188) & 0x40, 0x40);
    EXPECT_TRUE(m.burnerOn(1));
}

TEST(DryerModel, VariantsSetModulesTypeAndFanHeaters)
{
    // A count of 0 takes the variant's own number of fan/heaters. The code isn't the count: four
    // have code 3, three have code 2.
    struct Case {
        DryerVariant variant;
        int fanHeaters;
        uint8_t modules, typeBits, code;
    };
    const Case cases[] = {
        {DryerVariant::tower1, 0, 0, 0x80, 1}, {DryerVariant::tower2, 0, 1, 0x80, 2},
        {DryerVariant::tower3, 0, 2, 0x80, 4}, {DryerVariant::roundBin, 0, 0, 0x20, 0},
        {DryerVariant::tower3, 4, 2, 0x80, 3}, {DryerVariant::roundBin, 3, 0, 0x20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << sim::variantName(c.variant) << " " << c.fanHeaters);
        // Starting from another variant shows that the change replaces the old modules, type and
        // fan/heaters.
        DryerModel m(DryerVariant::tower1);
        m.setVariant(c.variant, c.fanHeaters);
        EXPECT_EQ(m.byte(off::setupByte4), c.modules);
        EXPECT_EQ(m.byte(off::dryerType225) & 0xA0, c.typeBits);
        EXPECT_EQ(m.byte(off::fanHeaterCount), c.code);
        m.advance(1.0);
        const int count = sim::fanHeatersForCode(c.code);
        // The frame has room for six; the entries beyond the configured count must read exactly 0.
        for (int n = 1; n <= 6; ++n) {
            if (n <= count)
                EXPECT_GT(plenumTemp(m, n), 40) << "fan/heater " << n;
            else
                EXPECT_EQ(plenumTemp(m, n), 0) << "fan/heater " << n;
        }
    }
    // There is no code for five, so the round trip leaves it out and setting it is refused below.
    for (int count : {1, 2, 3, 4, 6})
        EXPECT_EQ(sim::fanHeatersForCode(sim::fanHeaterCodeFor(count)), count);
    DryerModel m;
    EXPECT_FALSE(m.setFanHeaters(5));
    EXPECT_FALSE(m.setFanHeaters(0));
    sim::DryerVariant v;
    EXPECT_FALSE(sim::parseVariant("tower4", &v));
    ASSERT_TRUE(sim::parseVariant("roundbin", &v));
    EXPECT_EQ(v, DryerVariant::roundBin);
}

TEST(DryerModel, PinnedBytesAreLeftAloneUntilUnpinned)
{
    DryerModel m;
    const uint8_t hot[] = {0x2C, 0x01}; // 300 F
    // Pinned, the bytes outlast the model's own updates. Once unpinned, the next advance writes
    // the simulated temperature over the 300.
    ASSERT_TRUE(m.setBytes(off::fanHeaterEntry(off::plenumTemp, 1, 2), hot, 2, true));
    m.advance(5.0);
    EXPECT_EQ(plenumTemp(m, 1), 300);
    m.unpinAll();
    m.advance(0.2);
    EXPECT_LT(plenumTemp(m, 1), 250);
    // The image ends at offset 328, so a write that starts at 329 is refused.
    EXPECT_FALSE(m.setBytes(329, hot, 2, false)) << "the CRC is not part of the image";
}

TEST(DryerModel, FrozenModelOnlyStoresItems)
{
    DryerModel m;
    m.setFrozen(true);
    const auto before = m.image();
    m.advance(60.0);
    EXPECT_EQ(m.image(), before);
    // Freezing stops the passage of time, not the link: a written item is still stored.
    apply(m, 0x045, {0x96, 0x00});
    EXPECT_EQ(m.le16(0x045), 150);
}
