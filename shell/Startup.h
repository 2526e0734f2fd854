#pragma once
// The start-up sequence of the terminal program after the single-instance check:
// preferences, main window and screens, the link, the three timers, the deferred
// requests; then the caller runs the event loop.
#include <memory>

#include "platform/SerialPort.h"

namespace shell {

class MainWindow;
class Ticks;
class EffectRouter;
class DeferredRequests;

class RunningTerminal {
public:
    ~RunningTerminal();
    MainWindow* window() const { return window_.get(); }
    Ticks& ticks() const { return *ticks_; }
    EffectRouter& router() const { return *router_; }
    DeferredRequests& requests() const { return *requests_; }

private:
    friend std::unique_ptr<RunningTerminal> startTerminal(std::unique_ptr<platform::SerialPort> port, bool show,
                                                          bool deferHiddenScreens);
    RunningTerminal() = default;
    std::unique_ptr<MainWindow> window_;
    Ticks* ticks_ = nullptr;
    EffectRouter* router_ = nullptr;
    DeferredRequests* requests_ = nullptr;
};

// Installs the factories and hooks of every screen this build has (again each time).
void installScreens();
// The moisture control dialogs and the auto-start screens (part of installScreens).
void installMoisture();

// Builds and starts the terminal on a port (null: no link; the lost connection shows
// after 10 s). Needs a QApplication. The main window is shown as a desktop window
// when `show` is set; otherwise the caller presents it. With `deferHiddenScreens` the
// screens hidden at start are made after the first paint (MainWindow::createScreens).
std::unique_ptr<RunningTerminal> startTerminal(std::unique_ptr<platform::SerialPort> port, bool show = true,
                                               bool deferHiddenScreens = false);

} // namespace shell
