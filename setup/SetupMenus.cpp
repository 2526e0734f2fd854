// The setup menu and the extended setup menu.
#include "setup/SetupMenus.h"

#include "setup/HardwareSetup.h"
#include "setup/OtherSettings.h"
#include "setup/SetpointScreens.h"

#include "text/ButtonFaces.h"
#include "screen/Dialogs.h"
#include "screen/Draw.h"
#include "screen/Helpers.h"
#include "setup/LanguageDialog.h"
#include "screen/MessageBox.h"
#include "screen/Palette.h"
#include "pictures/Pictures.h"
#include "screen/ScreenHub.h"
#include "platform/WindowMetrics.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace setup {

namespace off = dryer::off;
namespace bits = dryer::bits;
namespace dlg = screen::dialogId;

namespace {

constexpr int kExitFace = 41;

// Positions are relative to the area below the caption bar; the PictureMenu constructor adds the
// bar's height.
QRect menuButton(int x, int y) { return QRect(x, y, 175, 50); }
QRect exitButton() { return QRect(230, 395, 159, 41); }

// Decided by the roundBin bit alone. It removes the burner mode button from the setup menu and the
// metering roll button from the extended one.
bool singleModule(const dryer::DryerState& s) { return (s.u8(off::dryerType225) & bits::dryerType225::roundBin) != 0; }
uint8_t switches183(const dryer::DryerState& s) { return s.u8(off::switchInputs180 + 3); }

// Each row holds the id, the language's button face, the program's own bitmap and the rectangle.
// The order here is also the order of the ids that setupMenuButtons() returns.
const std::vector<MenuButtonDef> kSetupButtons = {
    {setupMenuId::dryingMode, 23, 0, menuButton(10, 20)},
    {setupMenuId::moistureSetup, 24, 0, menuButton(10, 90)},
    {setupMenuId::autoStart, 73, 0, menuButton(10, 160)},
    {setupMenuId::unloadParameters, 25, 0, menuButton(222, 20)},
    {setupMenuId::temperatureManager, 26, 0, menuButton(222, 90)},
    {setupMenuId::burnerMode, 27, 0, menuButton(222, 160)},
    {setupMenuId::sensorCalibration, 28, 0, menuButton(440, 20)},
    {setupMenuId::extendedSetup, 29, 0, menuButton(440, 90)},
    {setupMenuId::exit, kExitFace, 0, exitButton()},
};

// The language button is the one row with face 0, so it takes its picture from the resource id in
// the third column.
const std::vector<MenuButtonDef> kExtendedButtons = {
    {extendedMenuId::diagnostics, 30, 0, menuButton(10, 20)},
    {extendedMenuId::burnerDifferential, 31, 0, menuButton(10, 90)},
    {extendedMenuId::meteringRollReverse, 33, 0, menuButton(10, 230)},
    {extendedMenuId::bushelsCalibration, 35, 0, menuButton(222, 20)},
    {extendedMenuId::dateTime, 36, 0, menuButton(222, 90)},
    {extendedMenuId::temperatureScale, 37, 0, menuButton(222, 160)},
    {extendedMenuId::dryerModel, 38, 0, menuButton(222, 230)},
    {extendedMenuId::dataLogger, 39, 0, menuButton(440, 20)},
    {extendedMenuId::userDefaults, 40, 0, menuButton(440, 90)},
    {extendedMenuId::clearBatchCount, 63, 0, menuButton(440, 160)},
    {extendedMenuId::language, 0, pictures::res::languageButton, QRect(555, 300, 60, 60)},
    {extendedMenuId::exit, kExitFace, 0, exitButton()},
};

// Returns the ids in table order, leaving out those paired with true. A pair with false has no
// effect, so callers can list a button together with its condition; an id that is not in the table
// is ignored.
std::vector<int> allBut(const std::vector<MenuButtonDef>& defs, std::initializer_list<std::pair<int, bool>> hidden)
{
    std::vector<int> ids;
    for (const MenuButtonDef& d : defs) {
        bool shown = true;
        for (const auto& [id, hide] : hidden)
            if (id == d.id && hide)
                shown = false;
        if (shown)
            ids.push_back(d.id);
    }
    return ids;
}

} // namespace

// ---- rules -----------------------------------------------------------------------

std::vector<int> setupMenuButtons(const dryer::DryerState& s)
{
    // Auto-start is offered only in drying mode 0 and only while the dryer's status has the
    // offered bit set; in mode 1, for example, the button is hidden whatever the bit says.
    const bool autoStart = s.u8(off::dryingMode) == 0 && (s.u8(off::autoStartStatus) & bits::autoStartStatus::offered);
    return allBut(kSetupButtons, {{setupMenuId::autoStart, !autoStart}, {setupMenuId::burnerMode, singleModule(s)}});
}

std::vector<int> extendedMenuButtons(const dryer::DryerState& s)
{
    const uint8_t sw = switches183(s);
    // The batch counter button is hidden in drying mode 0. Metering roll reverse needs the
    // four-inch roll switch and a dryer without the roundBin bit, and the data logger needs its
    // own switch bit.
    return allBut(kExtendedButtons, {{extendedMenuId::clearBatchCount, s.u8(off::dryingMode) == 0},
                                     {extendedMenuId::meteringRollReverse, !(sw & bits::switchInputs183::fourInchMeterRoll) || singleModule(s)},
                                     {extendedMenuId::dataLogger, !(sw & bits::switchInputs183::dataLogger)}});
}

int setupMenuDialog(int buttonId, const dryer::DryerState& s)
{
    switch (buttonId) {
    case setupMenuId::dryingMode:
        return dlg::dryingModeSelection;
    case setupMenuId::moistureSetup:
        // Mode 0 leads to the continuous flow dialog, and every other mode to the staged batch
        // one.
        return s.u8(off::dryingMode) == 0 ? dlg::continuousFlowSetup : dlg::stagedBatchSetup;
    case setupMenuId::unloadParameters:
        return dlg::unloadParameters;
    case setupMenuId::temperatureManager:
        return dlg::plenumTemperatureManager;
    case setupMenuId::burnerMode:
        // Repeats the rule that hides the button, so a press that still arrives after the dryer
        // type changed opens nothing.
        return singleModule(s) ? 0 : dlg::burnerMode;
    case setupMenuId::sensorCalibration:
        return dlg::moistureCalibration;
    // The auto-start, extended setup and exit buttons end here as well; SetupMenu::command()
    // handles them before it asks this function.
    default:
        return 0;
    }
}

int extendedMenuDialog(int buttonId)
{
    switch (buttonId) {
    case extendedMenuId::diagnostics:
        return dlg::systemDiagnostics;
    case extendedMenuId::burnerDifferential:
        return dlg::burnerDifferential;
    case extendedMenuId::meteringRollReverse:
        return dlg::meteringRollReverse;
    case extendedMenuId::bushelsCalibration:
        return dlg::unloadBushelsSetup;
    case extendedMenuId::dateTime:
        return dlg::setTimeDate;
    case extendedMenuId::temperatureScale:
        return dlg::units;
    case extendedMenuId::dryerModel:
        return dlg::hardwareSetup;
    case extendedMenuId::dataLogger:
        return dlg::dataLogger;
    case extendedMenuId::userDefaults:
        return dlg::userSettings;
    case extendedMenuId::clearBatchCount:
        return dlg::clearBatchCounter;
    case extendedMenuId::language:
        return dlg::language;
    // Exit has no dialog and gives 0; ExtendedSetupMenu::command() deals with it first.
    default:
        return 0;
    }
}

// ---- the menu window ---------------------------------------------------------------

PictureMenu::PictureMenu(QWidget* parent, const char* className, int captionString, const char* caption,
                         const std::vector<MenuButtonDef>& buttons)
    : QWidget(parent), captionString_(captionString), caption_(QString::fromLatin1(caption)), defs_(buttons)
{
    // sibling() finds the menus by this object name, so it must be the class name from menuClass.
    setObjectName(QString::fromLatin1(className));
    setWindowTitle(caption_);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setProperty("clientTop", platform::kCaptionBarHeight);
    const QPoint client(0, platform::kCaptionBarHeight);
    for (const MenuButtonDef& d : defs_) {
        // The menu is the parent, so Qt deletes the buttons together with it.
        auto* b = new PictureButton(d.id, d.bitmapEntry, this);
        // A button without an entry shows one of the program's own bitmaps (it has no
        // language).
        if (!d.bitmapEntry)
            b->setFace(pictures::bitmap(d.resourceId));
        const int id = d.id;
        // command() is pure virtual here, so it must not run during construction. The callback
        // calls it on a press, when the derived menu is complete.
        b->onPress = [this, id] { command(id); };
        // Moves the rectangle below the caption bar: a button at y 20 lies 20 pixels under the
        // bar.
        b->setGeometry(d.rect.translated(client));
    }
}

QAbstractButton* PictureMenu::button(int id) const
{
    // Looks only at the menu's own children and gives null when none has that name.
    return findChild<QAbstractButton*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

void PictureMenu::applyVisibility()
{
    // The rules are asked once and the result is applied to every row, so all the buttons follow
    // the same reading of the dryer state.
    const std::vector<int> shown = visibleButtons();
    for (const MenuButtonDef& d : defs_)
        if (QAbstractButton* b = button(d.id))
            b->setVisible(std::find(shown.begin(), shown.end(), d.id) != shown.end());
}

QWidget* PictureMenu::sibling(const char* className) const
{
    // The windows are direct children of one parent. The result is null when the menu has no
    // parent or the window was not created, so callers test it.
    QWidget* root = parentWidget();
    return root ? root->findChild<QWidget*>(QString::fromLatin1(className), Qt::FindDirectChildrenOnly) : nullptr;
}

void PictureMenu::showEvent(QShowEvent* e)
{
    // Runs before the base class handler, so the menu appears with the right buttons. The
    // constructor cannot do this, because visibleButtons() is still pure virtual there.
    applyVisibility();
    QWidget::showEvent(e);
}

void PictureMenu::paintEvent(QPaintEvent*)
{
    // Applied again on each paint so that a changed dryer state takes effect while the menu is
    // open. Qt ignores setVisible() when the state stays the same, so this does not cause endless
    // repainting.
    applyVisibility();
    setWindowTitle(screen::textOr(captionString_, caption_.toLatin1().constData()));
    QPainter p(this);
    // Covers the whole widget, as the opaque paint attribute set in the constructor requires.
    p.fillRect(rect(), Qt::black);
    screen::paintCaptionBar(p, width(), windowTitle());
}

// ---- setup menu ----------------------------------------------------------------------

SetupMenu::SetupMenu(QWidget* parent)
    : PictureMenu(parent, menuClass::setup, 461, " SELECT HARDWARE SETUP PARAMETER TO MODIFY - 03", kSetupButtons)
{
}

std::vector<int> SetupMenu::visibleButtons() const { return setupMenuButtons(dryer::dryerState()); }

void SetupMenu::command(int id)
{
    switch (id) {
    case setupMenuId::autoStart:
        startAutoStartConfiguration();
        return;
    case setupMenuId::extendedSetup:
        // The menus replace each other: this one is hidden and the other shown, and the exit
        // button of the extended menu does the reverse.
        hide();
        if (QWidget* w = sibling(menuClass::extendedSetup))
            w->show();
        return;
    case setupMenuId::exit:
        exit();
        return;
    default:
        // A result of 0 means that there is no dialog for the button, and the press does nothing.
        if (const int d = setupMenuDialog(id, dryer::dryerState()))
            screen::openDialog(d, this);
        return;
    }
}

// Passes three checks before it changes anything: the switch requirements, an auto-start that is
// already active, and a running dryer. Only when neither of the last two stops it does it set the
// shared flag and swap the menu for the configuration window.
void SetupMenu::startAutoStartConfiguration()
{
    auto& s = dryer::dryerState();
    if (!(s.u8(off::autoStartBits) & bits::autoStartBits::active))
        screen::openDialog(dlg::autoStartSwitchRequirements, this);
    // The bit is read again instead of being remembered from the test above. If it is set once the
    // requirements dialog call has returned, the status dialog opens and the configuration does
    // not start.
    if (s.u8(off::autoStartBits) & bits::autoStartBits::active) {
        screen::openDialog(dlg::autoStartStatus, this);
        return;
    }
    if (s.u8(off::dryerStatus188) & bits::dryerStatus188::running) {
        screen::messageBox(this, QStringLiteral("Cannot initiate auto-start with dryer running."),
                           QStringLiteral("ATTENTION"), QMessageBox::Ok, QMessageBox::NoIcon);
        return;
    }
    // Set only after the checks, since the temperature screen uses this flag to decide whether its
    // exit leads to the configuration window.
    autoStartConfigActive() = true;
    // The wizard edits these two from the dryer's values; nothing is sent yet.
    s.setPending(off::autoStartBits, s.u8(off::autoStartBits));
    s.setPending(off::setting285, s.u8(off::setting285));
    // The hub's functions are optional, so each is tested before the call.
    if (screens::hub().hideMainScreen)
        screens::hub().hideMainScreen();
    hide();
    // Switched off for the configuration and on again in exit(). Relaxed order makes the store
    // atomic but orders no other memory, so nothing else may rely on this flag to publish data.
    dryer::decoderState().layoutEnabled.store(0, std::memory_order_relaxed);
    if (QWidget* w = sibling(menuClass::autoStartConfig))
        w->show();
}

void SetupMenu::exit()
{
    auto& s = dryer::dryerState();
    hide();
    // Undoes the 0 that startAutoStartConfiguration() stores; on a plain exit it simply stores 1
    // again.
    dryer::decoderState().layoutEnabled.store(1, std::memory_order_relaxed);
    // Sets the pending value of setting224 to the value the dryer state holds now, in the same way
    // as the two settings at the start of the configuration.
    s.setPending(off::setting224, s.u8(off::setting224));
    if (screens::hub().returnToMainScreen)
        screens::hub().returnToMainScreen();
}

// ---- extended setup menu -----------------------------------------------------------

ExtendedSetupMenu::ExtendedSetupMenu(QWidget* parent)
    : PictureMenu(parent, menuClass::extendedSetup, 470, " SELECT SETUP PARAMETER TO MODIFY - 06", kExtendedButtons)
{
}

std::vector<int> ExtendedSetupMenu::visibleButtons() const { return extendedMenuButtons(dryer::dryerState()); }

void ExtendedSetupMenu::command(int id)
{
    // Leads back to the setup menu, not to the main screen; only the exit button there goes that
    // far.
    if (id == extendedMenuId::exit) {
        hide();
        if (QWidget* w = sibling(menuClass::setup))
            w->show();
        return;
    }
    const int d = extendedMenuDialog(id);
    if (!d)
        return;
    // The dialogs centre over the setup window; two of them over this menu.
    QWidget* owner = this;
    // The burner differential and user defaults dialogs keep this menu as owner. The others get
    // the setup window, or this menu if that window is not found.
    if (id != extendedMenuId::burnerDifferential && id != extendedMenuId::userDefaults)
        if (QWidget* setupWindow = sibling(menuClass::setup))
            owner = setupWindow;
    screen::openDialog(d, owner);
    // The language opener runs its dialog with exec(), which returns only when the dialog has
    // closed. The faces are therefore reloaded after the choice is made, and then the caption and
    // buttons are repainted with them.
    if (id == extendedMenuId::language) {
        text::reloadButtonBitmaps();
        update();
        for (QAbstractButton* b : findChildren<QAbstractButton*>())
            b->update();
    }
}

// ---- wiring ------------------------------------------------------------------------

void installSetupMenus(const std::function<void(const char* className, WindowMaker make)>& addWindow,
                       std::function<void()> hardwareSetupChanged)
{
    // The callback is stored first and stays behind the hook for the rest of the run, so whatever
    // it captures has to live that long.
    hardwareSetupChangedHook() = std::move(hardwareSetupChanged);
    // Only a maker is handed over here; the window comes into being when the maker is called, and
    // the given parent then owns it.
    addWindow(menuClass::setup, [](QWidget* parent) { return new SetupMenu(parent); });
    addWindow(menuClass::extendedSetup, [](QWidget* parent) { return new ExtendedSetupMenu(parent); });
    // The openers ignore their second argument, since each one stands for a single dialog.
    screen::setDialogOpener(dlg::hardwareSetup, [](QWidget* owner, int) { openHardwareSetup(owner); });
    screen::setDialogOpener(dlg::units, [](QWidget* owner, int) { openUnitsDialog(owner); });
    screen::setDialogOpener(dlg::meteringRollReverse, [](QWidget* owner, int) { openMeteringRollReverseDialog(owner); });
    screen::setDialogOpener(dlg::userSettings, [](QWidget* owner, int) { openUserSettingsDialog(owner); });
    screen::setDialogOpener(dlg::language, [](QWidget* owner, int) {
        // Lives on the stack: exec() blocks until the dialog is closed, and the dialog is
        // destroyed right after.
        LanguageDialog dialog(owner);
        dialog.exec();
    });
}

} // namespace setup
