/*
 * Ties each settings dialog's template to the class that holds its rules. One table lists the
 * templates and one switch turns a template id into a factory; registration walks the table and
 * asks the switch for each id, so a new dialog needs an entry in both.
 */
#include "setup/SettingsDialogs.h"

#include "setup/BurnerSettings.h"
#include "setup/DryingModes.h"
#include "setup/MeterRoll.h"
#include "setup/UnloadSettings.h"

namespace setup {

namespace {

template <typename Logic> LogicFactory factory()
{
    // The written return type converts the concrete pointer to the base pointer. Each call makes a
    // new object, owned by the caller.
    return [](dryer::DryerState& s, SettingsHost& h) -> std::unique_ptr<SettingsLogic> {
        return std::make_unique<Logic>(s, h);
    };
}

const DialogTemplate* const kTemplates[] = {
    &kDryingModeSelection, &kContinuousFlowSetup, &kStagedBatchSetup, &kBurnerMode,
    &kBurnerDifferential,  &kPlenumTemperatureManager, &kUnloadParameters, &kMeterRollSpeed,
};

} // namespace

// The span refers to a static table, so it stays valid for the life of the program.
std::span<const DialogTemplate* const> settingsTemplates() { return kTemplates; }

LogicFactory settingsLogicFactory(int dialogId)
{
    switch (dialogId) {
    case 512:
        return factory<DryingModeSelection>();
    case 515:
        return factory<ContinuousFlowSetup>();
    case 516:
        return factory<StagedBatchSetup>();
    case 177:
        return factory<BurnerModeSettings>();
    case 170:
        return factory<BurnerDifferentialSettings>();
    case 514:
        return factory<PlenumTemperatureManager>();
    case 513:
        return factory<UnloadParameters>();
    case 166:
        return factory<MeterRollSpeed>();
    default:
        return {};
    }
}

} // namespace setup
