#pragma once
// The settings dialogs of the setup menus (drying modes, burners, plenum management,
// unloading, meter-roll speed) run on the one dialog base of screen/Dialog.h. The
// names below are that base's, kept so that the dialogs' rule code reads as before.
#include "setup/KeypadRules.h"

#include "screen/Dialog.h"

#include <functional>

namespace setup {

using SettingsResult = screen::DialogResult;
constexpr SettingsResult settingsClosed = screen::dialogClosed;
constexpr SettingsResult settingsAccepted = screen::dialogAccepted;

using screen::ControlDef;
using screen::ControlKind;
using screen::ControlView;
using screen::DialogTemplate;
using screen::LogicFactory;
using screen::Question;
using SettingsHost = screen::DialogHost;
using SettingsLogic = screen::DialogLogic;
using SettingsDialog = screen::Dialog;

// The settings dialogs by template id; runs one modally over `parent` and returns its
// result (settingsClosed for an id that is not one of them).
int runSettingsDialog(int dialogId, QWidget* parent);
// The template and logic of a settings dialog (null for an unknown id).
const DialogTemplate* settingsTemplate(int dialogId);
LogicFactory settingsLogicFactory(int dialogId);

// Registers every settings dialog with screen::setDialogOpener. `opened`, when given, is
// told of each dialog as it opens (the shell watches the burner differential's held
// buttons).
void installSettingsDialogs(std::function<void(int dialogId, QDialog* dialog)> opened = {});

} // namespace setup
