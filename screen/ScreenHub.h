#pragma once
// How screens of every folder reach the main window's shared operations without
// depending on the shell: the main window installs them at start-up. (Its namespace
// is `screens`, as every screen folder already calls screens::hub().)
#include <functional>

class QWidget;

namespace screens {

struct Hub {
    QWidget* mainWindow = nullptr;
    std::function<void()> returnToMainScreen;
    std::function<void()> refreshRightPanel;
    std::function<void()> layoutMainButtons;
};

Hub& hub();

} // namespace screens
