#pragma once
// How screens of every folder reach the main window's shared operations without
// depending on the shell: the main window installs them at start-up. Only folders
// below the shell use it; the shell calls its MainWindow directly. (Its namespace
// is `screens`, as every screen folder already calls screens::hub().)
#include <functional>

class QWidget;

namespace screens {

struct Hub {
    QWidget* mainWindow = nullptr;
    std::function<void()> returnToMainScreen;
    std::function<void()> refreshRightPanel;
    std::function<void()> layoutMainButtons;
    // Hides the windows of the main view and the main button row (what leaving the
    // main screen hides).
    std::function<void()> hideMainScreen;
};

Hub& hub();

} // namespace screens
