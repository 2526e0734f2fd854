// The simulated Display I/O's switch inputs, light outputs and output voltage, as the
// status frame carries them.
#include "link/DryerState.h"
#include "tests/support/SimHarness.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

namespace off = dryer::off;
using simtest::Bytes;

namespace {

// The clock is the plain member now, so no test waits in real time. The model is declared before
// the simulator, which is built on it, and so is constructed first and destroyed last.
class DiagnosticsSim : public ::testing::Test {
protected:
    sim::DryerModel model{sim::DryerVariant::tower2, 3};
    sim::Simulator simulator{model, nullptr};
    int64_t now = 10000;

    // The status frame that answers the terminal's next frame.
    Bytes answer(const Bytes& frame = simtest::keepAliveFrame())
    {
        // The frame goes in and the answer is collected at the same instant. The pieces due are
        // joined into one line, and the clock then moves on by one 350 ms cycle for the next call.
        simulator.onFrame(frame, now);
        Bytes line;
        for (const sim::Outgoing& o : simulator.takeDue(now))
            line.insert(line.end(), o.bytes.begin(), o.bytes.end());
        now += 350;
        return line;
    }
    std::string run(const std::string& command) { return simulator.execute(command, now); }
    static bool bitOf(const Bytes& frame, int offset, int bit) { return frame.at(static_cast<size_t>(offset)) >> bit & 1; }
};

} // namespace

TEST_F(DiagnosticsSim, EachSwitchIsOneBitOfTheFrame)
{
    // The offset is the byte in the status frame and bit 0 is the lowest bit, so {"J3-05", 182, 7}
    // expects 0x80 to flip in byte 182.
    struct Case {
        const char* pin;
        int offset, bit;
    };
    // The board's wiring: one case per byte and the ends of each connector.
    const Case cases[] = {{"J3-04", 182, 0}, {"J3-05", 182, 7}, {"J4-02", 182, 1}, {"J4-03", 181, 7},
                          {"J5-01", 181, 0}, {"J5-02", 180, 7}, {"J5-09", 180, 0}, {"J6-01", 179, 7},
                          {"J6-08", 179, 0}, {"J6-09", 183, 0}, {"mr-push", 183, 4}, {"mr-right", 183, 6},
                          {"dip-manual", 183, 1}, {"dip-defaults", 183, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin);
        // A toggle needs no known starting position: XOR of the frames before and after leaves
        // just the bits that moved, and the other four switch bytes must give 0.
        const Bytes before = answer();
        ASSERT_EQ(run(std::string("switch ") + c.pin + " toggle"), "ok");
        const Bytes after = answer();
        ASSERT_EQ(after.size(), 331u);
        for (int o = 179; o <= 183; ++o) {
            const uint8_t changed = before[static_cast<size_t>(o)] ^ after[static_cast<size_t>(o)];
            EXPECT_EQ(changed, o == c.offset ? 1u << c.bit : 0u) << "byte " << o;
        }
        // Off and on set a level whatever the toggle left behind, so both are checked as absolute
        // values.
        ASSERT_EQ(run(std::string("switch ") + c.pin + " off"), "ok");
        EXPECT_FALSE(bitOf(answer(), c.offset, c.bit));
        ASSERT_EQ(run(std::string("switch ") + c.pin + " on"), "ok");
        EXPECT_TRUE(bitOf(answer(), c.offset, c.bit));
        EXPECT_NE(run("switches").find(c.pin), std::string::npos);
    }
    for (const char* bad : {"switch J3-01 on", "switch J7-01 on", "switch J3-04", "switch J3-04 maybe", "switch"})
        EXPECT_EQ(run(bad).rfind("error", 0), 0u) << bad;
}

TEST_F(DiagnosticsSim, LightOutputsFollowTheRunningDryerUnlessForced)
{
    run("model off");
    // Running, continuous flow, three fan/heaters: their fans, the fill or the unload, START.
    Bytes f = answer();
    EXPECT_TRUE(bitOf(f, 240, 3)) << "J2-05 FAN 1";
    EXPECT_TRUE(bitOf(f, 240, 5)) << "J2-03 FAN 2";
    EXPECT_TRUE(bitOf(f, 240, 7)) << "J2-01 FAN 3";
    EXPECT_FALSE(bitOf(f, 239, 6)) << "J1-07 FAN 4 is not configured";
    EXPECT_TRUE(bitOf(f, 240, 0)) << "J2-08 START";
    EXPECT_EQ(f[177], 0);
    EXPECT_EQ(f[178], 0);

    // Each force goes against what the running dryer shows: J1-01 was dark and is lit, J2-05 (fan
    // 1) was lit and goes dark. A short is reported apart, in byte 178, at the same bit 7 that
    // J2-01 has in byte 240.
    ASSERT_EQ(run("light J1-01 activated on"), "ok");
    ASSERT_EQ(run("light J2-05 activated off"), "ok");
    ASSERT_EQ(run("light J2-01 shorted on"), "ok");
    f = answer();
    EXPECT_TRUE(bitOf(f, 239, 0));
    EXPECT_FALSE(bitOf(f, 240, 3));
    EXPECT_EQ(f[178], 0x80);
    EXPECT_EQ(f[177], 0x00);
    EXPECT_NE(run("lights").find("activated=J1-01,"), std::string::npos);
    EXPECT_NE(run("lights").find(" shorted=J2-01"), std::string::npos);

    ASSERT_EQ(run("run off"), "ok");
    f = answer();
    EXPECT_EQ(f[239], 0x01) << "only the forced output stays on";
    EXPECT_EQ(f[240], 0x00);
    // Auto hands an output back to the dryer, which is stopped here, so byte 239 falls from 0x01
    // to 0. A short has no auto, just on or off.
    ASSERT_EQ(run("light J1-01 activated auto"), "ok");
    ASSERT_EQ(run("light J2-05 activated auto"), "ok");
    EXPECT_EQ(answer()[239], 0x00);
    EXPECT_EQ(run("light J2-09 activated on").rfind("error", 0), 0u);
    EXPECT_EQ(run("light J1-01 shorted auto").rfind("error", 0), 0u);
}

TEST_F(DiagnosticsSim, TheOutputSitsAtTheLimitTheTerminalAdjusts)
{
    ASSERT_EQ(run("voltage max 200"), "ok");
    ASSERT_EQ(run("voltage min 51"), "ok");
    Bytes f = answer();
    EXPECT_EQ(f[236], 200);
    EXPECT_EQ(f[237], 51);
    // counterControl 1: the maximum; 2: the minimum; 0: by the meter-roll speed again.
    answer(simtest::commandFrame({{0x0EE, {1}}}));
    // The output is the limit's share of 255 on a scale of 10: 200 / 255 * 10 = 7.84, and 52 / 255
    // * 10 = 2.04 below.
    EXPECT_EQ(run("voltages"), "ok min=51 max=200 control=1 output=7.84");
    answer(simtest::commandFrame({{0x0EE, {2}}, {0x0ED, {52}}}));
    EXPECT_EQ(run("voltages"), "ok min=52 max=200 control=2 output=2.04");
    answer(simtest::commandFrame({{0x0EE, {0}}}));
    // Only the start of the answer is compared, because the output now depends on the meter-roll
    // speed.
    EXPECT_EQ(run("voltages").rfind("ok min=52 max=200 control=0 output=", 0), 0u);
    EXPECT_EQ(run("voltage max 256").rfind("error", 0), 0u);
    EXPECT_EQ(run("voltage mid 10").rfind("error", 0), 0u);
}
