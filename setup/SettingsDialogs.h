#pragma once
// Every settings dialog of the setup menus, by template id.
#include "setup/SettingsDialog.h"

#include <span>

namespace setup {

std::span<const DialogTemplate* const> settingsTemplates();

} // namespace setup
