/*
 * Table checks of the shell's screen decisions, made without building a window. The panel, button
 * position and auto-start rules depend on their arguments alone. The moisture control decision
 * instead reads the dryer and decoder state objects, so its loop prepares both before every call.
 * Those objects are global, which is why the loop resets or rewrites what it uses.
 */
#include "shell/ScreenRules.h"

#include "link/DryerState.h"

#include <gtest/gtest.h>

namespace {

using shell::MoistureDecision;
using shell::RightPanel;

// The four expected flags stand for the graph, the status chart, the plenum view and the batch
// timers, in that order.
struct PanelCase {
    uint8_t dryingMode;
    uint8_t graphView;
    RightPanel expected;
};

TEST(RightPanelRule, Table)
{
    const PanelCase cases[] = {
        // Continuous flow: the status chart with the plenum view, or the graph alone.
        {0, 0, {false, true, true, false}},
        {0, 1, {true, false, false, false}},
        // Any batch mode: plenum view and batch timers, whatever the view selection.
        {1, 0, {false, false, true, true}},
        {1, 1, {false, false, true, true}},
        {2, 1, {false, false, true, true}},
        {3, 0, {false, false, true, true}},
        {255, 1, {false, false, true, true}},
    };
    // The int casts in the message matter: a uint8_t would be printed as a character.
    for (const PanelCase& c : cases)
        EXPECT_EQ(shell::rightPanelFor(c.dryingMode, c.graphView), c.expected)
            << "mode " << int(c.dryingMode) << " graph " << int(c.graphView);
}

TEST(MainButtonRule, PositionsWithAndWithoutAutoStart)
{
    // With auto-start the buttons are 115 apart, 10 + 115 * i, to leave room for QS; without it
    // they are 124 apart, 20 + 124 * i. At a width of 105 that leaves gaps of 10 and 19.
    const int withQs[] = {10, 125, 240, 355, 470};
    const int without[] = {20, 144, 268, 392, 516};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shell::mainButtonRect(i, true), QRect(withQs[i], 427, 105, 40)) << i;
        EXPECT_EQ(shell::mainButtonRect(i, false), QRect(without[i], 427, 105, 40)) << i;
    }
    // The fifth button ends at 470 + 105 = 575, so QS at 585 keeps the same gap of 10.
    EXPECT_EQ(shell::mainButtonRect(shell::qsButton, true), QRect(585, 427, 44, 40));
    // With auto-start on, the row and QS never overlap.
    EXPECT_LT(shell::mainButtonRect(shell::moistureButton, true).right(),
              shell::mainButtonRect(shell::qsButton, true).left());
    EXPECT_TRUE(shell::autoStartOn(0x01));
    // Bit 0 alone decides: 0xF1 has it and 0xFE has every bit but that one.
    EXPECT_TRUE(shell::autoStartOn(0xF1));
    EXPECT_FALSE(shell::autoStartOn(0xFE));
}

// One state of the dryer and the decision it must lead to. The first part of the expected decision
// is true in the rows where the screen controls the meter roll, the second is the next step.
struct MoistureCase {
    const char* what;
    uint8_t mode;     // moistureControlMode
    uint8_t modeBits; // modeBits257
    uint8_t drying;   // dryingMode
    uint8_t meterRollStatus;
    uint8_t status179;
    bool locked;
    bool screenControl;
    MoistureDecision expected;
};

TEST(MoistureControlDecision, Table)
{
    using A = MoistureDecision;
    // The low bits of mode give the type and bit 7 is a separate flag, so 0x84 acts like 4. The
    // learning question needs both a non-zero meter roll status and bit 2 of 179: status 5 with
    // 0x04 asks, while 0 with 0x04 or 5 with 0x00 goes straight to the setpoint. In batch mode 1,
    // bit 7 of the type together with bit 6 of 257 leads to the setpoint dialog, even with bits
    // 4-5 set. A lock ends in stop whatever the type.
    const MoistureCase cases[] = {
        {"three-speed, nothing else", 2, 0, 0, 0, 0, false, false, {false, A::nothing}},
        {"type 1, drying mode 3", 1, 0, 3, 0, 0, false, false, {false, A::editGrainTemp3Then2}},
        {"type 1, drying mode 0", 1, 0, 0, 0, 0, false, false, {false, A::editGrainTemp}},
        {"type 1, drying mode 1", 1, 0, 1, 0, 0, false, false, {false, A::editGrainTemp}},
        {"type 3 not learning", 3, 0, 0, 0, 0x04, false, false, {false, A::moistureSetpointDialog}},
        {"type 3 learning", 3, 0, 0, 5, 0x04, false, false, {false, A::askLearningThenSetpoint}},
        {"type 3, roll stopped", 3, 0, 0, 0, 0x04, false, false, {false, A::moistureSetpointDialog}},
        {"type 4", 4, 0, 2, 0, 0, false, false, {false, A::moistureSetpointDialog}},
        {"type 5", 5, 0, 0, 0, 0, false, false, {false, A::editGrainTemp}},
        {"type 7", 7, 0, 0, 0, 0, false, false, {false, A::nothing}},
        {"type 6, batch 1, bits 6 and 7", 0x86, 0x40, 1, 0, 0, false, false, {false, A::moistureSetpointDialog}},
        {"type 6, batch 1, bit 7 without bit 6", 0x86, 0x00, 1, 0, 0, false, false, {false, A::editGrainTemp}},
        {"type 6, batch 1, two-stage", 0x06, 0x02, 1, 0, 0, false, false, {false, A::temperatureScreen}},
        {"bits 4-5 of 257, batch 1", 0x01, 0x10, 1, 0, 0, false, false, {false, A::editGrainTemp}},
        {"bits 4-5 of 257 only in mode 1", 0x04, 0x20, 2, 0, 0, false, false, {false, A::moistureSetpointDialog}},
        {"type 6, continuous flow", 0x06, 0x00, 0, 0, 0, false, false, {false, A::nothing}},
        {"locked", 4, 0, 0, 0, 0, true, false, {false, A::stop}},
        {"meter roll by screen, locked", 4, 0, 0, 0, 0, true, true, {true, A::stop}},
        {"meter roll by screen", 1, 0, 3, 0, 0, false, true, {true, A::editGrainTemp3Then2}},
        {"automatic, type 4 (the simulator's dryer)", 0x84, 0, 0, 0, 0, false, false, {false, A::moistureSetpointDialog}},
        {"type 3, roll running, bit 2 of 179 clear", 3, 0, 0, 5, 0x00, false, false, {false, A::moistureSetpointDialog}},
        {"bits 6 of 257 and 7 of the type, not the two-stage test", 0x83, 0x40, 1, 5, 0x04, false, false,
         {false, A::askLearningThenSetpoint}},
        {"bits 4-5 of 257 and bit 6, batch 1, type bit 7", 0x81, 0x70, 1, 0, 0, false, false,
         {false, A::moistureSetpointDialog}},
    };
    for (const MoistureCase& c : cases) {
        auto& s = dryer::dryerState();
        // Clears the bytes the previous row set, so a row depends on its own five status values.
        s.reset();
        s.status[dryer::off::moistureControlMode] = c.mode;
        s.status[dryer::off::modeBits257] = c.modeBits;
        s.status[dryer::off::dryingMode] = c.drying;
        s.status[dryer::off::meterRollStatus] = c.meterRollStatus;
        s.status[dryer::off::dryerStatus179] = c.status179;
        auto& d = dryer::decoderState();
        // The reset above covers the dryer state only, so both decoder flags are written for every
        // row, zero included.
        d.miscButtonLocked = c.locked ? 1 : 0;
        d.meterRollScreenControl = c.screenControl ? 1 : 0;
        EXPECT_EQ(shell::decideMoistureControl(s, d), c.expected) << c.what;
    }
    // The decoder state is shared with other tests in the program, so the last row's flags are not
    // left behind.
    dryer::decoderState().miscButtonLocked = 0;
    dryer::decoderState().meterRollScreenControl = 0;
}

} // namespace
