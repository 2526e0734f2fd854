/*
 * Builds the main window's child windows and six buttons, switches between the main view and the
 * full-screen selection screens, and turns command ids into dialogs or screen changes. Windows are
 * looked up by class name through child(), which first makes the deferred ones if one of them is
 * asked for. createScreens() must run before the refresh, layout and hide methods, which use the
 * buttons without a null check. Other folders reach these methods through callbacks placed in the
 * screen hub.
 */
#include "shell/MainWindow.h"

#include "shell/Controls.h"
#include "screen/PictureButton.h"
#include "shell/Hooks.h"
#include "shell/Messages.h"
#include "shell/PlainScreen.h"
#include "shell/Preferences.h"
#include "shell/ViewSelection.h"

#include "status/BatchWindow.h"
#include "link/DryerState.h"
#include "setup/SetpointScreens.h"
#include "screen/Palette.h"
#include "pictures/Pictures.h"
#include "screen/ScreenHub.h"
#include "text/Text.h"

#include <QCloseEvent>
#include <QPainter>
#include <QTimer>

#include <time.h>

namespace shell {

namespace {

// Set by the constructor and cleared by the destructor of the same window.
MainWindow* theMainWindow = nullptr;

const char* const kLearningCaption = "MOISTURE CONTROL LEARNING PERIOD STILL ACTIVE";
const char* const kLearningText =
    "The Moisture Control learning period has not expired.  Modifying the MC Setpoint is not recommended "
    "until the learning period is complete.  Do wish to modify the moisture control setpoint?";

// Caller code of the moisture setpoint dialog when the main window opens it.
constexpr int kMoistureSetpointFromMainWindow = 3;

// Windows that the full-screen commands hide, besides the buttons.
const char* const kMainScreenWindows[] = {cls::rightStatusBar, cls::customView, cls::averageValues, cls::buttonBar,
                                          cls::drawGraph,      cls::dryerPicture, cls::batchDrying};

// Hidden at start whatever the dryer reports, so not needed for the first screen.
const char* const kDeferredScreens[] = {cls::viewSelection, cls::timerSelect,   cls::tempSelect,
                                        cls::setupSelection, cls::extendedSetup, cls::autoStartConfig};

bool deferrable(const char* className)
{
    for (const char* name : kDeferredScreens)
        if (QLatin1String(name) == QLatin1String(className))
            return true;
    return false;
}

// Takes null, so the result of a child() lookup can be passed straight in even when the window is
// gone.
void setShown(QWidget* w, bool shown)
{
    if (w)
        w->setVisible(shown);
}

} // namespace

MainWindow* mainWindow()
{
    return theMainWindow;
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    theMainWindow = this;
    setObjectName(QStringLiteral("TERVEL_DRYER_MAIN_WINDOW"));
    setWindowTitle(QString());
    setFixedSize(640, 480);
    // Qt does not clear the background of an opaque widget, so paintEvent must fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

MainWindow::~MainWindow()
{
    auto& hub = screens::hub();
    // The hub's callbacks capture this window, so the whole hub is reset before the window goes. A
    // hub that another window has taken over is left alone.
    if (hub.mainWindow == this)
        hub = screens::Hub{};
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

void MainWindow::installHub()
{
    auto& hub = screens::hub();
    hub.mainWindow = this;
    hub.returnToMainScreen = [this] { returnToMainScreen(); };
    hub.refreshRightPanel = [this] { refreshRightPanel(); };
    hub.layoutMainButtons = [this] { layoutMainButtons(); };
    hub.hideMainScreen = [this] { hideMainScreen(); };
}

void MainWindow::createChild(const ChildWindowDef& def)
{
    // The factory for the class must be registered by now. The new window gets this one as its
    // parent and so is deleted with it.
    QWidget* w = windowFactory(QLatin1String(def.className))(def, this);
    w->setObjectName(QLatin1String(def.className));
    w->setWindowTitle(QLatin1String(def.caption));
    w->setGeometry(def.rect());
    w->setAutoFillBackground(false);
    // An explicit hide keeps Qt from showing the child along with the main window.
    w->hide();
    children_.insert(QLatin1String(def.className), w);
}

void MainWindow::createScreens(bool deferHiddenScreens)
{
    // Filled before the first child is made, so code that runs while the children are built finds
    // the callbacks set.
    installHub();
    for (const ChildWindowDef& def : kChildWindows) {
        // The pending list points at the table's own entries and keeps their order.
        if (deferHiddenScreens && deferrable(def.className))
            pending_.append(&def);
        else
            createChild(def);
    }
    dialogOwner_ = new QWidget(this);
    dialogOwner_->setObjectName(QLatin1String(kDialogOwnerDef.className));
    dialogOwner_->setGeometry(kDialogOwnerDef.rect());
    dialogOwner_->hide();

    for (int i = 0; i < 6; ++i) {
        auto* b = new screen::PictureButton(kMainButtonIds[i], this);
        // Face entries count from 1, so button 0 takes entry 1. The QS button has a bitmap of its
        // own instead.
        if (i == qsButton)
            b->setFace(pictures::bitmap(pictures::res::qsFace));
        else
            b->setFaceEntry(i + 1);
        b->setGeometry(mainButtonRect(i, false));
        // Captured by value, so each button keeps its own command id after the loop has moved on.
        const int id = kMainButtonIds[i];
        connect(b, &QAbstractButton::clicked, this, [this, id] { command(id); });
        buttons_[i] = b;
    }
    stackChildren();

    // None of the names looked up here or directly in refreshRightPanel is a deferred one, so
    // these lookups do not force the pending screens to be made.
    child(QLatin1String(cls::rightStatusBar))->show();
    child(QLatin1String(cls::buttonBar))->show();
    child(QLatin1String(cls::dryerPicture))->show();
    for (int i = 0; i < 5; ++i)
        buttons_[i]->show();
    buttons_[qsButton]->hide();
    // The button gets a function, not a value: each call reads the decoder's present flag, and
    // updateMoistureButtonFace only needs to ask for a repaint.
    buttons_[moistureButton]->setLockedSource(
        [] { return dryer::decoderState().miscButtonLocked.load(std::memory_order_relaxed) != 0; });
    refreshRightPanel();
}

void MainWindow::stackChildren()
{
    // Stacking, top first: the two floating windows, the full-screen selection
    // screens (they cover the main screen whatever the right panel shows beneath),
    // the button row over its bar, then the main screen's panels. Windows not made yet
    // take their place when they are.
    const auto raise = [this](const char* name) {
        // A name whose window is still pending or already deleted gives null and is skipped.
        if (QWidget* w = children_.value(QLatin1String(name)))
            w->raise();
    };
    // Each raise puts a window above all its siblings, so the calls run from the bottom layer to
    // the top and the last one ends uppermost.
    for (const ChildWindowDef& def : kChildWindows)
        raise(def.className);
    for (screen::PictureButton* b : buttons_)
        b->raise();
    for (const char* name : kSelectionScreens)
        raise(name);
    raise(cls::warning);
    raise(cls::viewSelection);
}

void MainWindow::createNextPendingScreen()
{
    // A child() lookup may have made the remaining screens after this call was queued.
    if (pending_.isEmpty())
        return;
    // The entry leaves the list before its window is built, so a lookup made during the building
    // cannot create the same window twice.
    createChild(*pending_.takeFirst());
    stackChildren();
    // The zero timer returns to the event loop between two screens, so input and paints get their
    // turn.
    if (!pending_.isEmpty())
        QTimer::singleShot(0, this, &MainWindow::createNextPendingScreen);
}

void MainWindow::createPendingScreens()
{
    // The screens reach each other as siblings: once one is wanted, all are made.
    while (!pending_.isEmpty())
        createChild(*pending_.takeFirst());
    // A new child starts on top of its siblings, so the whole order is set again.
    stackChildren();
}

// Looks in the pending list, then the table of made windows, then among all descendants. A listed
// window that has been deleted gives null without the search.
QWidget* MainWindow::child(const QString& className) const
{
    if (!pending_.isEmpty()) {
        for (const ChildWindowDef* def : pending_)
            if (className == QLatin1String(def->className)) {
                // Making the screens changes members although the lookup is const. It also empties
                // the list being walked, so the loop must end right after it.
                const_cast<MainWindow*>(this)->createPendingScreens();
                break;
            }
    }
    auto it = children_.constFind(className);
    if (it != children_.constEnd())
        return it->data();
    // The graph's drawing child is created by the graph screen, below it.
    return findChild<QWidget*>(className);
}

// Unlike child(), this never makes pending screens. A null result with *listed true means the
// window is pending or deleted; with *listed false the name is unknown.
QWidget* MainWindow::listedChild(const QString& className, bool* listed) const
{
    for (const ChildWindowDef* def : pending_)
        if (className == QLatin1String(def->className)) {
            *listed = true; // nothing shown yet that could need a repaint
            return nullptr;
        }
    auto it = children_.constFind(className);
    *listed = it != children_.constEnd();
    return *listed ? it->data() : nullptr;
}

screen::PictureButton* MainWindow::mainButton(int button) const
{
    return button >= 0 && button < 6 ? buttons_[button] : nullptr;
}

void MainWindow::refreshRightPanel()
{
    const auto& state = dryer::dryerState();
    // The dryer's option bit overwrites the preference on each refresh, before the panel is chosen
    // from it: 0x41 gives 1, 0x3F gives 0.
    preferences().graphViewSelected = (state.u8(dryer::off::userOptions) & 0x40) ? 1 : 0;
    screens::updateBatchStageButtons();
    const RightPanel panel = rightPanelFor(state.u8(dryer::off::dryingMode), preferences().graphViewSelected);
    // All five windows are set on each refresh, so whichever was showing before needs no separate
    // hiding. The graph and its drawing child share one flag.
    setShown(child(QLatin1String(cls::graph)), panel.graph);
    setShown(child(QLatin1String(cls::drawGraph)), panel.graph);
    setShown(child(QLatin1String(cls::averageValues)), panel.statusChart);
    setShown(child(QLatin1String(cls::customView)), panel.plenumView);
    setShown(child(QLatin1String(cls::batchDrying)), panel.batchWindow);
}

void MainWindow::layoutMainButtons()
{
    // Auto-start decides both whether QS is shown and where the other five buttons sit, so the two
    // change together.
    const bool on = autoStartOn(dryer::dryerState().u8(dryer::off::autoStartBits));
    buttons_[qsButton]->setVisible(on);
    for (int i = 0; i < 5; ++i)
        buttons_[i]->setGeometry(mainButtonRect(i, on));
    // The window's own black must fill the places that moved or hidden buttons no longer cover.
    update();
}

// Nothing is remembered from when the main view was left: the right panel and the QS button are
// worked out again from the dryer's present state.
void MainWindow::returnToMainScreen()
{
    for (const char* name : kSelectionScreens)
        setShown(child(QLatin1String(name)), false);
    setShown(child(QLatin1String(cls::dryerPicture)), true);
    setShown(child(QLatin1String(cls::rightStatusBar)), true);
    refreshRightPanel();
    setShown(child(QLatin1String(cls::buttonBar)), true);
    for (int i = 0; i < 5; ++i)
        buttons_[i]->show();
    layoutMainButtons();
}

void MainWindow::hideMainScreen()
{
    // The warning window is not in this list, so it stays up; leaveMainScreen takes it down for
    // the setup command.
    for (const char* name : kMainScreenWindows)
        setShown(child(QLatin1String(name)), false);
    for (screen::PictureButton* b : buttons_)
        b->hide();
}

void MainWindow::leaveMainScreen(int id)
{
    hideMainScreen();
    // Any id other than timers and temps leads to the setup selection, so callers must pass one of
    // the three.
    const char* target = id == cmd::timers ? cls::timerSelect : id == cmd::temps ? cls::tempSelect : cls::setupSelection;
    if (id == cmd::setup) {
        setShown(child(QLatin1String(cls::warning)), false);
        dryer::decoderState().layoutEnabled.store(0, std::memory_order_relaxed);
    }
    setShown(child(QLatin1String(target)), true);
}

// True means that the id was recognised, not that a dialog was accepted.
bool MainWindow::command(int id)
{
    switch (id) {
    case cmd::timers:
    case cmd::temps:
    case cmd::setup:
        leaveMainScreen(id);
        return true;
    case cmd::view:
        if (QWidget* v = child(QLatin1String(cls::viewSelection))) {
            v->show();
            v->raise();
        }
        return true;
    case cmd::moistureControl:
        moistureControlCommand();
        return true;
    case cmd::meterRoll:
        meterRollCommand();
        return true;
    case cmd::defaultsSwitch:
        openDialog(dialogId::defaultsSwitch, dialogOwner_);
        return true;
    case cmd::quickStatus:
        openDialog(dialogId::autoStartStatus, this);
        return true;
    case cmd::autoStartStatusRequest:
        // The dryer asks to show its auto-start run: the same dialog as QS.
        openDialog(dialogId::autoStartStatus, this);
        return true;
    default:
        return false;
    }
}

void MainWindow::editTemperature(int offset, int item)
{
    // The offset and the item must name the same setpoint, as the callers pair them. The lookup
    // makes the temperature screen if it is still pending.
    setup::editGrainSetpointFromMoistureButton(child(QLatin1String(cls::tempSelect)), offset,
                                               static_cast<dryer::Item>(item));
}

void MainWindow::openMoistureSetpointDialog()
{
    openDialog(dialogId::moistureSetpoint, dialogOwner_, kMoistureSetpointFromMainWindow);
}

void MainWindow::moistureControlCommand()
{
    // Decided once: the action below follows the state from before the meter-roll question and
    // runs whatever the answer was.
    const MoistureDecision d = decideMoistureControl(dryer::dryerState(), dryer::decoderState());
    if (d.offerMeterRollDialog) {
        if (messageBox(this, text::fetchText(299), text::fetchText(300),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Question) == QMessageBox::Yes)
            openDialog(dialogId::meterRollSpeed, this);
    }
    using A = MoistureDecision;
    switch (d.action) {
    case A::nothing:
    case A::stop:
        break;
    case A::moistureSetpointDialog:
        openMoistureSetpointDialog();
        break;
    case A::temperatureScreen:
        leaveMainScreen(cmd::temps);
        break;
    case A::editGrainTemp:
        editTemperature(dryer::off::grainTempSetpoint, dryer::itemGrainTempSetpoint);
        break;
    // Setpoint 3 comes first; the edit of setpoint 2 starts when that call has returned.
    case A::editGrainTemp3Then2:
        editTemperature(dryer::off::grainTempSetpoint3, dryer::itemGrainTempSetpoint3);
        editTemperature(dryer::off::grainTempSetpoint2, dryer::itemGrainTempSetpoint2);
        break;
    // No and Cancel both leave the setpoint dialog unopened.
    case A::askLearningThenSetpoint:
        if (messageBox(this, QLatin1String(kLearningText), QLatin1String(kLearningCaption),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Warning) == QMessageBox::Yes)
            openMoistureSetpointDialog();
        break;
    }
}

void MainWindow::meterRollCommand()
{
    const auto& state = dryer::dryerState();
    // Only the low three bits count: 0x0B & 7 is 3 and goes on to the learning test, 0x0C & 7 is 4
    // and opens the dialog without a question.
    if ((state.u8(dryer::off::moistureControlMode) & 7) == 3 && moistureControlLearning(state)) {
        if (messageBox(this, QLatin1String(kLearningText), QLatin1String(kLearningCaption),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Warning) != QMessageBox::Yes)
            return;
    }
    openDialog(dialogId::meterRollSpeed, this);
}

void MainWindow::updateMoistureButtonFace()
{
    // The button is null until createScreens has run; a call before that does nothing.
    if (buttons_[moistureButton])
        buttons_[moistureButton]->update();
}

void MainWindow::present(Presentation how)
{
    presentation_ = how;
    if (how == Presentation::panel) {
        // Changing the flags hides a window in Qt, so both branches must show it again afterwards.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // The screens keep their 640 x 480 places; a larger screen is black beyond.
        setMinimumSize(640, 480);
        // Lifts the fixed size set by the constructor, which would keep the window from filling a
        // larger screen.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        showFullScreen();
    } else {
        setWindowFlags(Qt::Window);
        setFixedSize(640, 480);
        showNormal();
    }
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // The panel has nothing behind the terminal: a close from a window manager (or a
    // stray Alt+F4) would leave the operator without the dryer.
    if (presentation_ == Presentation::panel)
        e->ignore();
    else
        e->accept();
}

void MainWindow::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(rect(), screen::colour::black);
    // The deferred screens are queued from the first paint, not made inside it, so they do not
    // hold up the first picture.
    if (!firstPaintSeen_) {
        firstPaintSeen_ = true;
        Q_EMIT firstPainted();
        if (!pending_.isEmpty())
            QTimer::singleShot(0, this, &MainWindow::createNextPendingScreen);
    }
}

} // namespace shell
