// The rules of the service dialogs, as tables: air switch states and texts, the bits
// of the light outputs and switch inputs, the output voltage steps and limits, the
// questions, and the clock entry.
#include "tests/diagnostics/DiagFixture.h"
#include "diagnostics/Diagnostics.h"

#include <bitset>
#include <set>

using namespace diagnostics;
using diagtest::resetState;
namespace off = dryer::off;
using dryer::Item;

namespace {

// Calls the rule functions directly, without a dialog or host. Inputs are received status bytes;
// results are return values, pending bytes and raised item flags.
class Rules : public diagtest::DiagFixture {
protected:
    // Items raised, by address.
    std::set<int> raised()
    {
        // A set ignores the order in which items were raised, so the tests compare which items are
        // sent and not their sequence.
        std::set<int> out;
        for (int i = 0; i < dryer::kItemCount; ++i)
            if (state().flag(static_cast<Item>(i)))
                out.insert(dryer::kItems[i].address);
        return out;
    }
    // Drops the flags but leaves status and pending bytes as they are, so a test can repeat a step
    // under the same conditions and see what that step alone raises. resetState() would lose those
    // conditions.
    void clearFlags()
    {
        for (int i = 0; i < dryer::kItemCount; ++i)
            state().clearFlag(static_cast<Item>(i));
    }
};

} // namespace

TEST_F(Rules, ConfiguredFanHeatersByCode)
{
    // Codes 0 to 4 stand for 1, 2, 3, 4 and 6 fan/heaters: there is no code for five. Codes from 5
    // up are unknown and give 0.
    const int expected[] = {1, 2, 3, 4, 6, 0, 0, 0};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(configuredFanHeaters(static_cast<uint8_t>(code)), expected[code]) << code;
    EXPECT_EQ(configuredFanHeaters(255), 0);
    // Fan/heater #k is byte 107 - k and item 0x06B - k.
    for (int k = 1; k <= 6; ++k) {
        // Numbers start at 1 and the addresses run downward: #1 is byte 106 and item 0x06A, #6 is
        // byte 101 and item 0x065.
        EXPECT_EQ(burnerModeOffset(k), 107 - k);
        EXPECT_EQ(dryer::kItems[burnerModeItem(k)].address, 0x06B - k);
    }
}

TEST_F(Rules, AirSwitchStateChoosesBoxButtonAndReenabling)
{
    // One combination of received bytes and what the dialog must show for it: the box, the string
    // number of the button and whether testing is to be re-enabled.
    struct Case {
        int disabledFanHeater; // 0: no burnerMode byte has bit 2
        uint8_t b148, b118;
        AirSwitchShown shown;
    };
    // Bit 3 of byte 148 is the lock and bit 5 of byte 118 overrides it. Re-enabling needs a
    // disabled fan/heater, the lock set and the override clear. In the last row 0xF7 and 0xDF set
    // every bit except these two, and the result is that of 0x00 and 0x00.
    const Case cases[] = {
        {0, 0x00, 0x00, {false, 207, false}},
        {0, 0x08, 0x20, {false, 207, false}},
        {1, 0x00, 0x00, {true, 208, false}},  // may be disabled: shows it disabled
        {6, 0x00, 0x20, {true, 208, false}},  // any of the six, configured or not
        {3, 0x08, 0x20, {true, 208, false}},  // locked, but byte 118 bit 5 keeps it shown
        {2, 0x08, 0x00, {false, 207, true}},  // locked: re-enabled at once
        {2, 0xF7, 0xDF, {true, 208, false}},  // the other bits do not count
    };
    for (const Case& c : cases) {
        resetState();
        SCOPED_TRACE(testing::Message() << c.disabledFanHeater << " " << int(c.b148) << " " << int(c.b118));
        // The chosen fan/heater gets 0x05, with bit 2 set. The others get 0xFB, every bit but bit
        // 2, so a rule that looked at a wrong bit would report them as disabled.
        for (int n = 1; n <= 6; ++n)
            setStatus(burnerModeOffset(n), n == c.disabledFanHeater ? 0x04 | 0x01 : 0xFB);
        setStatus(148, c.b148);
        setStatus(118, c.b118);
        EXPECT_EQ(airSwitchState(state()), c.shown);
    }
}

TEST_F(Rules, PaintReenablesTestingOnTheConfiguredFanHeatersOnly)
{
    // The fan/heater reported as disabled is #4, which is not among the two configured. It still
    // triggers the re-enabling, but only #1 and #2 are sent.
    setStatus(off::fanHeaterCount, 1); // two fan/heaters
    setStatus(burnerModeOffset(4), 0x04);
    setStatus(148, 0x08);
    for (int n = 1; n <= 6; ++n)
        state().setPending(burnerModeOffset(n), 0x85);
    // This call both returns what to show and queues the items. Clearing bit 2 turns the pending
    // 0x85 into 0x81 and keeps bits 7 and 0.
    const AirSwitchShown shown = airSwitchPaintStep(state());
    EXPECT_TRUE(shown.reenable);
    EXPECT_EQ(raised(), (std::set<int>{0x069, 0x06A}));
    EXPECT_EQ(state().pendingU8(105), 0x81);
    EXPECT_EQ(state().pendingU8(106), 0x81);
    EXPECT_EQ(state().pendingU8(103), 0x85) << "fan/heater #4 is not configured";
    // Again at the next paint while the dryer still reports it.
    clearFlags();
    // The step keeps no memory of having sent: with the status unchanged, the same two items are
    // raised again.
    airSwitchPaintStep(state());
    EXPECT_EQ(raised(), (std::set<int>{0x069, 0x06A}));
    // Nothing once the condition is gone.
    clearFlags();
    // Only the received byte matters here; the pending byte of #4 still has bit 2 set from the
    // loop above.
    setStatus(burnerModeOffset(4), 0x00);
    EXPECT_FALSE(airSwitchPaintStep(state()).reenable);
    EXPECT_TRUE(raised().empty());
}

TEST_F(Rules, AirSwitchDialogAsksTwiceBeforeDisabling)
{
    setStatus(off::fanHeaterCount, 1);
    // Fills the pending bytes from the received ones. Yes changes bit 2 in the pending bytes, so
    // they have to hold the dryer's values first.
    copyDiagnosticsValues(state());
    // The caller owns the confirmation and passes it to both functions: 0 gives question 419, and
    // the first Yes raises it to 1, which gives 420.
    uint8_t confirm = 0;
    EXPECT_EQ(airSwitchQuestion(state(), confirm), 419);
    EXPECT_EQ(airSwitchYes(state(), confirm), AirSwitchYes::askAgain);
    EXPECT_EQ(confirm, 1);
    EXPECT_TRUE(raised().empty()) << "the first Yes only changes the question";
    EXPECT_EQ(airSwitchQuestion(state(), confirm), 420);
    EXPECT_EQ(airSwitchYes(state(), confirm), AirSwitchYes::disabled);
    EXPECT_EQ(raised(), (std::set<int>{0x069, 0x06A}));
    EXPECT_EQ(state().pendingU8(105), 0x04);
    EXPECT_EQ(state().pendingU8(106), 0x04);
    // Byte 104 is fan/heater #3, beyond the two configured, and must stay as it was.
    EXPECT_EQ(state().pendingU8(104), 0x00);
}

TEST_F(Rules, AirSwitchYesByState)
{
    // State before the press, then the question shown, the outcome of Yes and the resulting
    // pending byte.
    struct Case {
        uint8_t b148;
        bool disabled, confirm;
        int question;
        AirSwitchYes yes;
        uint8_t pendingAfter; // of fan/heater #1, pending started as 0x41 | (disabled ? 4 : 0)
    };
    // The lock is tested first, then disabled, then confirm. With the lock set Yes does nothing,
    // even with a confirmation waiting. Enabling needs one Yes, 0x45 to 0x41; disabling goes
    // through only when confirm is already set, 0x41 to 0x45.
    const Case cases[] = {
        {0x08, false, false, 416, AirSwitchYes::nothing, 0x41},
        {0x08, true, true, 416, AirSwitchYes::nothing, 0x45},
        {0x00, true, false, 418, AirSwitchYes::enabled, 0x41},
        {0x00, false, true, 420, AirSwitchYes::disabled, 0x45},
    };
    for (const Case& c : cases) {
        resetState();
        SCOPED_TRACE(c.question);
        // Code 4 means six fan/heaters, so the loop below can expect the same byte in all six
        // places, and six raised items when Yes acts.
        setStatus(off::fanHeaterCount, 4); // six
        setStatus(148, c.b148);
        for (int n = 1; n <= 6; ++n)
            setStatus(burnerModeOffset(n), c.disabled ? 0x45 : 0x41);
        // Must follow the status writes, or the pending bytes would not start as 0x41 or 0x45.
        copyDiagnosticsValues(state());
        uint8_t confirm = c.confirm;
        EXPECT_EQ(airSwitchQuestion(state(), confirm), c.question);
        EXPECT_EQ(airSwitchYes(state(), confirm), c.yes);
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(state().pendingU8(burnerModeOffset(n)), c.pendingAfter) << n;
        EXPECT_EQ(raised().size(), c.yes == AirSwitchYes::nothing ? 0u : 6u);
    }
}

TEST_F(Rules, UnknownFanHeaterCountQueuesNothing)
{
    // Code 7 gives zero fan/heaters. With confirm already 1 the answer still counts as disabled,
    // but there is no fan/heater to send it to.
    setStatus(off::fanHeaterCount, 7);
    uint8_t confirm = 1;
    EXPECT_EQ(airSwitchYes(state(), confirm), AirSwitchYes::disabled);
    EXPECT_TRUE(raised().empty());
}

TEST_F(Rules, LightOutputsAreTheirOwnBitsAndNothingElse)
{
    // One shorted bit and one activated bit, from different connectors: bit 0 of 177 is J1-01, bit
    // 7 of 240 is J2-01.
    setStatus(177, 0x01);
    setStatus(240, 0x80);
    DialogView v = lightOutputsView(state());
    int checked = 0;
    // checked is a bool and adds 0 or 1, so the sum is the number of boxes on.
    for (const ControlView& c : v.controls)
        checked += c.checked;
    EXPECT_EQ(checked, 2);
    EXPECT_TRUE(v.control(1045)->checked) << "SHORTED of J1-01 / SPARE";
    EXPECT_TRUE(v.control(1069)->checked) << "ACTIVATED of J2-01 / FAN 3";

    // Every one of the 32 bits checks exactly one box, and each box has its own bit.
    std::set<int> boxes;
    // Sets one bit at a time on a fresh state. A count of one shows that the bit is used once; 32
    // different ids at the end show that no two bits share a box.
    for (int offset : {177, 178, 239, 240}) {
        for (int bit = 0; bit < 8; ++bit) {
            resetState();
            setStatus(offset, static_cast<uint8_t>(1u << bit));
            int box = 0, count = 0;
            for (const ControlView& c : lightOutputsView(state()).controls)
                if (c.checked) {
                    box = c.id;
                    ++count;
                }
            EXPECT_EQ(count, 1) << offset << "." << bit;
            boxes.insert(box);
        }
    }
    EXPECT_EQ(boxes.size(), 32u);
    // J1-0n is bit n - 1 of 239 / 177, J2-0n bit 8 - n of 240 / 178.
    for (int i = 0; i < 16; ++i) {
        const LightOutput& o = kLightOutputs[i];
        // The fifth character of a label such as "J2-03" is the pin number. For that label the bit
        // is 8 - 3 = 5; for J1-03 it is 3 - 1 = 2.
        const int n = o.label[4] - '0';
        EXPECT_EQ(o.activatedByte, i < 8 ? 239 : 240) << o.label;
        EXPECT_EQ(o.shortedByte, i < 8 ? 177 : 178) << o.label;
        EXPECT_EQ(o.activatedBit, i < 8 ? n - 1 : 8 - n) << o.label;
        EXPECT_EQ(o.shortedBit, o.activatedBit) << o.label;
    }
}

TEST_F(Rules, EverySwitchInputBitChecksOneBox)
{
    // Bytes 179 to 182 whole, 183 bits 0 to 6, and the dryer type switch.
    std::set<int> boxes;
    // Lists each input bit by byte and position: 32 from bytes 179 to 182, 7 from byte 183 and 8
    // from byte 225, 47 in total.
    std::vector<std::pair<int, int>> bits;
    for (int offset = 179; offset <= 182; ++offset)
        for (int bit = 0; bit < 8; ++bit)
            bits.push_back({offset, bit});
    for (int bit = 0; bit < 7; ++bit)
        bits.push_back({183, bit});
    for (int bit = 0; bit < 8; ++bit)
        bits.push_back({225, bit});
    // The table must have exactly as many rows as there are bits, so adding an input to the table
    // without extending this list stops the test here.
    ASSERT_EQ(bits.size(), std::size(kSwitchInputs));
    for (auto [offset, bit] : bits) {
        resetState();
        setStatus(offset, static_cast<uint8_t>(1u << bit));
        const DialogView v = switchTestView(state());
        std::vector<int> on;
        for (const ControlView& c : v.controls)
            if (c.checked)
                on.push_back(c.id);
        // An ASSERT, since on[0] is read next and would not exist if no box were checked.
        ASSERT_EQ(on.size(), 1u) << offset << "." << bit;
        boxes.insert(on[0]);
    }
    EXPECT_EQ(boxes.size(), bits.size());
    // Bit 7 of byte 183 is no input.
    resetState();
    setStatus(183, 0x80);
    for (const ControlView& c : switchTestView(state()).controls)
        EXPECT_FALSE(c.checked) << c.id;
    // A few pins of the table, read straight.
    struct Pin {
        // The walk above would still pass if two boxes had their bits exchanged, because each
        // would keep one bit of its own. These fixed triples tie a box to its byte and bit.
        int box, offset, bit;
    };
    for (Pin p : {Pin{1045, 182, 0}, Pin{1046, 182, 7}, Pin{1071, 182, 2}, Pin{1074, 181, 0}, Pin{1062, 180, 0},
                  Pin{1077, 179, 7}, Pin{1068, 183, 0}, Pin{1127, 183, 4}, Pin{1132, 183, 3}, Pin{1133, 225, 7},
                  Pin{1140, 225, 0}}) {
        resetState();
        setStatus(p.offset, static_cast<uint8_t>(1u << p.bit));
        EXPECT_TRUE(switchTestView(state()).control(p.box)->checked) << p.box;
    }
}

TEST_F(Rules, SwitchTestFramesPutTheLanguageWordAfterTheConnector)
{
    // The control ids do not follow the connector numbers: 1432 is J5 and 1431 is J6.
    const DialogView v = switchTestView(state());
    EXPECT_EQ(v.control(1429)->text, QStringLiteral("J3 INPUTS"));
    EXPECT_EQ(v.control(1430)->text, QStringLiteral("J4 INPUTS"));
    EXPECT_EQ(v.control(1432)->text, QStringLiteral("J5 INPUTS"));
    EXPECT_EQ(v.control(1431)->text, QStringLiteral("J6 INPUTS"));
}

TEST_F(Rules, VoltageFieldsShowPercentAndVolts)
{
    // DEFAULT: 32 and 190.
    EXPECT_EQ(percentField(voltage::minimumDefault, false), QStringLiteral("12.55 %"));
    // A byte of 255 is 100 % and 10 V. 32 / 255 is 12.55 %, or 1.25 V shown rounded as 1.3; 190 /
    // 255 is 74.51 %, or 7.45 V shown as 7.5.
    EXPECT_EQ(voltsField(voltage::minimumDefault, false), QStringLiteral("~1.3 V"));
    EXPECT_EQ(percentField(voltage::maximumDefault, false), QStringLiteral("74.51 %"));
    EXPECT_EQ(voltsField(voltage::maximumDefault, false), QStringLiteral("~7.5 V"));
    // After a press, with a leading blank.
    EXPECT_EQ(percentField(0, true), QStringLiteral(" 0.00 %"));
    // The second argument asks for the leading blank, which goes before the tilde too. 0 and 255
    // are the ends of the byte's range.
    EXPECT_EQ(voltsField(255, true), QStringLiteral(" ~10.0 V"));
    EXPECT_EQ(percentField(255, false), QStringLiteral("100.00 %"));
}

TEST_F(Rules, VoltageStepsStayWithinTheirLimitsAndAlwaysSend)
{
    // minimum selects which of the two step functions is called; to is both its return value and
    // the pending byte.
    struct Case {
        bool minimum;
        int from, delta, to;
    };
    // The minimum stays within 0 to 64 and the maximum within 165 to 255. The step is applied
    // first and the sum is then brought into the range: 200 - 1 = 199 becomes 64, and 20 + 1 = 21
    // becomes 165.
    const Case cases[] = {
        {true, 0, -1, 0},     {true, 0, 1, 1},       {true, 63, 1, 64},   {true, 64, 1, 64},
        {true, 200, -1, 64},  // a received value beyond the limit comes back into it
        {false, 165, -1, 165}, {false, 166, -1, 165}, {false, 254, 1, 255}, {false, 255, 1, 255},
        {false, 20, 1, 165},
    };
    for (const Case& c : cases) {
        resetState();
        SCOPED_TRACE(testing::Message() << c.minimum << " " << c.from << " " << c.delta);
        const int v = c.minimum ? stepMinimum(state(), c.from, c.delta) : stepMaximum(state(), c.from, c.delta);
        EXPECT_EQ(v, c.to);
        // Two items go out even when the value did not change at a limit: the stepped byte and the
        // one at 238, which tells the board which limit to drive, 2 for the minimum and 1 for the
        // maximum.
        EXPECT_EQ(raised(), (std::set<int>{c.minimum ? 0x0ED : 0x0EC, 0x0EE}));
        EXPECT_EQ(state().pendingU8(c.minimum ? 237 : 236), c.to);
        EXPECT_EQ(state().pendingU8(238), c.minimum ? 2 : 1);
    }
    resetState();
    // A value from an earlier step. The defaults must leave it alone and not raise its item; only
    // leaving the setup sets it to 0 and sends it.
    state().setPending(238, 2);
    sendVoltageDefaults(state());
    EXPECT_EQ(raised(), (std::set<int>{0x0EC, 0x0ED}));
    EXPECT_EQ(state().pendingU8(237), 32);
    EXPECT_EQ(state().pendingU8(236), 190);
    EXPECT_EQ(state().pendingU8(238), 2) << "counterControl unchanged";
    leaveVoltageSetup(state());
    EXPECT_TRUE(state().flag(dryer::itemCounterControl));
    EXPECT_EQ(state().pendingU8(238), 0);
}

TEST_F(Rules, QuestionsByState)
{
    EXPECT_EQ(screenSpeedText(false), (QuestionText{408, 406, 407}));
    EXPECT_EQ(screenSpeedText(true), (QuestionText{410, 409, 0}));
    // The fresh state has bit 5 of byte 49 clear; setting it below switches to the other set of
    // strings.
    EXPECT_EQ(sensorShutdownText(state()), (QuestionText{411, 413, 415}));
    setStatus(off::optionBits49, 0x20);
    EXPECT_EQ(sensorShutdownText(state()), (QuestionText{412, 414, 0}));

    // Yes of 607: the opposite of the dryer's bit 5; the pending value's other bits stay.
    for (uint8_t received : {uint8_t{0x20}, uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0xDF}}) {
        resetState();
        setStatus(off::optionBits49, received);
        // Bits 7 and 0 are there to be kept. Received 0x20 or 0xFF gives 0x81, received 0x00 or
        // 0xDF gives 0xA1, because the new bit 5 comes from the received byte and not from this
        // one.
        state().setPending(off::optionBits49, 0x81);
        toggleSensorShutdown(state());
        EXPECT_EQ(state().pendingU8(off::optionBits49), (received & 0x20) ? 0x81 : 0xA1) << int(received);
        EXPECT_EQ(raised(), std::set<int>{0x031});
    }

    // The cycled sampler changes bit 7 only and sends nothing itself.
    resetState();
    // 0x05 becomes 0x85 when the sampler is set and 0x05 again when it is cleared.
    state().setPending(off::setting293, 0x05);
    setCycledSampler(state(), true);
    EXPECT_EQ(state().pendingU8(off::setting293), 0x85);
    setCycledSampler(state(), false);
    EXPECT_EQ(state().pendingU8(off::setting293), 0x05);
    EXPECT_TRUE(raised().empty());

    // The batch counter: a two-byte zero.
    state().setPending(221, 0x12);
    state().setPending(222, 0x34);
    clearBatchCounter(state());
    EXPECT_EQ(state().pendingU8(221), 0);
    EXPECT_EQ(state().pendingU8(222), 0);
    // One item covers both bytes: its address 0x0DD is 221 and its length is 2, so byte 222 goes
    // along without a flag of its own.
    EXPECT_EQ(raised(), std::set<int>{0x0DD});
    EXPECT_EQ(dryer::kItems[dryer::itemBatchCounter].length, 2);
}

TEST_F(Rules, ClockHoursBetweenTwentyFourAndTwelve)
{
    struct Case {
        int hour24, hour12;
        bool am;
    };
    // The rows stand on both sides of the places where the conversion changes: midnight is 12 AM,
    // noon is 12 PM, and 13 is the first hour from which 12 is subtracted.
    const Case cases[] = {{0, 12, true}, {1, 1, true}, {11, 11, true}, {12, 12, false}, {13, 1, false}, {23, 11, false}};
    for (const Case& c : cases) {
        const ClockEntry e = clockEntryFrom({2026, 3, 7, c.hour24, 5, 9, 6});
        EXPECT_EQ(e.hour12, c.hour12) << c.hour24;
        EXPECT_EQ(e.am, c.am) << c.hour24;
        // Converting back must give the hour the entry was made from.
        EXPECT_EQ(clockResult(e).hour, c.hour24) << c.hour24;
    }
    // 12 AM is hour 0, 12 PM hour 12, 1 PM hour 13.
    ClockEntry e = clockEntryFrom({2026, 3, 7, 9, 0, 0, 6});
    e.hour12 = 12;
    e.am = true;
    EXPECT_EQ(clockResult(e).hour, 0);
    e.am = false;
    EXPECT_EQ(clockResult(e).hour, 12);
    // am is still false from the step before, so 1 becomes 13.
    e.hour12 = 1;
    EXPECT_EQ(clockResult(e).hour, 13);
    // Seconds are those read at opening.
    EXPECT_EQ(clockResult(e).second, 0);
    // The entry has no field for stepping the seconds, so the 41 read at opening comes out
    // unchanged.
    EXPECT_EQ(clockResult(clockEntryFrom({2026, 3, 7, 9, 0, 41, 6})).second, 41);
}

TEST_F(Rules, ClockFieldsWrapAtTheirEnds)
{
    struct Case {
        ClockField field;
        int from, delta, to;
    };
    // Each field steps past one end to the other. The day wraps at 31 in any month, since the date
    // is checked only when it is accepted. Years run from 2000 to 2050, weekdays from 0 to 6 and
    // hours from 1 to 12.
    const Case cases[] = {
        {ClockField::month, 12, 1, 1},        {ClockField::month, 1, -1, 12},     {ClockField::month, 6, 1, 7},
        {ClockField::day, 31, 1, 1},          {ClockField::day, 1, -1, 31},       {ClockField::day, 28, 1, 29},
        {ClockField::year, 2050, 1, 2000},    {ClockField::year, 2000, -1, 2050}, {ClockField::year, 2049, 1, 2050},
        {ClockField::dayOfWeek, 6, 1, 0},     {ClockField::dayOfWeek, 0, -1, 6},
        {ClockField::hour, 12, 1, 1},         {ClockField::hour, 1, -1, 12},
        {ClockField::minute, 59, 1, 0},       {ClockField::minute, 0, -1, 59},
    };
    for (const Case& c : cases) {
        ClockEntry e = clockEntryFrom({2026, 3, 7, 9, 30, 0, 6});
        // Points into the entry, so that the start value can be written and the result read
        // through the same pointer. For the hour it is hour12, the field that is stepped, and not
        // time.hour.
        int* v = nullptr;
        switch (c.field) {
        case ClockField::month: v = &e.time.month; break;
        case ClockField::day: v = &e.time.day; break;
        case ClockField::year: v = &e.time.year; break;
        case ClockField::dayOfWeek: v = &e.time.dayOfWeek; break;
        case ClockField::hour: v = &e.hour12; break;
        case ClockField::minute: v = &e.time.minute; break;
        }
        *v = c.from;
        stepClock(e, c.field, c.delta);
        EXPECT_EQ(*v, c.to) << static_cast<int>(c.field) << " from " << c.from;
    }
}

TEST_F(Rules, ClockEntryStartsInsideItsRanges)
{
    // A panel whose clock was lost reads 1970 or 2106; the entry offers its own years only.
    for (int year : {1970, 1999, 2051, 2106}) {
        // A year outside the range becomes the first year from either side: 2051 does not go to
        // the nearer end, 2050.
        const ClockEntry e = clockEntryFrom({year, 1, 1, 0, 0, 0, 4});
        EXPECT_EQ(e.time.year, clock::firstYear) << year;
    }
    EXPECT_EQ(clockEntryFrom({2050, 1, 1, 0, 0, 0, 4}).time.year, 2050);
    // Whatever the record holds, no field is outside its range.
    const ClockEntry odd = clockEntryFrom({2026, 0, 40, 99, -3, 61, 9});
    // A field out of range falls to its lowest value and not to the nearest: day 40 becomes 1, not
    // 31. Hour 99 becomes 0, which the entry shows as 12 AM.
    EXPECT_EQ(odd.time.month, 1);
    EXPECT_EQ(odd.time.day, 1);
    EXPECT_EQ(odd.time.minute, 0);
    EXPECT_EQ(odd.time.second, 0);
    EXPECT_EQ(odd.time.dayOfWeek, 0);
    EXPECT_TRUE(odd.am);
    EXPECT_EQ(odd.hour12, 12);
}

TEST_F(Rules, OnlyRealDatesWithinTheEntrysYearsCanBeSet)
{
    struct Case {
        int year, month, day;
        bool exists;
    };
    // The leap year rows cover the rule for centuries: 2000 divides by 400 and has a 29 February,
    // 2100 does not. Day 0 and months 0 and 13 must be refused too.
    const Case cases[] = {
        {2024, 2, 29, true},  {2025, 2, 29, false}, {2000, 2, 29, true}, {2100, 2, 29, false},
        {2026, 2, 28, true},  {2026, 2, 30, false}, {2026, 4, 30, true}, {2026, 4, 31, false},
        {2026, 6, 31, false}, {2026, 9, 31, false}, {2026, 11, 31, false}, {2026, 12, 31, true},
        {2026, 1, 31, true},  {2026, 7, 31, true},  {2026, 8, 31, true}, {2026, 1, 0, false},
        {2026, 0, 1, false},  {2026, 13, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateExists(c.year, c.month, c.day), c.exists) << c.year << "-" << c.month << "-" << c.day;

    // Being settable takes more than an existing date: the year must lie within 2000 to 2050 and
    // the time must be valid. The first two are the outermost moments accepted; 1999 and 2051 lie
    // just beyond them, and hour 24 and minute 60 fail on a date that exists.
    EXPECT_TRUE(clockSettable({2050, 12, 31, 23, 59, 59, 6}));
    EXPECT_TRUE(clockSettable({2000, 1, 1, 0, 0, 0, 6}));
    EXPECT_FALSE(clockSettable({1999, 12, 31, 23, 59, 59, 5}));
    EXPECT_FALSE(clockSettable({2051, 1, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(clockSettable({2026, 4, 31, 12, 0, 0, 0}));
    EXPECT_FALSE(clockSettable({2026, 4, 30, 24, 0, 0, 0}));
    EXPECT_FALSE(clockSettable({2026, 4, 30, 12, 60, 0, 0}));
}
