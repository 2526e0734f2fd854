/*
 * Builds a plain screen with one exit button for each class in a table, and routes the press by
 * the button's id. Most exits go straight to the main screen; the setup menu first runs
 * leaveSetupMenu, and the extended menu goes back to the setup menu.
 */
#include "shell/SelectionScreens.h"

#include "shell/Controls.h"
#include "screen/PictureButton.h"
#include "shell/PlainScreen.h"
#include "shell/MainWindow.h"

#include "link/DryerState.h"
#include "text/Text.h"

namespace shell {

namespace {

struct ExitDef {
    const char* className;
    int id;
    QRect rect; // client coordinates
};

constexpr int kExitFace = 41;

// A class listed here gets a screen from createSelectionScreen; an id without its own case in
// exitPressed returns to the main screen.
const ExitDef kExits[] = {
    {cls::timerSelect, exitId::timerSelect, QRect(240, 390, 159, 41)},
    {cls::tempSelect, exitId::tempSelect, QRect(240, 395, 159, 41)},
    {cls::setupSelection, exitId::setupSelection, QRect(230, 395, 159, 41)},
    {cls::extendedSetup, exitId::extendedSetup, QRect(230, 395, 159, 41)},
    {cls::autoStartConfig, exitId::autoStartConfig, QRect(240, 395, 160, 47)},
};

void exitPressed(QWidget* screen, int id)
{
    MainWindow* main = mainWindow();
    switch (id) {
    case exitId::extendedSetup:
        // The extended menu leads back to the setup menu, not to the main screen.
        screen->hide();
        if (QWidget* setup = findWindow(main, cls::setupSelection))
            setup->show();
        return;
    case exitId::setupSelection:
        leaveSetupMenu();
        break;
    default:
        break;
    }
    if (main)
        main->returnToMainScreen();
}

} // namespace

void leaveSetupMenu()
{
    auto& state = dryer::dryerState();
    // Passes on the value the state holds at this moment, so leaving the menu picks no new one.
    state.setPending(dryer::off::setting224, state.u8(dryer::off::setting224));
    dryer::decoderState().layoutEnabled.store(1, std::memory_order_relaxed);
}

QWidget* createSelectionScreen(const ChildWindowDef& def, QWidget* parent)
{
    for (const ExitDef& exit : kExits) {
        // Compares the text, not the pointers, so the two names need not be the same literal.
        if (QLatin1String(exit.className) != QLatin1String(def.className))
            continue;
        auto* screen = new PlainScreen(def, parent);
        auto* button = new screen::PictureButton(exit.id, screen);
        // The table counts from below the caption bar: on a captioned screen a button at y 390
        // lies kCaptionHeight lower in the widget.
        button->setGeometry(exit.rect.translated(screen->clientOrigin()));
        button->setFaceEntry(kExitFace);
        const int id = exit.id;
        // With the screen as context object, the connection ends when the screen is destroyed, so
        // the captured pointer is not used after that.
        QObject::connect(button, &QAbstractButton::clicked, screen, [screen, id] { exitPressed(screen, id); });
        return screen;
    }
    return nullptr;
}

} // namespace shell
