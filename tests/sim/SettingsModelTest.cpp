// The simulated Display I/O with the settings items: setpoints sent become the knob's
// working copies, the knob's own bits of byte 159 stay the dryer's, the knob moves the
// selected setpoint within 0 to 100 and announces itself, and the report shows it all.
#include "link/DryerState.h"
#include "tests/support/SimHarness.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

namespace off = dryer::off;
using simtest::Bytes;

namespace {

// The fixture drives model through simulator with a clock that moves only by hand. send() delivers
// one command frame, gathers in one buffer whatever the simulator has due at that same moment,
// then advances now by 350 ms; run() passes a control command at the current time and returns its
// text reply. Since simulator works on this model, a test can check an effect in the status bytes,
// in the report or directly in model.
class SettingsModelTest : public ::testing::Test {
protected:
    sim::DryerModel model;
    sim::Simulator simulator{model, nullptr};
    int64_t now = 10000;
    Bytes send(const std::vector<simtest::LoggedItem>& items)
    {
        simulator.onFrame(simtest::commandFrame(items), now);
        Bytes line;
        for (const sim::Outgoing& o : simulator.takeDue(now))
            line.insert(line.end(), o.bytes.begin(), o.bytes.end());
        now += 350;
        return line;
    }
    std::string run(const std::string& command) { return simulator.execute(command, now); }
};

} // namespace

TEST_F(SettingsModelTest, SettingsItemsEchoAndShowInTheReport)
{
    model.setFrozen(true);
    // Two-byte values in these items go high byte first: 0x0CE carries 0x00 0x50, which reads back
    // as 80.
    const Bytes status = send({{0x008, {1}},
                               {0x0BB, {0x06}},
                               {0x101, {0x10}},
                               {0x061, {4}},
                               {0x066, {0x03}},
                               {0x032, {0x9B}},
                               {0x0CE, {0x00, 0x50}},
                               {0x0D0, {0x00, 0x0A}},
                               {0x09D, {61}}});
    ASSERT_TRUE(simtest::statusCrcGood(status));
    EXPECT_EQ(status[off::dryingMode], 1);
    EXPECT_EQ(status[off::moistureControlMode], 0x06);
    EXPECT_EQ(simtest::statusBe16(status, off::unloadRateMax), 80);
    EXPECT_EQ(status[off::meterRollSpeed + 2], 61);
    EXPECT_EQ(status[off::meterRollSetpoint + 1], 61) << "the sent main setpoint is the knob's too";
    // Item 0x061 gives the 4 in the differential list and item 0x066 the 3 in the burner list.
    // Only the middle meter roll number was sent, so 80 and 20 are the high and low setpoints the
    // model starts with.
    EXPECT_EQ(run("settings"), "ok mode=1 control=0x06 bits257=0x10 setting224=0x00 options=0x00 "
                               "burner=0,0,0,0,3,0 differential=3,3,3,4,3,3 manager=0x9B unload=80/10 "
                               "meterroll=80/61/20 select=1");
}

TEST_F(SettingsModelTest, TheKnobMovesTheSelectedSetpointAndAnnouncesItself)
{
    model.setFrozen(true);
    const uint8_t before = model.byte(off::meterRollModeBits);
    // The main setpoint starts at 50, so five steps up give 55.
    EXPECT_EQ(run("knob up 5"), "ok setpoint=55"); // main
    EXPECT_EQ(model.byte(off::meterRollSpeed + 2), 55);
    EXPECT_EQ(model.byte(off::meterRollSetpoint + 1), 55);
    // XOR with the earlier byte tests that bit 0x80 changed, whichever value it had before the
    // turn.
    EXPECT_NE((model.byte(off::meterRollModeBits) ^ before) & 0x80, 0);
    EXPECT_EQ(run("knob select"), "ok select=2");
    // High starts at 80, so 50 steps would reach 130 without the cap.
    EXPECT_EQ(run("knob up 50"), "ok setpoint=100") << "high, capped";
    EXPECT_EQ(run("knob select"), "ok select=0");
    // Selection has wrapped from 2 to 0, the low setpoint. It starts at 20, and 30 steps down
    // would give -10.
    EXPECT_EQ(run("knob down 30"), "ok setpoint=0") << "low, not below 0";
    EXPECT_EQ(model.byte(off::meterRollSetpoint + 2), 0);
    EXPECT_EQ(run("knob sideways").rfind("error", 0), 0u);
    EXPECT_EQ(run("knob up 0").rfind("error", 0), 0u);

    // The terminal's selection keeps the knob's activity bit.
    const uint8_t activity = model.byte(off::meterRollModeBits) & 0xC0;
    // The knob left selection 0, so sending 1 is a real change. The sent byte has both 0xC0 bits
    // clear, and they must still keep the model's values.
    send({{0x09F, {0x01}}});
    EXPECT_EQ(model.byte(off::meterRollModeBits), activity | 0x01);
}
