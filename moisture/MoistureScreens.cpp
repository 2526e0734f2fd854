/*
 * Ties the moisture dialogs to the shell by registering an opener under each dialog's template id
 * and handing back a factory for the one window that the shell creates itself.
 */
#include "moisture/MoistureScreens.h"

#include "moisture/AutoStart.h"
#include "moisture/MoistureDialogs.h"

#include "screen/Dialogs.h"

namespace moisture {

Installation installMoistureScreens()
{
    namespace id = screen::dialogId;
    // The caller code chooses the value dialog 225 edits; anything else is the setpoint.
    screen::setDialogOpener(id::moistureSetpoint, [](QWidget* owner, int code) {
        openMoistureSetpoint(owner, validEntryMode(code) ? code : mode::moistureSetpoint);
    });
    screen::setDialogOpener(id::moistureCalibration, [](QWidget* owner, int) { openCalibration(owner); });
    screen::setDialogOpener(id::unloadBushelsSetup, [](QWidget* owner, int) { openBushels(owner); });
    screen::setDialogOpener(id::bracketedMoistureControl, [](QWidget* owner, int) { openBracketSetup(owner); });
    screen::setDialogOpener(id::autoStartStatus, [](QWidget* owner, int) { showAutoStartStatus(owner); });
    screen::setDialogOpener(id::autoStartSwitchRequirements, [](QWidget* owner, int) { openSwitchRequirements(owner); });
    screen::setDialogOpener(id::autoStart, [](QWidget* owner, int) { openAutoStartQuestion(owner); });

    Installation in;
    // Nothing is built here: the window comes into being when the caller runs this function, and
    // the parent passed then goes to its constructor. A caller that drops the returned
    // Installation has no other way here to that window.
    in.createAutoStartConfigWindow = [](QWidget* parent) -> QWidget* { return new AutoStartConfigWindow(parent); };
    return in;
}

} // namespace moisture
