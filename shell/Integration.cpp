#include "shell/Startup.h"

#include "shell/ChildWindows.h"
#include "shell/Hooks.h"
#include "shell/LogIntegration.h"

#include "status/BatchWindow.h"
#include "status/DryerPicWindow.h"
#include "status/RightStatusBar.h"
#include "status/StatusScreens.h"
#include "status/WarningWindow.h"
#include "setup/SetpointScreens.h"
#include "moisture/MoistureScreens.h"
#include "status/ShutdownHistoryDialog.h"
#include "setup/SettingsDialog.h"
#include "shell/Ticks.h"
#include "diagnostics/Diagnostics.h"
#include "setup/SetupMenus.h"

#include "screen/MessageBox.h"
#include "platform/PanelDialog.h"

namespace shell {

void installScreens()
{
    // Message boxes carry the card's YES, NO, CANCEL and RETRY, not Qt's English.
    platform::setStandardButtonTexts(&screen::standardButtonText);

    // The main screen's picture, status bar and warning window, and the tick steps
    // that drive them.
    setWindowFactory(QLatin1String(cls::dryerPicture),
                     [](const ChildWindowDef&, QWidget* parent) { return new status::DryerPicWindow(parent); });
    setWindowFactory(QLatin1String(cls::rightStatusBar),
                     [](const ChildWindowDef&, QWidget* parent) { return new status::RightStatusBar(parent); });
    setWindowFactory(QLatin1String(cls::warning),
                     [](const ChildWindowDef&, QWidget* parent) { return new status::WarningWindow(parent); });

    // Setpoint screens and the right-hand panel views.
    setWindowFactory(QLatin1String(cls::timerSelect),
                     [](const ChildWindowDef&, QWidget* parent) { return setup::createTimerSelectWindow(parent); });
    setWindowFactory(QLatin1String(cls::tempSelect),
                     [](const ChildWindowDef&, QWidget* parent) { return setup::createTempSelectWindow(parent); });
    setWindowFactory(QLatin1String(cls::customView),
                     [](const ChildWindowDef&, QWidget* parent) { return setup::createPlenumView(parent); });
    setWindowFactory(QLatin1String(cls::batchDrying),
                     [](const ChildWindowDef&, QWidget* parent) { return setup::createBatchWindow(parent); });

    // The shutdown history: its store, the decoder's record, dialogs 197 and 179.
    status::installShutdownHistory(hooks().recordShutdown, hooks().historyHoldDownSecond);

    diagnostics::installDiagnostics();
    // The setup menus, the hardware setup and the other settings dialogs.
    setup::installSetupMenus(
        [](const char* className, setup::WindowMaker make) {
            setWindowFactory(QLatin1String(className),
                             [make](const ChildWindowDef&, QWidget* parent) { return make(parent); });
        },
        [] { hardwareSetupChanged().store(1, std::memory_order_relaxed); });

    // Drying modes, burners, plenum management, unloading and the meter-roll speed.
    setup::installSettingsDialogs([](int id, QDialog* dialog) {
        if (id == dialogId::burnerDifferential)
            setRepeatDialog(burnerDifferentialGroup, dialog);
    });

    installLogScreens();
    installMoisture();
}

void installMoisture()
{
    // Moisture control dialogs, the auto-start wizard and its finished check.
    const moisture::Installation m = moisture::installMoistureScreens();
    setWindowFactory(QLatin1String(cls::autoStartConfig),
                     [create = m.createAutoStartConfigWindow](const ChildWindowDef&, QWidget* parent) { return create(parent); });
    moisture::hooks().registerRepeatDialog = [](moisture::RepeatGroup group, QWidget* dialog) {
        setRepeatDialog(group == moisture::RepeatGroup::calibration ? moistureCalibrationGroup : setpointStepGroup, dialog);
    };
}

} // namespace shell
