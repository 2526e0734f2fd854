// The setup menus end to end, as a service technician uses them: the terminal (main
// window, link thread, ticks) runs here on the real event loop and talks over a
// pseudo-terminal to dryer-sim, a process of its own. SETUP, EXTENDED SETUP, a picture
// button, the dialog's buttons; the simulator's frame log shows what the terminal
// sent, and its "setup" report what the dryer made of it.
#include "setup/HardwareSetup.h"
#include "setup/OtherSettings.h"
#include "setup/SetpointScreens.h"
#include "setup/SetupMenus.h"

#include "screen/PictureButton.h"
#include "shell/ScreenRules.h"
#include "tests/setup/TerminalFixture.h"
#include "shell/Ticks.h"
#include "text/Text.h"

#include <QLabel>

#include <chrono>
#include <set>

using namespace std::chrono_literals;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;
namespace hw = setup::hardware;

namespace {

using setuptest::waitUntil;

// Items of the hardware setup and the options around it.
const std::set<uint16_t> kSetupItems = {0x003, 0x004, 0x005, 0x006, 0x007, 0x031, 0x101, 0x10A, 0x117, 0x125};

// Drives the real terminal by touch and checks both sides of the link: state() is what the
// terminal holds in this process, while sim is the other process with its log and report. The two
// are not in step, so effects that cross the link are polled with a time limit.
class SetupEndToEnd : public setuptest::TerminalFixture {
protected:
    void SetUp() override
    {
        setuptest::TerminalFixture::SetUp();
        // Two modules, three fan/heaters, the length family.
        startTerminal({"--dryer", "tower2", "--fan-heaters", "3", "--still"});
        // The menus and dialogs work from the received state, so no test may touch anything before
        // the dryer's own values are in. The module byte holds the count less one: 1 stands for
        // the two modules of tower2.
        ASSERT_TRUE(waitUntil([&] { return state().u8(off::dryerType225) == 0x80 && state().u8(off::setupByte4) == 1; },
                              3s));
    }
    // This overload alone would hide the base class's window, which the using declaration below
    // brings back.
    QWidget* window(const char* name) { return terminal->window()->child(QLatin1String(name)); }
    using TerminalFixture::window;
    // Null both when no window has that name and when the window is of another type.
    setup::PictureMenu* menu(const char* name) { return dynamic_cast<setup::PictureMenu*>(window(name)); }

    // SETUP on the main button row, then EXTENDED SETUP.
    setup::PictureMenu* openExtendedMenu()
    {
        touch(terminal->window()->mainButton(shell::setupButton));
        // Gives the event loop a turn, so that the menu has been shown and painted before its
        // buttons are touched.
        QTest::qWait(20);
        setup::PictureMenu* setupMenu = menu(setup::menuClass::setup);
        EXPECT_TRUE(setupMenu && setupMenu->isVisible());
        touch(setupMenu->button(setup::setupMenuId::extendedSetup));
        QTest::qWait(20);
        setup::PictureMenu* extended = menu(setup::menuClass::extendedSetup);
        EXPECT_TRUE(extended && extended->isVisible());
        return extended;
    }
    // A modal dialog runs its own event loop and the touch that opens it may not return until it
    // closes, so the step is handed over beforehand and must close the dialog itself. A fatal
    // assertion in here ends this helper, not the calling test.
    void pressWithDialog(setup::PictureMenu* m, int id, ModalScript::Step step)
    {
        QAbstractButton* b = m->button(id);
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isVisible()) << id;
        ModalScript script({std::move(step)});
        script.run([&] {
            touch(b);
            // Runs while the script is still active, so a dialog that opens from a queued event
            // also meets its step.
            QCoreApplication::processEvents();
        });
    }
    // The setup items the terminal sent since frame `from`.
    std::set<uint16_t> sentSince(size_t from)
    {
        std::set<uint16_t> items;
        // A copy, so the loop works on a fixed log even if further frames arrive.
        const auto frames = sim.frames();
        for (size_t i = from; i < frames.size(); ++i)
            for (const simtest::LoggedItem& item : frames[i].items)
                if (kSetupItems.count(item.address))
                    items.insert(item.address);
        // A set counts an address once however often it was sent again, so a size of 3 means three
        // different items.
        return items;
    }
    // An id the dialog does not have gives false, just like an unchecked control.
    bool checked(setup::HardwareSetupDialog* dialog, int id)
    {
        const hw::Control* c = dialog->shown().find(id);
        return c && c->checked;
    }

};

} // namespace

TEST_F(SetupEndToEnd, HardwareChangeReachesTheDryerWhichEchoesIt)
{
    setup::PictureMenu* extended = openExtendedMenu();
    const size_t from = mark();
    pressWithDialog(extended, setup::extendedMenuId::dryerModel, [&](QWidget* w) {
        auto* d = dynamic_cast<setup::HardwareSetupDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(checked(d, 1055)) << "two modules";
        EXPECT_TRUE(checked(d, 1048)) << "three fan/heaters";
        // This one touch steps the modules from two to three and takes the fan/heaters from three
        // to four with them. With the fuel below, two touches therefore change three bytes.
        touch(d->button(hw::id::modulesSelect)); // three modules: four fan/heaters
        touch(d->button(hw::id::fuelSelect));    // natural gas
        touch(d->button(hw::id::acceptExit));
    });
    EXPECT_EQ(shell::hardwareSetupChanged().load(), 1) << "the main view is redrawn a few seconds later";
    // Waits only for the third address to appear; whether there are too many is checked further
    // down.
    ASSERT_TRUE(waitUntil([&] { return sentSince(from).size() >= 3; }, 3s));
    // The dryer stores and echoes them: the flags clear.
    ASSERT_TRUE(waitUntil([&] { return state().u8(off::setupByte4) == 2 && !state().flag(dryer::itemSetupByte4) &&
                                       !state().flag(dryer::itemFanHeaterCount) && !state().flag(dryer::itemSetupByte5); },
                          3s));
    // Stored as the count less one, so 3 means four fan/heaters, just as 2 in the module byte
    // means three modules.
    EXPECT_EQ(state().u8(off::fanHeaterCount), 3);
    EXPECT_EQ(state().u8(off::setupByte5), 1);
    // An item sent by mistake might come later than the three expected ones. The pause lets it
    // reach the log before the exact comparison.
    QTest::qWait(400);
    EXPECT_EQ(sentSince(from), (std::set<uint16_t>{0x003, 0x004, 0x005})) << "exactly the bytes that differ";
    const std::string report = sim.command("setup");
    EXPECT_NE(report.find("modules=3 fan-heaters=4 fuel=natural-gas load=end-fill"), std::string::npos) << report;

    // Opened again, the dialog shows what the dryer echoed; EXIT without a change sends
    // nothing.
    const size_t again = mark();
    pressWithDialog(extended, setup::extendedMenuId::dryerModel, [&](QWidget* w) {
        auto* d = dynamic_cast<setup::HardwareSetupDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(checked(d, 1054)) << "three modules";
        EXPECT_TRUE(checked(d, 1053)) << "four fan/heaters";
        EXPECT_TRUE(checked(d, 1061)) << "natural gas";
        touch(d->button(hw::id::acceptExit));
    });
    // That nothing was sent cannot be polled for, so the test waits a fixed time and then looks at
    // the log.
    QTest::qWait(1200);
    EXPECT_TRUE(sentSince(again).empty());
}

TEST_F(SetupEndToEnd, UnitsSwitchShowsCelsiusAtOnceAndTheDryerKeepsThem)
{
    QWidget* extended = openExtendedMenu();
    const size_t from = mark();
    pressWithDialog(static_cast<setup::PictureMenu*>(extended), setup::extendedMenuId::temperatureScale,
                    [&](QWidget* w) {
                        auto* d = dynamic_cast<setup::UnitsDialog*>(w);
                        ASSERT_NE(d, nullptr);
                        touch(d->button(setup::unitsId::yes));
                    });
    // Read without waiting: YES switches the display units in the terminal itself, and the dryer's
    // confirmation is awaited only below, as bit 0x80 of the user options.
    EXPECT_EQ(dryer::decoderState().siUnits.load(), 1) << "before the dryer confirms";
    const auto frame = waitForFrame(simtest::isCommandWith(0x10A), 3s, from);
    ASSERT_TRUE(frame);
    // Masked, because the same byte also carries other bits, such as the 0x02 of the save request.
    EXPECT_EQ(frame->item(0x10A)->value[0] & 0x80, 0x80);
    ASSERT_TRUE(waitUntil([&] { return (state().u8(off::userOptions) & 0x80) != 0; }, 3s));
    // Checked again after the echo, which must not switch the display back.
    EXPECT_EQ(dryer::decoderState().siUnits.load(), 1);
    EXPECT_NE(sim.command("setup").find("units=si"), std::string::npos);
    // The temperature screen draws degrees C.
    const screen::DrawList shown = setup::plenumPanelDrawing(state(), true);
    bool celsius = false;
    for (const auto& t : shown.texts)
        celsius = celsius || t.text.contains(QStringLiteral("\u00B0C"));
    EXPECT_TRUE(celsius);
}

TEST_F(SetupEndToEnd, SaveSettingsAsksTheDryerOnce)
{
    QWidget* extended = openExtendedMenu();
    const size_t from = mark();
    pressWithDialog(static_cast<setup::PictureMenu*>(extended), setup::extendedMenuId::userDefaults, [&](QWidget* w) {
        auto* d = dynamic_cast<setup::UserSettingsDialog*>(w);
        ASSERT_NE(d, nullptr);
        touch(d->button(setup::userSettingsId::save));
    });
    ASSERT_TRUE(waitForFrame(simtest::isCommandWith(0x10A), 3s, from));
    ASSERT_TRUE(waitUntil([&] { return sim.command("setup").find("saved-settings=yes") != std::string::npos; }, 3s));
    // Leaves time for a repeated request to reach the log; without the pause a second one could go
    // unnoticed.
    QTest::qWait(1000);
    int requests = 0;
    const auto frames = sim.frames();
    // Counts the frames that carry the item with bit 0x02 set. A frame with the item but without
    // that bit adds nothing, so sending the withdrawn value does not count as a second request.
    for (size_t i = from; i < frames.size(); ++i)
        if (const auto* item = frames[i].item(0x10A))
            requests += (item->value[0] & 0x02) != 0;
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(state().u8(off::userOptions) & 0x03, 0) << "the dryer withdrew the request";
}

TEST_F(SetupEndToEnd, MeteringRollReverseFollowsTheDryer)
{
    // Bit 0x02 of byte 183 is what makes the extended menu show the reverse button.
    ASSERT_EQ(sim.command("set 183 2"), "ok"); // the reverse option is fitted
    ASSERT_TRUE(waitUntil([&] { return state().u8(183) == 2; }, 3s));
    setup::PictureMenu* extended = openExtendedMenu();
    // The menu sets the visibility of its buttons when it paints, so a repaint is requested for
    // the new status byte to take effect.
    extended->update();
    ASSERT_TRUE(waitUntil([&] { return extended->button(setup::extendedMenuId::meteringRollReverse)->isVisible(); }, 2s));
    const size_t from = mark();
    pressWithDialog(extended, setup::extendedMenuId::meteringRollReverse, [&](QWidget* w) {
        auto* d = dynamic_cast<setup::MeteringRollReverseDialog*>(w);
        ASSERT_NE(d, nullptr);
        touch(d->button(setup::reverseId::yes));
    });
    ASSERT_TRUE(waitForFrame(simtest::isCommandWith(0x031), 3s, from));
    // Both conditions are needed: the bit shows that reverse is on in the state, and the cleared
    // flag shows that the change is no longer outstanding.
    ASSERT_TRUE(waitUntil([&] { return (state().u8(off::optionBits49) & 0x10) && !state().flag(dryer::itemOptionBits49); },
                          3s));
    EXPECT_NE(sim.command("setup").find("metering-roll-reverse=on"), std::string::npos);
    // Now the question is the one of "on".
    pressWithDialog(extended, setup::extendedMenuId::meteringRollReverse, [&](QWidget* w) {
        // Controls carry their id as a decimal object name, which is how the label is found.
        auto* q = w->findChild<QLabel*>(QString::number(setup::reverseId::question));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(q->text().endsWith(QStringLiteral("OFF?"))) << q->text().toStdString();
        touch(dynamic_cast<screen::Dialog*>(w)->button(setup::reverseId::no));
    });
}
