// The hardware setup, units, metering roll reverse and user settings dialogs driven
// through their logic objects, without widgets: the bytes each press leaves for the
// dryer, the dialogs each opens and how each closes.
#include "setup/HardwareSetup.h"
#include "setup/OtherSettings.h"

#include "tests/setup/SettingsHostFake.h"
#include "tests/setup/SetupFixture.h"

#include "screen/Dialogs.h"
#include "platform/WindowMetrics.h"

using namespace setup;
namespace off = dryer::off;
using setuptest::raisedItems;

namespace {

// The logic objects take this host in place of a real screen, and it records the child dialogs
// they ask for. A test can therefore check what a press opens without any window.
class SetupLogic : public setuptest::SetupFixture {
protected:
    setuptest::FakeHost host;
};

TEST_F(SetupLogic, HardwarePressesStepThePendingBytesAndAcceptSendsThem)
{
    // The count codes start at zero, so code 0 means one fan/heater and the press below makes it
    // 1, meaning two.
    setStatus(off::fanHeaterCount, 0); // one fan/heater
    setStatus(off::setupByte4, 0);     // one module
    setStatus(off::setupByte5, 3);     // diesel
    setStatus(off::setting293, 0x00);  // cycled sampler off
    HardwareSetupLogic logic(state(), host);
    logic.open();
    // Diesel is the last fuel code, so the step from 3 goes round to 0. The pending byte changes
    // while the dryer's own status stays at 3, and that difference is what ACCEPT/EXIT later
    // sends.
    logic.command(hardware::id::fuelSelect);      // diesel wraps to LP
    logic.command(hardware::id::fanHeaterSelect); // one to two
    logic.command(hardware::id::cycledSampler);   // off: its own dialog decides
    EXPECT_EQ(host.children, std::vector<int>{screen::dialogId::cycledSampler});
    EXPECT_EQ(state().pendingU8(5), 0);
    EXPECT_EQ(state().pendingU8(3), 1);
    EXPECT_TRUE(raisedItems(state()).empty()) << "nothing goes before ACCEPT/EXIT";
    EXPECT_FALSE(logic.finished());
    int changed = 0;
    // The hook is shared by the whole process and this lambda captures a local by reference. It
    // must be cleared after the command, or a later call would write to a variable that no longer
    // exists.
    hardwareSetupChangedHook() = [&] { ++changed; };
    logic.command(hardware::id::acceptExit);
    hardwareSetupChangedHook() = nullptr;
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(logic.result(), hardware::id::acceptExit);
    // The fan/heater item comes first although fuel was pressed first, so the list does not follow
    // the order of presses. The module count was not changed and is not sent.
    EXPECT_EQ(raisedItems(state()), (std::vector<dryer::Item>{dryer::itemFanHeaterCount, dryer::itemSetupByte5}));
}

TEST_F(SetupLogic, HardwareSamplerOnIsSwitchedOffHereAndTheBoxesFollowThePendingBits)
{
    // Bit 7 marks the sampler as on. Switching it off needs no further choices, so the press
    // clears the bit here, whereas switching it on goes through the child dialog.
    setStatus(off::setting293, 0x80);
    HardwareSetupLogic logic(state(), host);
    logic.open();
    logic.refresh();
    EXPECT_TRUE(logic.control(hardware::id::cycledSampler).checked);
    logic.command(hardware::id::cycledSampler);
    EXPECT_TRUE(host.children.empty());
    EXPECT_EQ(state().pendingU8(293), 0x00);
    // The check box is read again after a refresh, since that is when the controls take over the
    // pending bits.
    logic.refresh();
    EXPECT_FALSE(logic.control(hardware::id::cycledSampler).checked);
}

TEST_F(SetupLogic, HardwareTemplatePlacesEachButtonWhereTheDrawingExpectsIt)
{
    // The template is in dialog units and the drawing in pixels, so each rectangle is converted
    // before the two are compared. Moving a button in one place alone fails here with its id.
    for (const screen::ControlDef& c : kHardwareSetup.controls)
        EXPECT_EQ(platform::dluRect(c.x, c.y, c.w, c.h), hardware::controlRect(c.id)) << c.id;
}

TEST_F(SetupLogic, QuestionsChangeTheirBitOnlyOnYes)
{
    struct Case {
        bool reverse;
        int button;
        bool sends;
    };
    const Case cases[] = {
        {false, unitsId::yes, true},      {false, unitsId::no, false},      {false, unitsId::cancel, false},
        {true, reverseId::yes, true},     {true, reverseId::no, false},     {true, reverseId::cancel, false},
    };
    for (const Case& c : cases) {
        setuptest::resetState();
        // Yes adds one bit and keeps the rest: units set bit 7, taking 0x40 to 0xC0, and reverse
        // sets bit 4, taking 0x05 to 0x15.
        setStatus(off::userOptions, 0x40);
        setStatus(off::optionBits49, 0x05);
        auto logic = c.reverse ? meteringRollReverseLogic(state(), host) : unitsLogic(state(), host);
        logic->open();
        logic->refresh();
        EXPECT_EQ(logic->caption(), c.reverse ? "METERING ROLL REVERSE OPTION" : "Switch to SI units of Measure");
        logic->command(c.button);
        EXPECT_TRUE(logic->finished());
        EXPECT_EQ(logic->result(), c.button);
        if (!c.sends) {
            EXPECT_TRUE(raisedItems(state()).empty()) << c.button;
        } else if (c.reverse) {
            EXPECT_EQ(raisedItems(state()), std::vector<dryer::Item>{dryer::itemOptionBits49});
            EXPECT_EQ(state().pendingU8(49), 0x15);
        } else {
            EXPECT_EQ(raisedItems(state()), std::vector<dryer::Item>{dryer::itemUserOptions});
            EXPECT_EQ(state().pendingU8(off::userOptions), 0xC0);
        }
    }
}

TEST_F(SetupLogic, UserSettingsAsksTheDryerOnce)
{
    struct Case {
        int button;
        int bits; // -1: nothing sent
    };
    for (const Case& c : {Case{userSettingsId::save, 0x82}, Case{userSettingsId::restore, 0x81},
                          Case{userSettingsId::cancel, -1}}) {
        setuptest::resetState();
        // Both request bits are set in the old value. Each button must leave just its own: save
        // turns 0x83 into 0x82, restore into 0x81, and bit 7 stays in both.
        setStatus(off::userOptions, 0x83); // the dryer still shows an old request
        UserSettingsLogic logic(state(), host);
        logic.open();
        logic.command(4711); // not a control of the dialog
        EXPECT_FALSE(logic.finished());
        logic.command(c.button);
        EXPECT_EQ(logic.result(), c.button);
        EXPECT_EQ(state().flag(dryer::itemUserOptions), c.bits >= 0);
        if (c.bits >= 0)
            EXPECT_EQ(state().pendingU8(off::userOptions), c.bits);
    }
}

} // namespace
