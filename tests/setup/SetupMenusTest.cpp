// The setup menu and the extended setup menu: which buttons they show, what each
// button opens (by template id, over which owner), the auto-start start, the ways
// between the menus and back to the main screen, and the hardware setup dialog driven
// by touch.
#include "setup/HardwareSetup.h"
#include "setup/SetpointScreens.h"
#include "setup/SetupMenus.h"

#include "screen/Dialogs.h"
#include "screen/ScreenHub.h"
#include "tests/setup/SetupFixture.h"

#include "platform/PanelDialog.h"

#include <QMessageBox>

#include <algorithm>

using namespace setup;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;
namespace dlg = screen::dialogId;

namespace {

// Openers are registered for the whole process, and this list decides which are recorded and which
// TearDown removes. A dialog id recorded by a Menus test but left out here would keep an opener
// that refers to a destroyed fixture.
const int kAllDialogs[] = {dlg::hardwareSetup,       dlg::systemDiagnostics,     dlg::burnerDifferential,
                           dlg::burnerMode,          dlg::setTimeDate,           dlg::moistureCalibration,
                           dlg::unloadBushelsSetup,  dlg::dataLogger,            dlg::userSettings,
                           dlg::dryingModeSelection, dlg::unloadParameters,      dlg::plenumTemperatureManager,
                           dlg::continuousFlowSetup, dlg::stagedBatchSetup,      dlg::units,
                           dlg::meteringRollReverse, dlg::clearBatchCounter,     dlg::cycledSampler,
                           dlg::autoStartStatus,     dlg::autoStartSwitchRequirements, dlg::language};

// One recorded opening. The owner is only compared by address.
struct Opened {
    int dialog;
    QWidget* owner;
};

// Builds both menus on a bare main widget, with no link and no dryer. Tests set status bytes,
// issue commands and then look at the recorded dialogs, the counters of the hub callbacks and the
// pending values.
class Menus : public setuptest::SetupFixture {
protected:
    void SetUp() override
    {
        setuptest::SetupFixture::SetUp();
        main.resize(640, 480);
        // Empty widgets under the object names by which these windows are looked up.
        for (const char* name : {menuClass::autoStartConfig, "DRYER_PIC_WINDOW"}) {
            auto* w = new QWidget(&main);
            w->setObjectName(QLatin1String(name));
        }
        // Both menus are children of main and are deleted with it; the fixture's pointers do not
        // own them.
        setupMenu = new SetupMenu(&main);
        extended = new ExtendedSetupMenu(&main);
        for (QWidget* w : {static_cast<QWidget*>(setupMenu), static_cast<QWidget*>(extended)}) {
            w->setGeometry(0, 0, 640, 475);
            // A child hidden explicitly stays hidden when its parent is shown, so main.show()
            // brings up neither menu and the setup menu needs its own show().
            w->hide();
        }
        auto& hub = screens::hub();
        // The hub is shared by the whole process. Its pointer to main and its callbacks into this
        // fixture are valid only until TearDown replaces it.
        hub.mainWindow = &main;
        hub.returnToMainScreen = [this] { ++returns; };
        hub.hideMainScreen = [this] { ++mainHidden; };
        main.show();
        setupMenu->show();
        autoStartConfigActive() = false;
    }
    void TearDown() override
    {
        // A null function removes the opener, and with it the captured fixture pointer.
        for (int id : kAllDialogs)
            screen::setDialogOpener(id, nullptr);
        // Done while main still exists, since the members are destroyed after TearDown.
        screens::hub() = screens::Hub{};
        autoStartConfigActive() = false;
        setuptest::SetupFixture::TearDown();
    }
    // Every dialog opens as a recording (a null owner is an error of the menu).
    void recordDialogs()
    {
        // The recording returns at once instead of running a modal dialog, so command() comes
        // straight back and the test can check the result on the next line.
        for (int id : kAllDialogs)
            screen::setDialogOpener(id, [this, id](QWidget* owner, int) { opened.push_back({id, owner}); });
    }
    std::vector<int> shownButtons(PictureMenu* m)
    {
        // Applies the rules directly, so the result does not depend on a paint having happened.
        m->applyVisibility();
        std::vector<int> ids;
        // isVisibleTo asks whether the button would show if the menu did, so this works for a
        // hidden menu too.
        for (QAbstractButton* b : m->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(m))
                ids.push_back(b->objectName().toInt());
        // findChildren gives no order by id, so the ids are sorted for comparison.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QWidget* window(const char* name) { return main.findChild<QWidget*>(QLatin1String(name)); }

    QWidget main;
    SetupMenu* setupMenu = nullptr;
    ExtendedSetupMenu* extended = nullptr;
    std::vector<Opened> opened;
    int returns = 0, mainHidden = 0;
};

bool has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Auto-start needs drying mode 0 and bit 0x40 of its status byte. The value 0xBF has all bits but
// that one and so must not show the button. Burner mode shows for type 0x80 but not for 0x20, nor
// for 0xFF, which contains both bits.
TEST_F(Menus, SetupMenuVisibility)
{
    struct Case {
        uint8_t mode, status280, type;
        bool autoStart, burner;
    };
    const Case cases[] = {
        {0, 0x40, 0x80, true, true},  {0, 0x00, 0x80, false, true}, {1, 0x40, 0x80, false, true},
        {0, 0xBF, 0x80, false, true}, {0, 0x40, 0x20, true, false}, {2, 0xFF, 0xFF, false, false},
    };
    for (const Case& c : cases) {
        setStatus(off::dryingMode, c.mode);
        setStatus(off::autoStartStatus, c.status280);
        setStatus(off::dryerType225, c.type);
        const std::vector<int> ids = setupMenuButtons(state());
        EXPECT_EQ(has(ids, setupMenuId::autoStart), c.autoStart) << int(c.mode) << " " << int(c.status280);
        EXPECT_EQ(has(ids, setupMenuId::burnerMode), c.burner) << int(c.type);
        // Seven buttons do not depend on these bytes, and each true flag adds one: the first case
        // gives nine, the last one seven.
        EXPECT_EQ(ids.size(), 7u + c.autoStart + c.burner);
        // The widgets follow at the next paint.
        EXPECT_EQ(shownButtons(setupMenu), [&] { auto v = ids; std::sort(v.begin(), v.end()); return v; }());
    }
}

// Clearing the batch count goes with modes 1 and 3, not with 0. In byte 183, bit 0x02 stands for
// reverse and 0x04 for the logger, so 0x06 offers both. Type bit 0x20 suppresses reverse even
// beside 0x80, as the 0xA0 case shows, but leaves the logger alone.
TEST_F(Menus, ExtendedMenuVisibility)
{
    struct Case {
        uint8_t mode, switches183, type;
        bool clearBatch, reverse, logger;
    };
    const Case cases[] = {
        {0, 0x00, 0x80, false, false, false}, {1, 0x00, 0x80, true, false, false},
        {3, 0x02, 0x80, true, true, false},   {0, 0x06, 0x20, false, false, true},
        {0, 0x06, 0x80, false, true, true},   {0, 0xFF, 0xA0, false, false, true},
    };
    for (const Case& c : cases) {
        setStatus(off::dryingMode, c.mode);
        // The fourth byte of the switch inputs, counted from their first offset.
        setStatus(off::switchInputs180 + 3, c.switches183);
        setStatus(off::dryerType225, c.type);
        const std::vector<int> ids = extendedMenuButtons(state());
        EXPECT_EQ(has(ids, extendedMenuId::clearBatchCount), c.clearBatch) << int(c.mode);
        EXPECT_EQ(has(ids, extendedMenuId::meteringRollReverse), c.reverse) << int(c.switches183);
        EXPECT_EQ(has(ids, extendedMenuId::dataLogger), c.logger) << int(c.switches183);
        EXPECT_TRUE(has(ids, extendedMenuId::language));
        EXPECT_TRUE(has(ids, extendedMenuId::exit));
    }
}

TEST_F(Menus, ClearBatchCountAppearsAtTheNextPaintInStagedBatch)
{
    setupMenu->hide();
    extended->show();
    QTest::qWait(10);
    EXPECT_FALSE(extended->button(extendedMenuId::clearBatchCount)->isVisible());
    // Changing the status does not touch the widgets. The button appears only once the update()
    // below has led to a paint, which the wait gives time for.
    setStatus(off::dryingMode, 1);
    extended->update();
    QTest::qWait(30);
    EXPECT_TRUE(extended->button(extendedMenuId::clearBatchCount)->isVisible());
}

// The moisture button depends on the mode: 0 leads to the continuous flow setup, 1 and 3 to the
// staged batch setup. The burner button with type 0x20 opens nothing even though the command is
// given directly, so command() keeps that rule itself and does not rely on the button being
// hidden.
TEST_F(Menus, SetupMenuButtonsOpenTheirDialogsOverTheMenu)
{
    recordDialogs();
    struct Case {
        int button;
        uint8_t mode, type;
        int dialog; // 0: none
    };
    const Case cases[] = {
        {setupMenuId::dryingMode, 0, 0x80, dlg::dryingModeSelection},
        {setupMenuId::moistureSetup, 0, 0x80, dlg::continuousFlowSetup},
        {setupMenuId::moistureSetup, 1, 0x80, dlg::stagedBatchSetup},
        {setupMenuId::moistureSetup, 3, 0x80, dlg::stagedBatchSetup},
        {setupMenuId::unloadParameters, 0, 0x80, dlg::unloadParameters},
        {setupMenuId::temperatureManager, 0, 0x80, dlg::plenumTemperatureManager},
        {setupMenuId::burnerMode, 0, 0x80, dlg::burnerMode},
        {setupMenuId::burnerMode, 0, 0x20, 0},
        {setupMenuId::sensorCalibration, 0, 0x80, dlg::moistureCalibration},
    };
    for (const Case& c : cases) {
        opened.clear();
        setStatus(off::dryingMode, c.mode);
        setStatus(off::dryerType225, c.type);
        setupMenu->command(c.button);
        // Fatal on purpose, because opened[0] is read next and must exist.
        ASSERT_EQ(opened.size(), c.dialog ? 1u : 0u) << c.button;
        if (c.dialog) {
            EXPECT_EQ(opened[0].dialog, c.dialog);
            EXPECT_EQ(opened[0].owner, setupMenu);
        }
    }
}

TEST_F(Menus, ATouchOpensTheDialog)
{
    recordDialogs();
    QTest::qWait(10);
    touch(setupMenu->button(setupMenuId::dryingMode));
    // The dialog need not open within the touch itself; the wait lets queued events run first.
    QTest::qWait(20);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].dialog, dlg::dryingModeSelection);
}

// Two dialogs, burner differential and user settings, are owned by the extended menu. The others
// are owned by the setup menu, although the command comes from the extended one.
TEST_F(Menus, ExtendedMenuButtonsOpenTheirDialogs)
{
    recordDialogs();
    setStatus(off::dryingMode, 1);
    struct Case {
        int button, dialog;
        bool overThisMenu;
    };
    const Case cases[] = {
        {extendedMenuId::diagnostics, dlg::systemDiagnostics, false},
        {extendedMenuId::burnerDifferential, dlg::burnerDifferential, true},
        {extendedMenuId::meteringRollReverse, dlg::meteringRollReverse, false},
        {extendedMenuId::bushelsCalibration, dlg::unloadBushelsSetup, false},
        {extendedMenuId::dateTime, dlg::setTimeDate, false},
        {extendedMenuId::temperatureScale, dlg::units, false},
        {extendedMenuId::dryerModel, dlg::hardwareSetup, false},
        {extendedMenuId::dataLogger, dlg::dataLogger, false},
        {extendedMenuId::userDefaults, dlg::userSettings, true},
        {extendedMenuId::clearBatchCount, dlg::clearBatchCounter, false},
        {extendedMenuId::language, dlg::language, false},
    };
    for (const Case& c : cases) {
        opened.clear();
        extended->command(c.button);
        ASSERT_EQ(opened.size(), 1u) << c.button;
        EXPECT_EQ(opened[0].dialog, c.dialog);
        // The cast gives both branches a common type, which pointers to two unrelated menu classes
        // would not have.
        EXPECT_EQ(opened[0].owner, c.overThisMenu ? static_cast<QWidget*>(extended) : setupMenu) << c.button;
    }
}

TEST_F(Menus, ADialogThatDoesNotExistOpensNothing)
{
    for (int id : kAllDialogs)
        screen::setDialogOpener(id, nullptr);
    // A dialog or message box left behind would raise the number of top-level widgets, so an equal
    // count shows that nothing was opened.
    const auto before = QApplication::topLevelWidgets().size();
    for (int b : {setupMenuId::dryingMode, setupMenuId::sensorCalibration})
        setupMenu->command(b);
    for (int b : {extendedMenuId::diagnostics, extendedMenuId::dataLogger, extendedMenuId::clearBatchCount})
        extended->command(b);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    EXPECT_TRUE(setupMenu->isVisible());
}

TEST_F(Menus, BetweenTheMenusAndBack)
{
    setupMenu->command(setupMenuId::extendedSetup);
    EXPECT_FALSE(setupMenu->isVisible());
    EXPECT_TRUE(extended->isVisible());
    extended->command(extendedMenuId::exit);
    EXPECT_FALSE(extended->isVisible());
    EXPECT_TRUE(setupMenu->isVisible());
    // Going from the extended menu to the setup menu is not a return to the main screen, so the
    // callback has not run yet.
    EXPECT_EQ(returns, 0);

    setStatus(off::setting224, 0x5A);
    // Starts from 0 so that the 1 found afterwards must come from the exit.
    dryer::decoderState().layoutEnabled.store(0);
    setupMenu->command(setupMenuId::exit);
    EXPECT_FALSE(setupMenu->isVisible());
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(dryer::decoderState().layoutEnabled.load(), 1);
    // Leaving copies the status byte into its pending value. The loop below makes sure that no
    // item is flagged by this, as a flag would mark it as a change for the dryer.
    EXPECT_EQ(state().pendingU8(off::setting224), 0x5A);
    for (int i = 0; i < dryer::kItemCount; ++i)
        EXPECT_FALSE(state().flag(static_cast<dryer::Item>(i)));
}

TEST_F(Menus, AutoStartAsksForTheSwitchFirstThenShowsTheStatus)
{
    recordDialogs();
    // The requirements dialog is where the operator sets the switch; the dryer reports it.
    screen::setDialogOpener(dlg::autoStartSwitchRequirements, [this](QWidget* owner, int) {
        opened.push_back({dlg::autoStartSwitchRequirements, owner});
        // Sets the switch bit while the opener runs. command() looks at the bit again once the
        // dialog has returned, and therefore goes on to the status dialog within the same call.
        setStatus(off::autoStartBits, 0x01);
    });
    setupMenu->command(setupMenuId::autoStart);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].dialog, dlg::autoStartSwitchRequirements);
    EXPECT_EQ(opened[1].dialog, dlg::autoStartStatus);
    EXPECT_TRUE(setupMenu->isVisible());
    EXPECT_FALSE(autoStartConfigActive());

    // Already on: the status at once.
    opened.clear();
    // The switch bit is still set from the first round, so the requirements dialog is skipped and
    // one dialog opens instead of two.
    setupMenu->command(setupMenuId::autoStart);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].dialog, dlg::autoStartStatus);
}

TEST_F(Menus, AutoStartCannotStartWhileTheDryerRuns)
{
    recordDialogs();
    // Bit 0x40 of this byte means that the dryer is running.
    setStatus(off::dryerStatus188, 0x40);
    QString caption, text;
    // The message box holds command() until it is closed, so the script reads it from inside. The
    // texts are copied out because the box may be gone by the time they are compared.
    ModalScript script({[&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    }});
    script.run([&] { setupMenu->command(setupMenuId::autoStart); });
    EXPECT_EQ(caption, QStringLiteral("ATTENTION"));
    EXPECT_EQ(text, QStringLiteral("Cannot initiate auto-start with dryer running."));
    EXPECT_TRUE(setupMenu->isVisible());
    EXPECT_FALSE(autoStartConfigActive());
}

TEST_F(Menus, AutoStartConfigurationTakesOverTheScreen)
{
    recordDialogs();
    screen::setDialogOpener(dlg::autoStartSwitchRequirements, nullptr);
    // With bit 0x80 set, the command leads to the configuration window instead of staying in the
    // setup menu.
    setStatus(off::autoStartBits, 0x80);
    setStatus(off::setting285, 0x17);
    // Starts from 1 so that the 0 found below must come from the command.
    dryer::decoderState().layoutEnabled.store(1);
    setupMenu->command(setupMenuId::autoStart);
    EXPECT_TRUE(autoStartConfigActive());
    EXPECT_FALSE(setupMenu->isVisible());
    EXPECT_TRUE(window(menuClass::autoStartConfig)->isVisible());
    EXPECT_EQ(mainHidden, 1);
    EXPECT_EQ(dryer::decoderState().layoutEnabled.load(), 0);
    // The configuration starts from what the dryer reported: both bytes are copied to their
    // pending values, 0x80 and 0x17. The flags stay clear, since nothing has been changed yet.
    EXPECT_EQ(state().pendingU8(off::autoStartBits), 0x80);
    EXPECT_EQ(state().pendingU8(off::setting285), 0x17);
    EXPECT_FALSE(state().flag(dryer::itemAutoStartBits));
    EXPECT_FALSE(state().flag(dryer::itemSetting285));
}

TEST_F(Menus, CaptionsComeFromTheStringTable)
{
    QTest::qWait(10);
    // repaint() paints before it returns, so the title is compared after a paint has surely taken
    // place.
    setupMenu->repaint();
    // Without a card the template captions stay.
    EXPECT_EQ(setupMenu->windowTitle(), QStringLiteral(" SELECT HARDWARE SETUP PARAMETER TO MODIFY - 03"));
}

// ---- the hardware setup dialog by touch ----------------------------------------------

class HardwareDialog : public setuptest::SetupFixture {
protected:
    // Null if the dialog has no control with that id. The tests look a radio up anew for each
    // check, because a touch can change what is shown.
    const hardware::Control* radio(HardwareSetupDialog* d, int id) { return d->shown().find(id); }
};

TEST_F(HardwareDialog, SelectButtonsStepTheRadios)
{
    setStatus(off::dryerType225, 0x80);
    // Counts are stored less one: 2 is three fan/heaters, and the 0 below is one module.
    setStatus(off::fanHeaterCount, 2);
    setStatus(off::setupByte4, 0);
    HardwareSetupDialog d(nullptr);
    d.show();
    QTest::qWait(10);
    EXPECT_EQ(d.objectName(), QStringLiteral("164"));
    EXPECT_TRUE(radio(&d, 1048)->checked); // three fan/heaters
    EXPECT_FALSE(radio(&d, 1053)->enabled) << "four needs two modules";
    // Stepping from one module to two shifts the range on offer: four fan/heaters becomes
    // available and one is no longer allowed. The current three fits both and stays checked.
    touch(d.button(hardware::id::modulesSelect));
    QTest::qWait(20);
    EXPECT_TRUE(radio(&d, 1055)->checked); // two modules
    EXPECT_TRUE(radio(&d, 1053)->enabled);
    EXPECT_FALSE(radio(&d, 1050)->enabled);
    touch(d.button(hardware::id::fanHeaterSelect));
    QTest::qWait(20);
    EXPECT_TRUE(radio(&d, 1053)->checked); // four
    EXPECT_FALSE(radio(&d, 1048)->checked);
    // A touch on a radio changes nothing: only SELECT does.
    const QPoint atOne = platform::belowCaption(hardware::controlRect(1050)).center();
    QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier, atOne);
    QTest::qWait(20);
    EXPECT_TRUE(radio(&d, 1053)->checked);
    // SELECT writes to the pending value at once, before ACCEPT: 3 stands for four fan/heaters.
    EXPECT_EQ(state().pendingU8(off::fanHeaterCount), 3);
    EXPECT_TRUE(d.isVisible());
}

// Type 0x20 is the family chosen by model. It has no modules, so their group, radios and SELECT
// button are gone, while the fan/heater SELECT remains.
TEST_F(HardwareDialog, ModelFamilyLayout)
{
    setStatus(off::dryerType225, 0x20);
    HardwareSetupDialog d(nullptr);
    d.show();
    QTest::qWait(10);
    EXPECT_FALSE(d.shown().find(hardware::id::modulesGroup)->visible);
    EXPECT_FALSE(d.control(hardware::id::loadSelect)->isVisible());
    EXPECT_FALSE(d.control(hardware::id::modulesSelect)->isVisible());
    EXPECT_TRUE(d.control(hardware::id::fanHeaterSelect)->isVisible());
    // What is drawn: the model list, no module radios.
    const screen::DrawList drawn = hardware::drawing(d.shown());
    EXPECT_NE(drawn.findText(QStringLiteral("1008, 1010")), nullptr);
    // The number is a string id; an empty result means that no entry of the list uses that string.
    EXPECT_TRUE(drawn.withString(153).empty()) << "no module radio";
    EXPECT_FALSE(drawn.withString(161).empty()) << "three burners";
    EXPECT_FALSE(d.control(hardware::id::grainInverter)->isVisible());
}

TEST_F(HardwareDialog, OnlyAcceptExitCloses)
{
    setStatus(off::setupByte5, 0);
    HardwareSetupDialog d(nullptr);
    d.show();
    // Escape would normally reject and close a QDialog, so staying visible shows that this one
    // ignores it.
    QTest::keyClick(&d, Qt::Key_Escape);
    QTest::qWait(10);
    EXPECT_TRUE(d.isVisible());
    int changed = 0;
    // The hook is global and the lambda refers to a local counter, so it has to be cleared before
    // the test returns.
    hardwareSetupChangedHook() = [&] { ++changed; };
    touch(d.button(hardware::id::fuelSelect));
    QTest::qWait(20);
    touch(d.button(hardware::id::acceptExit));
    QTest::qWait(20);
    hardwareSetupChangedHook() = nullptr;
    EXPECT_FALSE(d.isVisible());
    // The result is the id of the button that closed the dialog.
    EXPECT_EQ(d.result(), hardware::id::acceptExit);
    EXPECT_EQ(changed, 1);
    // One step of the fuel SELECT took the byte from 0 to 1, and accepting leaves it flagged as a
    // change for the dryer.
    EXPECT_TRUE(state().flag(dryer::itemSetupByte5));
    EXPECT_EQ(state().pendingU8(off::setupByte5), 1);
}

TEST_F(HardwareDialog, CycledSamplerOnIsTheSamplerDialogsDecision)
{
    int samplerOpened = 0;
    screen::setDialogOpener(dlg::cycledSampler, [&](QWidget* owner, int) {
        ++samplerOpened;
        EXPECT_EQ(owner->objectName(), QStringLiteral("164"));
        // Plays the operator switching the sampler on. The check box ends up checked because of
        // this pending bit, not because of the touch alone.
        dryer::dryerState().setPending(off::setting293, 0x80);
    });
    HardwareSetupDialog d(nullptr);
    d.show();
    auto* box = d.button(hardware::id::cycledSampler);
    touch(box);
    QTest::qWait(20);
    EXPECT_EQ(samplerOpened, 1);
    EXPECT_TRUE(box->isChecked());
    // Switching off needs no decision from the sampler dialog: the box clears and the opener count
    // stays at 1.
    touch(box);
    QTest::qWait(20);
    EXPECT_EQ(samplerOpened, 1);
    EXPECT_FALSE(box->isChecked());
    // This fixture does not remove openers in TearDown, and the lambda refers to a local variable,
    // so the test must remove it itself.
    screen::setDialogOpener(dlg::cycledSampler, nullptr);
}

} // namespace
