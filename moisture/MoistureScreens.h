#pragma once
// What the shell installs from this folder: the dialogs by template id, the wizard
// window and the one-second tick's finished check.
#include "MoistureHooks.h"

#include <functional>

class QWidget;

namespace moisture {

struct Installation {
    // AUTO_START_CONFIG_WINDOW, created hidden by the main window.
    std::function<QWidget*(QWidget* parent)> createAutoStartConfigWindow;
    // Step 13 of the one-second tick.
    std::function<void()> autoStartFinishedCheck;
};

// Registers dialogs 223, 224 (through 225), 225, 226, 435, 612, 614 and 617 with
// screen::setDialogOpener.
Installation installMoistureScreens();

} // namespace moisture
