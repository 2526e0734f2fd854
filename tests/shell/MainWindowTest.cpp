/*
 * Drives a whole main window through a fixture and checks which child windows are visible, where
 * they stand and which dialogs open. A typical test writes dryer status bytes with setStatus, lets
 * the window react through command, refreshRightPanel, layoutMainButtons or a button click, and
 * then reads visibility, geometry or queued values. Dialogs are replaced by recording openers.
 * Message boxes are modal, so their answerers must exist before the click that opens the box.
 * Hooks, openers and the viewer variable outlive a test, and TearDown takes them back.
 */
#include "tests/shell/Support.h"

#include "shell/ChildWindows.h"
#include "shell/Controls.h"
#include "screen/PictureButton.h"
#include "shell/Hooks.h"
#include "shell/MainWindow.h"
#include "shell/Preferences.h"
#include "shell/SelectionScreens.h"
#include "shell/ViewSelection.h"

#include "tests/support/PanelDialogCheck.h"
#include "status/BatchWindow.h"
#include "setup/KeypadEditors.h"
#include "platform/Registry.h"

#include <QFile>
#include <QPainter>
#include <QPointer>

#include <vector>

namespace {

using namespace shell;
using shelltest::Fixture;

class MainWindowTest : public Fixture {
protected:
    // The base class comes last, so that openers holding references to a finished test's locals
    // are gone before the window is torn down.
    void TearDown() override
    {
        hooks() = Hooks{};
        // The list has each dialog id for which a test below installs an opener. A test that
        // replaces another one must add its id here, or the next test inherits a lambda whose
        // references dangle.
        for (int id : {dialogId::meterRollSpeed, dialogId::defaultsSwitch, dialogId::moistureSetpoint,
                       dialogId::autoStartStatus, dialogId::shutdownHistory, dialogId::systemInformation})
            setDialogOpener(id, nullptr);
        // The environment belongs to the process, so a viewer path left set would reach the tests
        // that follow.
        qunsetenv("TERVEL_MANUALS_VIEWER");
        Fixture::TearDown();
    }
    // child() is more than a lookup: it also makes the screens still pending when one of them is
    // asked for. Use findChild where that must not happen.
    QWidget* w(const char* name) { return window().child(QLatin1String(name)); }
    // A missing window counts as not shown, like a hidden one. A true result also means that the
    // main window is up, since isVisible needs each ancestor shown.
    bool shown(const char* name) { return w(name) && w(name)->isVisible(); }
    // A manual in the panel's manuals folder, as a dealer installs one.
    void installManual()
    {
        // A failed ASSERT in a helper returns from the helper only. The test is marked failed but
        // runs on.
        ASSERT_TRUE(QDir().mkpath(manualsFolder()));
        QFile manual(QDir(manualsFolder()).filePath(QStringLiteral("Operators Manual.pdf")));
        ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
        // The folder just has to hold a manual, so the header line is enough. The file is closed
        // when the QFile goes out of scope, before the caller clicks MANUALS.
        manual.write("%PDF-1.4\n");
    }
};

// The table kChildWindows is the single source: each entry must exist under its class name as
// object name, directly below the main window, with the table's rectangle and caption.
TEST_F(MainWindowTest, EveryChildWindowOfTheTableWithItsNameRectangleAndCaption)
{
    EXPECT_EQ(window().size(), QSize(640, 480));
    for (const ChildWindowDef& def : kChildWindows) {
        QWidget* child = window().findChild<QWidget*>(QLatin1String(def.className));
        ASSERT_NE(child, nullptr) << def.className;
        EXPECT_EQ(child->parentWidget(), &window()) << def.className;
        EXPECT_EQ(child->geometry(), def.rect()) << def.className;
        EXPECT_EQ(child->windowTitle(), QLatin1String(def.caption)) << def.className;
    }
    // The dialog owner is not in the table. It lends dialogs a parent and a place while staying
    // invisible itself.
    QWidget* owner = window().dialogOwner();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->geometry(), QRect(0, 40, 240, 205));
    EXPECT_FALSE(owner->isVisible());
}

// What a window's children are, bottom to top: name, place, caption and whether shown.
std::string childLayout(const MainWindow& w)
{
    QStringList layout;
    // Qt keeps children() in stacking order, and raising or lowering a widget moves it in that
    // list. Two equal strings therefore mean equal stacking too. The cast skips children that are
    // not widgets, and grandchildren are not listed.
    for (QObject* o : w.children())
        if (auto* c = qobject_cast<QWidget*>(o))
            layout << QStringLiteral("%1 %2,%3 %4x%5 '%6' %7")
                          .arg(c->objectName())
                          .arg(c->x())
                          .arg(c->y())
                          .arg(c->width())
                          .arg(c->height())
                          .arg(c->windowTitle())
                          .arg(c->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    // One line per child lets a failed comparison show which window differs. Take the layout only
    // after show(), as each child reads "hidden" while its parent is.
    return layout.join(QLatin1Char('\n')).toStdString();
}

// The layout of a window that makes its screens at once is the reference. It is compared with one
// that finishes after the first paint, and with one forced to finish early because a screen was
// asked for.
TEST_F(MainWindowTest, ScreensMadeAfterTheFirstPaintOrWhenAskedForTakeTheSamePlaces)
{
    std::string eager;
    {
        MainWindow w;
        w.createScreens();
        w.show();
        ASSERT_TRUE(shelltest::waitUntil([&] { return w.isVisible(); }, 2000));
        eager = childLayout(w);
    }
    // The screens that createScreens(true) puts off. Asking for one of them brings them all, which
    // the last loop checks for each name.
    const char* const later[] = {cls::viewSelection, cls::timerSelect,   cls::tempSelect,
                                 cls::setupSelection, cls::extendedSetup, cls::autoStartConfig};
    {
        MainWindow w;
        w.createScreens(true);
        ASSERT_TRUE(w.screensPending());
        // findChild and not child() here: child() would make the missing screens and spoil the
        // check.
        for (const char* name : later)
            EXPECT_EQ(w.findChild<QWidget*>(QLatin1String(name)), nullptr) << name << " made before the first paint";
        EXPECT_NE(w.findChild<QWidget*>(QLatin1String(cls::dryerPicture)), nullptr);
        bool painted = false;
        // Connected before show(), so the first paint cannot pass unnoticed.
        QObject::connect(&w, &MainWindow::firstPainted, [&] { painted = true; });
        w.show();
        // Both conditions are needed: the paint is reported first, and the screens put off are
        // made after it.
        ASSERT_TRUE(shelltest::waitUntil([&] { return painted && !w.screensPending(); }, 5000));
        EXPECT_EQ(childLayout(w), eager);
    }
    for (const char* asked : later) {
        // A new window for each name, because a single lookup already ends the pending state for
        // the rest.
        MainWindow w;
        w.createScreens(true);
        QWidget* screen = w.child(QLatin1String(asked));
        ASSERT_NE(screen, nullptr) << asked;
        EXPECT_FALSE(w.screensPending()) << "its siblings come with " << asked;
        w.show();
        ASSERT_TRUE(shelltest::waitUntil([&] { return w.isVisible(); }, 2000));
        // Screens made late must also slot into the same stacking order, not land on top of those
        // made earlier.
        EXPECT_EQ(childLayout(w), eager) << asked;
    }
}

TEST_F(MainWindowTest, OnThePanelFullScreenFramelessOnTopAndDeafToAClose)
{
    MainWindow& w = window();
    // Taken before the switch to full screen, to prove below that a larger window does not move
    // the children.
    const QRect bar = w.child(QLatin1String(cls::rightStatusBar))->geometry();
    w.present(MainWindow::Presentation::panel);
    ASSERT_TRUE(shelltest::waitUntil([&] { return w.isVisible(); }, 2000));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
    // Full screen takes the size of the display the test runs on, so only a lower bound can be
    // checked.
    EXPECT_GE(w.width(), 640);
    EXPECT_GE(w.height(), 480);
    if (w.width() > 640 && w.height() > 480) { // a screen larger than the panel's
        QImage shot(w.size(), QImage::Format_RGB32);
        // White first, so that a black corner can only come from the window's own painting.
        shot.fill(Qt::white);
        w.render(&shot);
        EXPECT_EQ(shot.pixel(w.width() - 1, w.height() - 1), qRgb(0, 0, 0)) << "black beyond the screens";
    }

    EXPECT_EQ(w.child(QLatin1String(cls::rightStatusBar))->geometry(), bar) << "the screens keep their places";

    // close() returns false when the window ignores the close event, and the window then stays
    // visible.
    EXPECT_FALSE(w.close()) << "a window manager's close must not end the terminal";
    EXPECT_TRUE(w.isVisible());

    // --window: the desktop's framed window, which closes as usual.
    w.present(MainWindow::Presentation::window);
    EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);
    // Going back must also undo the full-screen size, not just the flags.
    EXPECT_EQ(w.size(), QSize(640, 480));
    EXPECT_TRUE(w.close());
}

// Compares QImage cache keys. Copies that share pixels have the same key, while a newly made or
// changed image has another, so an equal key proves that the face was not built again.
TEST(PictureButtonFace, FittedOnceAndKeptUntilTheFaceOrTheSizeChanges)
{
    QWidget parent;
    screen::PictureButton b(0x8801, &parent);
    QImage red(50, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    b.setFace(red);
    b.resize(105, 40);
    const QImage first = b.currentFace();
    // The 50x20 face is stretched to the button's 105x40.
    EXPECT_EQ(first.size(), QSize(105, 40));
    EXPECT_EQ(b.currentFace().cacheKey(), first.cacheKey()) << "every paint scaled and converted the face anew";

    b.setLocked(true);
    const qint64 locked = b.currentFace().cacheKey();
    EXPECT_NE(locked, first.cacheKey());
    EXPECT_EQ(b.currentFace().cacheKey(), locked);
    b.setLocked(false);
    // Getting the first key back after unlocking shows that the normal and the locked face are
    // kept side by side, and that locking does not throw the normal one away.
    EXPECT_EQ(b.currentFace().cacheKey(), first.cacheKey());

    b.resize(110, 40);
    EXPECT_EQ(b.currentFace().size(), QSize(110, 40));
    EXPECT_NE(b.currentFace().cacheKey(), first.cacheKey());

    // The same size as the red face, so only the change of face can make the kept image stale.
    QImage blue(50, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    b.setFace(blue);
    // The pixel lies in the middle of the 110x40 button, away from edges where scaling could
    // blend.
    EXPECT_EQ(b.currentFace().pixel(55, 20), qRgb(0, 0, 255)) << "a new face is drawn at once";
}

TEST_F(MainWindowTest, MainScreenAtStartInContinuousFlow)
{
    for (const char* name : {cls::rightStatusBar, cls::buttonBar, cls::dryerPicture, cls::averageValues,
                             cls::customView})
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : {cls::viewSelection, cls::warning, cls::timerSelect, cls::tempSelect, cls::setupSelection,
                             cls::extendedSetup, cls::graph, cls::batchDrying, cls::autoStartConfig})
        EXPECT_FALSE(shown(name)) << name;
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(window().mainButton(i), nullptr);
        EXPECT_TRUE(window().mainButton(i)->isVisible()) << i;
        // The false asks for the row as it stands without the QS button.
        EXPECT_EQ(window().mainButton(i)->geometry(), mainButtonRect(i, false)) << i;
        // Lookup by control id and by index must give the same object, as other tests click by id
        // and check by index.
        EXPECT_EQ(findControl(&window(), kMainButtonIds[i]), window().mainButton(i));
    }
    EXPECT_FALSE(window().mainButton(qsButton)->isVisible());
}

TEST_F(MainWindowTest, RightPanelFollowsDryingModeAndTheDryersViewBit)
{
    // The window is made under the starting status, so the changes below can only come through
    // refreshRightPanel.
    window();
    // Mode 2 is one of the batch modes: the batch window takes the place of the averages, while
    // the custom view stays.
    setStatus(dryer::off::dryingMode, 2);
    window().refreshRightPanel();
    EXPECT_TRUE(shown(cls::batchDrying));
    EXPECT_TRUE(shown(cls::customView));
    EXPECT_FALSE(shown(cls::averageValues));
    EXPECT_FALSE(shown(cls::graph));

    setStatus(dryer::off::dryingMode, 0);
    // Bit 0x40 is the view bit. Set in continuous flow, it shows the graph in place of both the
    // averages and the custom view, and the stored preference follows the dryer.
    setStatus(dryer::off::userOptions, 0x40);
    window().refreshRightPanel();
    EXPECT_EQ(preferences().graphViewSelected, 1);
    EXPECT_TRUE(shown(cls::graph));
    EXPECT_FALSE(shown(cls::customView));
    EXPECT_FALSE(shown(cls::averageValues));
    EXPECT_FALSE(shown(cls::batchDrying));

    // The graph's drawing child, made by the graph screen, goes with it.
    auto* drawing = new QWidget(w(cls::graph));
    // The graph window owns this child through the parent passed in, so it is not deleted here.
    drawing->setObjectName(QLatin1String(cls::drawGraph));
    // 0x80 is the units bit with the view bit clear, so the units alone must not keep the graph
    // up.
    setStatus(dryer::off::userOptions, 0x80);
    window().refreshRightPanel();
    EXPECT_FALSE(drawing->isVisible());
    EXPECT_FALSE(shown(cls::graph));
    EXPECT_TRUE(shown(cls::averageValues));
}

TEST_F(MainWindowTest, RightPanelRunsTheStageButtonUpdate)
{
    // Installed before the first window() call, because the factory is used while the window makes
    // its children.
    setWindowFactory(QLatin1String(cls::batchDrying),
                     [](const ChildWindowDef&, QWidget* parent) { return screens::createBatchWindow(parent); });
    const auto stageButton = [&](screens::BatchButton b) {
        // The batch window names its buttons by their control id in decimal, so the id turned to
        // text finds them.
        return w(cls::batchDrying)->findChild<QAbstractButton*>(
            QString::number(screens::kBatchButtonIds[static_cast<int>(b)]));
    };
    setStatus(dryer::off::dryingMode, 3); // the heat stages, no drying stage
    window();                             // once at creation
    // isHidden tells the button's own state. isVisible would not do: in mode 0 the whole batch
    // window is hidden, and each button in it would read as not visible.
    EXPECT_FALSE(stageButton(screens::BatchButton::hiHeat)->isHidden());
    EXPECT_TRUE(stageButton(screens::BatchButton::dry)->isHidden());
    setStatus(dryer::off::dryingMode, 0); // once now: the drying stage alone
    window().refreshRightPanel();
    EXPECT_TRUE(stageButton(screens::BatchButton::hiHeat)->isHidden());
    EXPECT_FALSE(stageButton(screens::BatchButton::dry)->isHidden());
    // TearDown does not name the factory, so it is removed here. Keep this line reached: an early
    // return above would leave the factory to later tests.
    setWindowFactory(QLatin1String(cls::batchDrying), nullptr);
}

TEST_F(MainWindowTest, ButtonRowMovesForTheQsButton)
{
    window();
    // Bit 0 of the auto-start bits brings the QS button, and the row closes up to make room for
    // it.
    setStatus(dryer::off::autoStartBits, 0x01);
    window().layoutMainButtons();
    EXPECT_TRUE(window().mainButton(qsButton)->isVisible());
    // Steps of 115 are a 105 wide button and a gap of 10. The fifth ends at 470 + 105 = 575, and
    // the QS button starts 10 further at 585 and ends at 629, inside the 640 of the panel.
    const int xs[] = {10, 125, 240, 355, 470};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window().mainButton(i)->geometry(), QRect(xs[i], 427, 105, 40));
    EXPECT_EQ(window().mainButton(qsButton)->geometry(), QRect(585, 427, 44, 40));
    // Each bit but bit 0 is set, which shows that the others do not count. The wider row returns,
    // with its last button at 516 instead of 470.
    setStatus(dryer::off::autoStartBits, 0xFE);
    window().layoutMainButtons();
    EXPECT_FALSE(window().mainButton(qsButton)->isVisible());
    EXPECT_EQ(window().mainButton(4)->x(), 516);
}

// One way off the main screen: the command that leaves, the screen it shows and that screen's exit
// button. The hidesWarning flag also decides whether layoutEnabled drops to 0 while the operator
// is away.
struct LeaveCase {
    int command;
    const char* target;
    int exitId;
    bool hidesWarning;
};

TEST_F(MainWindowTest, LeavingTheMainScreenAndComingBackByTheExitButton)
{
    const LeaveCase cases[] = {
        {cmd::timers, cls::timerSelect, exitId::timerSelect, false},
        {cmd::temps, cls::tempSelect, exitId::tempSelect, false},
        {cmd::setup, cls::setupSelection, exitId::setupSelection, true},
    };
    for (const LeaveCase& c : cases) {
        // Set anew in each round, so that every command starts with the warning up and the layout
        // enabled whatever the round before it left.
        w(cls::warning)->show();
        dryer::decoderState().layoutEnabled = 1;
        ASSERT_TRUE(findControl(&window(), c.command));
        findControl(&window(), c.command)->click();
        EXPECT_TRUE(shown(c.target)) << c.target;
        for (const char* name : {cls::rightStatusBar, cls::customView, cls::averageValues, cls::buttonBar,
                                 cls::dryerPicture, cls::batchDrying})
            EXPECT_FALSE(shown(name)) << c.target << ": " << name;
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE(window().mainButton(i)->isVisible()) << c.target;
        EXPECT_EQ(shown(cls::warning), !c.hidesWarning) << c.target;
        // Only the setup command turns the layout off. Timers and temperatures leave it at 1, so
        // decoding goes on arranging the warning there.
        EXPECT_EQ(dryer::decoderState().layoutEnabled.load(), c.hidesWarning ? 0 : 1) << c.target;
        // What the operator sees at the middle of the panel is the selection screen.
        QWidget* atCentre = window().childAt(320, 380);
        ASSERT_NE(atCentre, nullptr);
        // childAt gives the deepest visible child at the point, which may be a control inside the
        // screen, so a descendant of the target counts as well.
        EXPECT_TRUE(atCentre == w(c.target) || w(c.target)->isAncestorOf(atCentre)) << c.target;

        QAbstractButton* exit = findControl(w(c.target), c.exitId);
        ASSERT_NE(exit, nullptr) << c.target;
        exit->click();
        EXPECT_FALSE(shown(c.target)) << c.target;
        for (const char* name : {cls::rightStatusBar, cls::buttonBar, cls::dryerPicture, cls::averageValues,
                                 cls::customView})
            EXPECT_TRUE(shown(name)) << c.target << ": " << name;
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(window().mainButton(i)->isVisible()) << c.target;
        // For setup this is the change from 0 back to 1; for the other two the value has stayed 1
        // throughout.
        EXPECT_EQ(dryer::decoderState().layoutEnabled.load(), 1) << c.target;
    }
}

TEST_F(MainWindowTest, ExtendedSetupExitLeadsBackToTheSetupMenu)
{
    window().command(cmd::setup);
    // The step from the setup menu to extended setup is done by hand, so only the way back is
    // under test.
    w(cls::setupSelection)->hide();
    w(cls::extendedSetup)->show();
    findControl(w(cls::extendedSetup), exitId::extendedSetup)->click();
    EXPECT_FALSE(shown(cls::extendedSetup));
    EXPECT_TRUE(shown(cls::setupSelection));
    // The exit goes one level up, not straight to the main screen.
    EXPECT_FALSE(shown(cls::dryerPicture));
}

TEST_F(MainWindowTest, ReturnToMainScreenRunsTheRelayout)
{
    window().command(cmd::temps);
    // The bit changes while the main buttons are hidden, so the return itself has to lay the row
    // out again: the QS button appears and the first button moves to 10.
    setStatus(dryer::off::autoStartBits, 0x01);
    window().returnToMainScreen();
    EXPECT_TRUE(window().mainButton(qsButton)->isVisible());
    EXPECT_EQ(window().mainButton(0)->x(), 10);
}

// The dryer's request to show its auto-start run opens the status dialog over the
// screens as they are.
TEST_F(MainWindowTest, AutoStartStatusRequestOpensTheStatusDialog)
{
    window();
    std::vector<QWidget*> opened;
    setDialogOpener(dialogId::autoStartStatus, [&](QWidget* owner, int) { opened.push_back(owner); });
    std::vector<bool> before;
    // Records the visibility of every descendant. A window shown, hidden, added or removed by the
    // command would make the two lists differ.
    for (QWidget* c : window().findChildren<QWidget*>())
        before.push_back(c->isVisible());
    EXPECT_TRUE(window().command(cmd::autoStartStatusRequest));
    std::vector<bool> after;
    for (QWidget* c : window().findChildren<QWidget*>())
        after.push_back(c->isVisible());
    EXPECT_EQ(before, after);
    EXPECT_EQ(opened, std::vector<QWidget*>{&window()});
    // command() reports an id it does not know by returning false.
    EXPECT_FALSE(window().command(0x1234));
}

TEST_F(MainWindowTest, DialogCommandsOpenTheirDialogsWithTheirOwners)
{
    std::vector<std::pair<int, QWidget*>> opened;
    for (int id : {dialogId::defaultsSwitch, dialogId::autoStartStatus})
        setDialogOpener(id, [&, id](QWidget* owner, int) { opened.push_back({id, owner}); });
    window().command(cmd::defaultsSwitch);
    setStatus(dryer::off::autoStartBits, 1);
    // Lays the row out with the QS button before its click.
    window().layoutMainButtons();
    findControl(&window(), cmd::quickStatus)->click();
    ASSERT_EQ(opened.size(), 2u);
    // The owners differ: the defaults dialog belongs to the hidden dialog owner, the auto-start
    // status to the main window itself.
    EXPECT_EQ(opened[0], std::make_pair(dialogId::defaultsSwitch, window().dialogOwner()));
    EXPECT_EQ(opened[1], std::make_pair(dialogId::autoStartStatus, static_cast<QWidget*>(&window())));
}

// --- the moisture-control button ---

struct EditSeen {
    // Copied while the editor is open, because the editor and its request may be gone when the
    // checks run.
    QWidget* owner;
    int offset;
    int item;
    int maximum, defaultValue, minimum;
};

TEST_F(MainWindowTest, MoistureButtonInDryingMode3EditsSetpoint3ThenSetpoint2)
{
    std::vector<EditSeen> edits;
    // Each editor seen once, then cancelled; one gone leaves the pointer null, so the
    // next at the same address counts as new.
    QPointer<setup::TemperatureEditor> last;
    testwait::ModalWatch<setup::TemperatureEditor> answers(
        [&](setup::TemperatureEditor* e) {
            if (e == last)
                return;
            last = e;
            const setup::TemperatureEditRequest& r = e->request();
            edits.push_back({e->parentWidget(), r.target, static_cast<int>(r.pendingFlag), r.max, r.defaultValue, r.min});
            // Cancelling the first editor must not end the sequence: the second is still expected.
            e->done(QDialog::Rejected);
        },
        5);
    setStatus(dryer::off::dryingMode, 3);
    setStatus(dryer::off::moistureControlMode, 1);
    // The click returns only after both modal editors have been closed, so the watch has to be in
    // place before it.
    findControl(&window(), cmd::moistureControl)->click();
    ASSERT_EQ(edits.size(), 2u);
    // Setpoint 3 comes first, then setpoint 2, each queued under its own item. Both share the
    // range 50 to 160 and the default 105.
    EXPECT_EQ(edits[0].offset, dryer::off::grainTempSetpoint3);
    EXPECT_EQ(edits[0].item, dryer::itemGrainTempSetpoint3);
    EXPECT_EQ(edits[1].offset, dryer::off::grainTempSetpoint2);
    EXPECT_EQ(edits[1].item, dryer::itemGrainTempSetpoint2);
    for (const EditSeen& e : edits) {
        EXPECT_EQ(e.owner, w(cls::tempSelect));
        EXPECT_EQ(e.maximum, 160);
        EXPECT_EQ(e.defaultValue, 105);
        EXPECT_EQ(e.minimum, 50);
    }
}

TEST_F(MainWindowTest, MoistureButtonDuringLearningAsksFirst)
{
    std::vector<int> callerCodes;
    setDialogOpener(dialogId::moistureSetpoint, [&](QWidget* owner, int code) {
        EXPECT_EQ(owner, window().dialogOwner());
        callerCodes.push_back(code);
    });
    // These three values together put the dryer in its learning period, in which a change has to
    // be confirmed first.
    setStatus(dryer::off::moistureControlMode, 3);
    setStatus(dryer::off::meterRollStatus, 20);
    setStatus(dryer::off::dryerStatus179, 0x04);
    {
        // Each answerer lives in its own scope, so that the one saying No is gone before the one
        // saying Yes is made.
        shelltest::MessageBoxAnswerer no(QMessageBox::No);
        window().command(cmd::moistureControl);
        ASSERT_EQ(no.count(), 1);
        EXPECT_EQ(no.captions[0], "MOISTURE CONTROL LEARNING PERIOD STILL ACTIVE");
        EXPECT_TRUE(no.texts[0].startsWith("The Moisture Control learning period has not expired.  Modifying"));
    }
    EXPECT_TRUE(callerCodes.empty());
    {
        shelltest::MessageBoxAnswerer yes(QMessageBox::Yes);
        window().command(cmd::moistureControl);
    }
    // Exactly one entry: No opened nothing, and Yes went on to the setpoint dialog with the caller
    // code 3.
    EXPECT_EQ(callerCodes, std::vector<int>{3});
}

TEST_F(MainWindowTest, MoistureButtonOffersTheMeterRollDialogAndStopsWhenLocked)
{
    int meterRollOpened = 0, setpointOpened = 0;
    setDialogOpener(dialogId::meterRollSpeed, [&](QWidget* owner, int) {
        EXPECT_EQ(owner, &window());
        ++meterRollOpened;
    });
    setDialogOpener(dialogId::moistureSetpoint, [&](QWidget*, int) { ++setpointOpened; });
    // With the meter roll under screen control the button first offers the meter roll dialog. The
    // lock set on the next line then stops it before the setpoint dialog, so Yes leads to one
    // dialog and not two.
    dryer::decoderState().meterRollScreenControl = 1;
    dryer::decoderState().miscButtonLocked = 1;
    setStatus(dryer::off::moistureControlMode, 4);
    shelltest::MessageBoxAnswerer yes(QMessageBox::Yes);
    window().command(cmd::moistureControl);
    EXPECT_EQ(yes.count(), 1);
    EXPECT_EQ(meterRollOpened, 1);
    EXPECT_EQ(setpointOpened, 0);
}

TEST_F(MainWindowTest, TwoStageMoistureButtonShowsTheTemperatureScreen)
{
    // The batch mode, the control mode and bit 0x02 together select the two-stage case, where the
    // command leads to the temperature screen, as leaving by the temperatures button does.
    setStatus(dryer::off::dryingMode, 1);
    setStatus(dryer::off::moistureControlMode, 6);
    setStatus(dryer::off::modeBits257, 0x02);
    window().command(cmd::moistureControl);
    EXPECT_TRUE(shown(cls::tempSelect));
    EXPECT_FALSE(shown(cls::dryerPicture));
}

TEST_F(MainWindowTest, MeterRollCommandAsksOnlyWhileLearning)
{
    int opened = 0;
    setDialogOpener(dialogId::meterRollSpeed, [&](QWidget*, int) { ++opened; });
    // Outside the learning period the dialog opens without a question.
    window().command(cmd::meterRoll);
    EXPECT_EQ(opened, 1);
    // Bit 0x80 on top of mode 3 must not hide the learning period: the question is expected here
    // just as for a plain 3.
    setStatus(dryer::off::moistureControlMode, 0x83);
    setStatus(dryer::off::meterRollStatus, 1);
    setStatus(dryer::off::dryerStatus179, 0x04);
    shelltest::MessageBoxAnswerer cancel(QMessageBox::Cancel);
    window().command(cmd::meterRoll);
    EXPECT_EQ(cancel.count(), 1);
    // Still the one from before the learning period, as Cancel keeps the dialog shut.
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, LockedMoistureButtonShowsItsLockedFace)
{
    screen::PictureButton* b = window().mainButton(moistureButton);
    QImage face(105, 40, QImage::Format_ARGB32_Premultiplied);
    face.fill(QColor(0x00, 0x60, 0xC0));
    b->setFace(face);
    const QImage normal = b->currentFace();
    EXPECT_EQ(normal.pixelColor(50, 20), QColor(0x00, 0x60, 0xC0));
    // The lock is set in the decoder's state and not on the button. The next currentFace() must
    // show it without a refresh in between.
    dryer::decoderState().miscButtonLocked = 1;
    const QImage locked = b->currentFace();
    // Greyed: no colour left in the face's body.
    const QColor c = locked.pixelColor(20, 20);
    // Equal red, green and blue make a grey, whatever its brightness.
    EXPECT_EQ(c.red(), c.green());
    EXPECT_EQ(c.green(), c.blue());
    EXPECT_NE(locked, normal);
    dryer::decoderState().miscButtonLocked = 0;
    b->setDown(true);
    const QImage pressed = b->currentFace();
    EXPECT_NE(pressed, normal);
    EXPECT_LT(pressed.pixelColor(50, 20).blue(), 0xC0); // sunk and darker
    b->setDown(false);
}

// --- the view selection window ---

TEST_F(MainWindowTest, ViewSelectionHasItsSevenButtons)
{
    findControl(&window(), cmd::view)->click();
    QWidget* view = w(cls::viewSelection);
    ASSERT_TRUE(view->isVisible());
    struct B {
        int id;
        QRect rect;
        bool visible;
    };
    const B buttons[] = {
        {viewId::chartView, {10, 10, 200, 50}, true},   {viewId::graphView, {10, 70, 200, 50}, true},
        {viewId::manuals, {10, 130, 200, 50}, true},    {viewId::history, {230, 10, 200, 50}, true},
        {viewId::systemInfo, {230, 70, 200, 50}, true}, {viewId::softwareInfo, {230, 130, 200, 50}, false},
        {viewId::exitView, {151, 190, 158, 41}, true},
    };
    for (const B& b : buttons) {
        QAbstractButton* button = findControl(view, b.id);
        ASSERT_NE(button, nullptr) << b.id;
        // The caption is drawn inside the window, so a button listed at y 10 stands at 10 +
        // kCaptionHeight.
        EXPECT_EQ(button->geometry(), b.rect.translated(0, kCaptionHeight)) << b.id;
        EXPECT_EQ(button->isVisible(), b.visible) << b.id;
    }
    // It floats over every other window.
    QAbstractButton* exit = findControl(view, viewId::exitView);
    // childAt wants main window coordinates: the view's place plus the button's place in it, plus
    // 10 each way to land inside the button. Another window on top would be returned instead.
    EXPECT_EQ(window().childAt(view->pos() + exit->pos() + QPoint(10, 10)), exit);
    findControl(view, viewId::exitView)->click();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(MainWindowTest, GraphViewInContinuousFlowShowsTheGraphAndStoresTheChoice)
{
    auto& s = dryer::dryerState();
    setStatus(dryer::off::userOptions, 0x80); // degrees C
    window().command(cmd::view);
    findControl(w(cls::viewSelection), viewId::graphView)->click();
    EXPECT_TRUE(s.flag(dryer::itemUserOptions));
    // The units bit the dryer has goes back unchanged.
    EXPECT_EQ(s.pendingU8(dryer::off::userOptions), 0xC0);
    EXPECT_TRUE(shown(cls::graph));
    EXPECT_FALSE(shown(cls::averageValues));
    EXPECT_FALSE(shown(cls::customView));
    EXPECT_FALSE(shown(cls::viewSelection));
    EXPECT_EQ(preferences().graphViewSelected, 1);
    EXPECT_EQ(platform::registryReadByte(kScreenViewValue), std::optional<uint8_t>(1));

    s.clearFlag(dryer::itemUserOptions);
    window().command(cmd::view);
    findControl(w(cls::viewSelection), viewId::chartView)->click();
    // The chart clears the view bit and keeps the units bit: 0xC0 becomes 0x80.
    EXPECT_EQ(s.pendingU8(dryer::off::userOptions), 0x80);
    EXPECT_TRUE(shown(cls::averageValues));
    EXPECT_TRUE(shown(cls::customView));
    EXPECT_FALSE(shown(cls::graph));
    EXPECT_EQ(platform::registryReadByte(kScreenViewValue), std::optional<uint8_t>(0));
}

TEST_F(MainWindowTest, GraphViewInBatchDryingIsRefusedButStillQueued)
{
    auto& s = dryer::dryerState();
    setStatus(dryer::off::dryingMode, 1);
    window().refreshRightPanel();
    window().command(cmd::view);
    {
        shelltest::MessageBoxAnswerer ok(QMessageBox::Ok);
        findControl(w(cls::viewSelection), viewId::graphView)->click();
        ASSERT_EQ(ok.count(), 1);
        EXPECT_EQ(ok.texts[0], "Graph is not available in Batch Drying.");
        EXPECT_EQ(ok.captions[0], " REQUESTED FUNCTION NOT PERMITTED");
    }
    // The request is queued for the dryer although the panel refuses to show the graph now, and
    // the selection window stays open.
    EXPECT_TRUE(s.flag(dryer::itemUserOptions));
    EXPECT_EQ(s.pendingU8(dryer::off::userOptions) & 0x40, 0x40);
    EXPECT_TRUE(shown(cls::viewSelection));
    EXPECT_FALSE(shown(cls::graph));
    EXPECT_TRUE(shown(cls::batchDrying));
    // No value at all, not even 0: a refused choice is not stored.
    EXPECT_FALSE(platform::registryReadByte(kScreenViewValue).has_value());
    {
        shelltest::MessageBoxAnswerer ok(QMessageBox::Ok);
        findControl(w(cls::viewSelection), viewId::chartView)->click();
        ASSERT_EQ(ok.count(), 1);
        EXPECT_EQ(ok.texts[0], "Status Chart is not available in Batch Drying.");
    }
    // When the dryer returns to continuous flow with the graph bit, the decoder's
    // refresh shows the graph.
    setStatus(dryer::off::dryingMode, 0);
    setStatus(dryer::off::userOptions, 0x40);
    window().refreshRightPanel();
    EXPECT_TRUE(shown(cls::graph));
}

TEST_F(MainWindowTest, HistoryAndSystemInfoHideTheWindowAndOpenTheirDialogs)
{
    std::vector<int> opened;
    for (int id : {dialogId::shutdownHistory, dialogId::systemInformation})
        setDialogOpener(id, [&, id](QWidget*, int) {
            // Checked inside the opener, since the order matters: the selection window must be
            // hidden before the dialog opens.
            EXPECT_FALSE(shown(cls::viewSelection));
            opened.push_back(id);
        });
    for (int button : {viewId::history, viewId::systemInfo}) {
        // Each button hides the selection window, so it is brought up again for the next one.
        window().command(cmd::view);
        findControl(w(cls::viewSelection), button)->click();
    }
    EXPECT_EQ(opened, (std::vector<int>{dialogId::shutdownHistory, dialogId::systemInformation}));
}

// A fresh panel has no manuals folder: MANUALS says so and where the manuals go,
// instead of starting a viewer on nothing.
TEST_F(MainWindowTest, ManualsOnAPanelWithoutManualsSaysWhereTheyGo)
{
    const QString script = root_.filePath("viewer.sh");
    const QString out = root_.filePath("viewer.out");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(out).toUtf8());
    // Closed before use, because a script with unwritten text or still open for writing could not
    // be run properly.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TERVEL_MANUALS_VIEWER", script.toUtf8());
    // The case without a folder must come first, as the second round creates it.
    for (bool emptyFolder : {false, true}) {
        SCOPED_TRACE(emptyFolder ? "an empty folder" : "no folder");
        if (emptyFolder)
            ASSERT_TRUE(QDir().mkpath(manualsFolder()));
        window().command(cmd::view);
        shelltest::MessageBoxAnswerer ok(QMessageBox::Ok);
        findControl(w(cls::viewSelection), viewId::manuals)->click();
        ASSERT_EQ(ok.count(), 1);
        EXPECT_EQ(ok.captions[0], " NO MANUALS INSTALLED");
        EXPECT_TRUE(ok.texts[0].contains(QStringLiteral("\\Hard Disk\\manuals"))) << ok.texts[0].toStdString();
        EXPECT_TRUE(ok.texts[0].contains(QDir(manualsFolder()).absolutePath())) << ok.texts[0].toStdString();
        EXPECT_FALSE(shown(cls::viewSelection));
        // A viewer would start on its own time, so some is allowed to pass before its absence
        // counts.
        shelltest::spin(200);
        EXPECT_FALSE(QFile::exists(out)) << "no viewer started";
    }
}

TEST_F(MainWindowTest, ManualsViewerFailureIsReported)
{
    qputenv("TERVEL_MANUALS_VIEWER", "/nonexistent/manuals-viewer");
    // Without a manual the box about missing manuals would come up and the viewer would not be
    // tried.
    installManual();
    window().command(cmd::view);
    shelltest::MessageBoxAnswerer ok(QMessageBox::Ok);
    findControl(w(cls::viewSelection), viewId::manuals)->click();
    ASSERT_EQ(ok.count(), 1);
    EXPECT_EQ(ok.texts[0], " Trying to Open Manuals");
    EXPECT_EQ(ok.captions[0], " Could not execute Explorer Program!");
    EXPECT_FALSE(shown(cls::viewSelection));
}

TEST_F(MainWindowTest, ManualsViewerGetsTheManualsFolder)
{
    const QString script = root_.filePath("viewer.sh");
    const QString out = root_.filePath("viewer.out");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(out).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TERVEL_MANUALS_VIEWER", script.toUtf8());
    installManual();
    window().command(cmd::view);
    // No box is expected. The answerer is there so that one would be counted and closed, not block
    // the click.
    shelltest::MessageBoxAnswerer ok(QMessageBox::Ok);
    findControl(w(cls::viewSelection), viewId::manuals)->click();
    EXPECT_EQ(ok.count(), 0);
    ASSERT_TRUE(shelltest::waitUntil([&] { return QFile::exists(out); }, 5000));
    QFile result(out);
    // The shell creates the file for the redirection before printf fills it, so existence alone
    // does not mean that the text is there.
    ASSERT_TRUE(shelltest::waitUntil([&] { return result.size() > 0; }, 5000));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // printf '%s' adds no newline, so the text must equal the folder's path exactly.
    EXPECT_EQ(QString::fromUtf8(result.readAll()), manualsFolder());
    EXPECT_TRUE(manualsFolder().startsWith(root_.path()));
}

} // namespace

// Without a window manager the main window's message boxes show their captions only
// in the bar they draw; each is centred over the window that opened it.
TEST_F(MainWindowTest, MessageBoxesDrawTheirCaptionsWithoutAFrame)
{
    qputenv("TERVEL_MANUALS_VIEWER", "/nonexistent/manuals-viewer");
    installManual();
    // In a batch mode both view buttons are refused, which gives the first two boxes. The missing
    // viewer gives the third.
    setStatus(dryer::off::dryingMode, 1);
    window().refreshRightPanel();
    struct Case {
        const char* caption;
        int viewButton;
    };
    const Case cases[] = {
        {" REQUESTED FUNCTION NOT PERMITTED", viewId::graphView},
        {" REQUESTED FUNCTION NOT PERMITTED", viewId::chartView},
        {" Could not execute Explorer Program!", viewId::manuals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        window().command(cmd::view);
        // Stays as it is when no box opens, so a missing box fails the check below as well.
        std::string problems = "no box";
        testwait::ModalWatch<QMessageBox> answers(
            [&](QMessageBox* box) {
                problems = paneltest::panelDialogProblems(box, QString::fromLatin1(c.caption));
                // Ends the modal box. Without it the click below would not return.
                box->done(QMessageBox::Ok);
            },
            5);
        findControl(w(cls::viewSelection), c.viewButton)->click();
        EXPECT_EQ(problems, "");
    }
}
