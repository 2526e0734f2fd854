#include "Startup.h"

#include "ChildWindows.h"
#include "Hooks.h"

#include "RightPanelViews.h"
#include "SetpointScreens.h"

namespace shell {

void installScreens()
{
    // Setpoint screens and the right-hand panel views.
    setWindowFactory(QLatin1String(cls::timerSelect),
                     [](const ChildWindowDef&, QWidget* parent) { return setup::createTimerSelectWindow(parent); });
    setWindowFactory(QLatin1String(cls::tempSelect),
                     [](const ChildWindowDef&, QWidget* parent) { return setup::createTempSelectWindow(parent); });
    setWindowFactory(QLatin1String(cls::customView),
                     [](const ChildWindowDef&, QWidget* parent) { return setup::createPlenumView(parent); });
    setWindowFactory(QLatin1String(cls::batchDrying),
                     [](const ChildWindowDef&, QWidget* parent) { return setup::createBatchWindow(parent); });
    hooks().batchStageButtons = [] { screens::updateBatchStageButtons(); };
    hooks().temperatureEditor = [](QWidget* owner, const TemperatureEdit& e) {
        setup::editGrainSetpointFromMoistureButton(owner, e.offset, static_cast<dryer::Item>(e.item));
    };
}

} // namespace shell
