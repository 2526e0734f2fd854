#pragma once
// What the shell installs from this folder: the dialogs by template id and the wizard
// window (the one-second tick calls autoStartFinishedCheck of AutoStart.h itself).
#include "moisture/MoistureHooks.h"

#include <functional>

class QWidget;

namespace moisture {

struct Installation {
    // AUTO_START_CONFIG_WINDOW, created hidden by the main window.
    std::function<QWidget*(QWidget* parent)> createAutoStartConfigWindow;
};

// Registers dialogs 223, 224 (through 225), 225, 226, 435, 612, 614 and 617 with
// screen::setDialogOpener.
Installation installMoistureScreens();

} // namespace moisture
