#include "setup/SettingsDialog.h"

#include "setup/SettingsDialogs.h"

#include "setup/KeypadEditors.h"

#include "screen/Dialogs.h"

namespace setup {

namespace {

// The settings dialogs and the keypad editors they open join the dialog base the
// first time any of them is asked for, so that a dialog opens its children whether or
// not the shell installed the openers.
void registerSettingsDialogs()
{
    static const bool registered = [] {
        for (const DialogTemplate* t : settingsTemplates())
            screen::registerDialog(*t, settingsLogicFactory(t->id));
        screen::setKeypadEditors([](QWidget* owner, const TimerEditRequest& r) { openTimerEditor(owner, r); },
                                 [](QWidget* owner, const TemperatureEditRequest& r) {
                                     openTemperatureEditor(owner, r);
                                 });
        return true;
    }();
    (void)registered;
}

} // namespace

const DialogTemplate* settingsTemplate(int dialogId)
{
    registerSettingsDialogs();
    for (const DialogTemplate* t : settingsTemplates())
        if (t->id == dialogId)
            return t;
    return nullptr;
}

int runSettingsDialog(int dialogId, QWidget* parent)
{
    if (!settingsTemplate(dialogId))
        return settingsClosed;
    return screen::runDialog(dialogId, parent);
}

void installSettingsDialogs(std::function<void(int dialogId, QDialog* dialog)> opened)
{
    registerSettingsDialogs();
    screen::setDialogOpenedObserver(std::move(opened));
    for (const DialogTemplate* t : settingsTemplates()) {
        const int id = t->id;
        screen::setDialogOpener(id, [id](QWidget* owner, int) { runSettingsDialog(id, owner); });
    }
}

} // namespace setup
