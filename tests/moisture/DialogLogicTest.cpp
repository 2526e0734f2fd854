// The moisture and auto-start dialogs' rules, driven through their logic objects
// without widgets: what each press leaves in the pending image and which command
// items it raises.
#include "moisture/AutoStart.h"
#include "moisture/MoistureDialogs.h"

#include "tests/setup/SettingsHostFake.h"

#include "link/DryerState.h"
#include "setup/SetpointScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace moisture;
using dryer::Item;
namespace off = dryer::off;
using setuptest::raisedItems;

// Runs the moisture and auto-start logic objects against the shared dryer state and a fake host,
// with no windows. A test writes the bytes the dryer would have sent, calls open(), which copies
// or corrects them into the pending image, and then sends key ids through command(). The outcome
// is read from the pending bytes and from the items raised for sending. Received bytes must be in
// place before open(), and the state is reset around each test and between table cases because
// raised items would otherwise carry over.
class MoistureLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        dryer::dryerState().reset();
        setup::autoStartConfigActive() = false;
    }
    void TearDown() override { dryer::dryerState().reset(); }
    dryer::DryerState& s = dryer::dryerState();
    setuptest::FakeHost host;
    // Stores bytes as if received, at consecutive offsets. It does not touch the pending image, so
    // a test can see what the logic itself copies there.
    void status(int offset, std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            s.status[offset++].store(static_cast<uint8_t>(b));
    }
    // Reads consecutive pending bytes in storage order, so a 16-bit value appears with whichever
    // byte its field keeps first.
    std::vector<int> pending(int offset, int count) const
    {
        std::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back(s.pendingU8(offset + i));
        return v;
    }
};

TEST_F(MoistureLogic, BushelsMultiplierStepsInRangeAndAcceptSendsOnlyAChange)
{
    struct Case {
        int received;
        std::vector<int> presses;
        int pendingAfter;
        bool noteShown;
        bool sent;
    };
    // Sending depends on the final value against the received one, not on whether a key was
    // pressed: up and down again from 100 sends nothing, while 200, pulled to 150, is sent
    // untouched. A received 10 becomes 50 at opening, and one press makes it 51.
    const Case cases[] = {
        {100, {}, 100, false, false},
        {100, {bushelKey::increase, bushelKey::increase, bushelKey::decrease}, 101, false, true},
        {100, {bushelKey::increase, bushelKey::decrease}, 100, false, false},
        {150, {bushelKey::increase}, 150, false, false}, // the top end holds
        {50, {bushelKey::decrease}, 50, false, false},   // and the bottom end
        {200, {}, 150, true, true},                      // brought into range: sent untouched
        {10, {bushelKey::increase}, 51, true, true},
    };
    for (const Case& c : cases) {
        s.reset();
        status(off::bushelSetup163, {c.received});
        BushelsLogic logic(s, host);
        logic.open();
        EXPECT_EQ(logic.control(bushelKey::rangeNote).visible, c.noteShown) << c.received;
        for (int id : c.presses)
            logic.command(id);
        EXPECT_EQ(s.pendingU8(163), c.pendingAfter) << c.received;
        logic.command(bushelKey::accept);
        EXPECT_TRUE(logic.finished());
        EXPECT_EQ(logic.result(), bushelKey::accept);
        EXPECT_EQ(raisedItems(s), c.sent ? std::vector<Item>{dryer::itemBushelSetup163} : std::vector<Item>{})
            << c.received;
    }
}

TEST_F(MoistureLogic, BushelsClearAsksAndZeroesOnlyOnYes)
{
    for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        s.reset();
        // Drops the previous round's questions and answers, so the count of one below belongs to
        // this press.
        host = {};
        status(off::bushelSetup163, {100});
        BushelsLogic logic(s, host);
        logic.open();
        // Set after open(), so nothing done at opening can alter the starting bits. Yes turns 0x21
        // into 0x21 | 0x08 = 0x29, keeping bits 0 and 5.
        s.setPending(off::counterControl, 0x21);
        host.answers = {answer};
        logic.command(bushelKey::clear);
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0].caption, " TOTAL BUSHEL COUNTER");
        EXPECT_EQ(host.questions[0].text, "Do you wish to ZERO total bushels?");
        EXPECT_EQ(host.questions[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_FALSE(logic.finished()) << "the question leaves the dialog open";
        if (answer == QMessageBox::Yes) {
            EXPECT_EQ(s.pendingU8(238), 0x29) << "bit 3 of counterControl, the others kept";
            EXPECT_EQ(raisedItems(s), std::vector<Item>{dryer::itemCounterControl});
        } else {
            EXPECT_EQ(s.pendingU8(238), 0x21);
            EXPECT_TRUE(raisedItems(s).empty());
        }
    }
    BushelsLogic logic(s, host);
    logic.command(bushelKey::help);
    ASSERT_EQ(host.helps.size(), 1u);
    EXPECT_EQ(host.helps[0].file, "BphCalibHelp.txt");
    EXPECT_EQ(host.helps[0].caption, 363);
}

TEST_F(MoistureLogic, CalibrationOffsetsStepWithinTenAndAcceptSendsTheChangedOnes)
{
    // Wet moisture -1.0, dry moisture +10.0 (the top), wet and dry temperature 0.
    status(off::setting234, {0xFF, 0xF6});
    // Offsets are signed tenths, high byte first: 0xFFF6 is -10, or -1.0, and 0x0064 is 100, or
    // +10.0.
    status(off::setting232, {0x00, 0x64});
    CalibrationLogic logic(s, host);
    logic.open();
    EXPECT_EQ(pending(234, 2), (std::vector<int>{0xFF, 0xF6}));
    EXPECT_EQ(pending(232, 2), (std::vector<int>{0x00, 0x64}));
    EXPECT_EQ(logic.working(Offset::wetMoisture), -10);
    // Each press is one tenth: two presses take -10 to -8, stored as 0xFF 0xF8. The wet
    // temperature goes from 0 to -1, stored as 0xFF 0xFF.
    logic.command(1149); // wet moisture >>>
    logic.command(1149);
    logic.command(1045); // dry moisture >>> at +10.0 stays
    logic.command(1155); // wet temperature <<<
    EXPECT_EQ(pending(234, 2), (std::vector<int>{0xFF, 0xF8}));
    EXPECT_EQ(pending(232, 2), (std::vector<int>{0x00, 0x64}));
    EXPECT_EQ(pending(243, 2), (std::vector<int>{0xFF, 0xFF}));
    // The control texts are read only after a refresh; the pending bytes above changed with the
    // presses themselves.
    logic.refresh();
    EXPECT_EQ(logic.control(1146).text, "-0.8");
    EXPECT_EQ(logic.control(1148).text, "10.0");
    EXPECT_TRUE(raisedItems(s).empty()) << "nothing is sent before ACCEPT";
    logic.command(calibrationKey::accept);
    EXPECT_EQ(logic.result(), calibrationKey::accept);
    // Dry moisture was pressed too, but it was already at the top and so equals the received
    // value; only the two changed offsets go out.
    EXPECT_EQ(raisedItems(s), (std::vector<Item>{dryer::itemSetting234, dryer::itemSetting243}));

    logic.command(calibrationKey::help);
    ASSERT_EQ(host.helps.size(), 1u);
    EXPECT_EQ(host.helps[0].file, "MoistSensorCalibHelp.txt");
    EXPECT_EQ(host.helps[0].caption, 362);
}

TEST_F(MoistureLogic, SetpointKeypadTypesIntoThePendingValueOfItsMode)
{
    struct Case {
        int mode;
        int offset;
        std::vector<int> received, typedBytes;
        Item item;
    };
    // Both cases go from 155 (0x9B) to 162 (0xA2), so only the byte order and the item differ. A
    // mix-up of the two layouts would show in the byte lists.
    const Case cases[] = {
        // The moisture setpoint high byte first, the auto-start incoming moisture low byte first.
        {mode::moistureSetpoint, 199, {0x00, 0x9B}, {0x00, 0xA2}, dryer::itemMoistureSetpoint},
        {mode::autoStartMoistureIn, off::autoStartMoistureIn, {0x9B, 0x00}, {0xA2, 0x00}, dryer::itemAutoStartMoistureIn},
    };
    for (const Case& c : cases) {
        s.reset();
        host = {};
        status(c.offset, {c.received[0], c.received[1]});
        SetpointLogic setpoint(s, host, c.mode);
        setpoint.open();
        EXPECT_EQ(pending(c.offset, 2), c.received) << "a keypad left alone sends the dryer's own value";
        std::vector<uint16_t> shown;
        // The keypad reports each new number through this callback and keeps it to itself. Digits
        // shift in from the right: 1, then 1*10+6 = 16, then 162.
        KeypadLogic keypad(s, host, c.mode, [&](uint16_t v) { shown.push_back(v); });
        for (int digit : {1, 6, 2})
            keypad.command(keypadKey::digit[digit]);
        EXPECT_EQ(shown, (std::vector<uint16_t>{1, 16, 162}));
        EXPECT_EQ(pending(c.offset, 2), c.received) << "typing alone changes nothing";
        keypad.command(keypadKey::accept);
        EXPECT_EQ(keypad.result(), keypadKey::accept);
        EXPECT_EQ(pending(c.offset, 2), c.typedBytes);
        EXPECT_TRUE(raisedItems(s).empty());
        // The keypad stored its number without raising an item; that is left to the setpoint
        // dialog. MODIFY only records child 224 in the fake host, and the bytes accepted above are
        // already pending when the item is raised.
        setpoint.command(setpointKey::modify);
        EXPECT_EQ(host.children, std::vector<int>{224});
        EXPECT_EQ(raisedItems(s), std::vector<Item>{c.item});
        EXPECT_FALSE(setpoint.finished());
        setpoint.command(setpointKey::exit);
        EXPECT_EQ(setpoint.result(), setpointKey::exit);
    }
}

TEST_F(MoistureLogic, BracketAcceptSendsTheChangedBytesOnly)
{
    status(off::moistureControlMode, {4}); // moisture brackets
    // The bytes are outer limit, inner limit, outer step, inner step. Raising the outer limit
    // changes byte 0 and lowering the inner step changes byte 3, giving 7, 3, 6, 2.
    status(off::mcBracket, {6, 3, 6, 3});
    // The selected pair is static and outlives the dialog, so it is set before use and put back at
    // the end; otherwise the next bracket test would start on the inner pair.
    BracketDialog::selectedPair() = Pair::outer;
    BracketLogic logic(s, host);
    logic.open();
    EXPECT_FALSE(logic.control(bracketKey::rangeNote).visible);
    logic.command(bracketKey::limitInc); // outer 6 -> 7
    logic.command(bracketKey::select);   // the inner pair
    EXPECT_EQ(BracketDialog::selectedPair(), Pair::inner);
    logic.command(bracketKey::stepDec); // inner step 3 -> 2
    EXPECT_EQ(pending(226, 4), (std::vector<int>{7, 3, 6, 2}));
    logic.command(bracketKey::accept);
    EXPECT_EQ(raisedItems(s), (std::vector<Item>{dryer::itemMcBracket0, dryer::itemMcBracket3}));
    BracketDialog::selectedPair() = Pair::outer;
}

TEST_F(MoistureLogic, BracketOutOfRangeIsBroughtInAndShown)
{
    status(off::moistureControlMode, {4});
    // Each byte is outside its range: 40 becomes 30, 9 becomes 6, 0 becomes 3 and 12 becomes 10.
    // ACCEPT without a press therefore sends all four.
    status(off::mcBracket, {40, 9, 0, 12});
    BracketLogic logic(s, host);
    logic.open();
    EXPECT_TRUE(logic.control(bracketKey::rangeNote).visible);
    EXPECT_EQ(pending(226, 4), (std::vector<int>{30, 6, 3, 10}));
    logic.command(bracketKey::accept);
    EXPECT_EQ(raisedItems(s).size(), 4u);
}

TEST_F(MoistureLogic, AutoStartQuestionStartsOrCancelsTheSequence)
{
    struct Case {
        bool active;
        int button;
        int pendingBits;
        std::vector<Item> items;
    };
    // The dryer reports autoStartBits 0x80 (idle) or 0x81 (running); pending starts at 0x80.
    const Case cases[] = {
        {false, autoStartKey::yes, 0x81, {dryer::itemAutoStartBits, dryer::itemSetting285}},
        {false, autoStartKey::no, 0x80, {dryer::itemAutoStartBits}},
        {false, autoStartKey::cancel, 0x80, {dryer::itemAutoStartBits}},
        {true, autoStartKey::yes, 0x80, {dryer::itemAutoStartBits}},
        {true, autoStartKey::no, 0x80, {}},
        {true, autoStartKey::cancel, 0x80, {}},
    };
    for (const Case& c : cases) {
        s.reset();
        status(off::autoStartBits, {c.active ? 0x81 : 0x80});
        s.setPending(off::autoStartBits, 0x80);
        AutoStartQuestionLogic logic(s, host);
        logic.open();
        logic.refresh();
        EXPECT_EQ(logic.control(autoStartKey::question).text, c.active ? "Cancel auto-start?" : "Start auto-start?");
        logic.command(c.button);
        EXPECT_EQ(logic.result(), c.button);
        EXPECT_EQ(s.pendingU8(279), c.pendingBits) << c.active << " " << c.button;
        std::vector<Item> want = c.items;
        // The lists are compared as sequences, so the expected items are put in item order first.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(raisedItems(s), want) << c.active << " " << c.button;
    }
}

} // namespace
