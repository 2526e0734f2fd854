#pragma once
// Steps of the ticks and of the main window that belong to screens and files of
// other folders. The shell links every folder, so it calls their functions directly;
// what is left here is set at start-up, and not set it is a step not run:
// - recordShutdown and historyHoldDownSecond are bound to the shutdown history's store
//   when it opens (and the record routine runs on the link thread);
// - the others the shell's tests replace, to see which tick runs them, in what order
//   and under which status bits, without the screens behind them.
#include "Dialogs.h"

#include <functional>

class QWidget;

namespace shell {

struct TemperatureEdit {
    int offset;  // status value and pending target (low byte first, degrees F)
    int item;    // dryer::Item whose flag the editor raises on ACCEPT
    int maximum;
    int defaultValue;
    int minimum;
};

struct Hooks {
    // 100 ms tick
    std::function<void()> updateWarningWindow;
    std::function<void()> stepPictureAnimation;
    // 1 s tick
    std::function<void()> historyHoldDownSecond;
    // The shutdown history's record routine, for a shutdown the decoder saw.
    std::function<void(int node, int code)> recordShutdown;
    // The temperature editor with a preset; returns after the editor has closed.
    std::function<void(QWidget* owner, const TemperatureEdit& edit)> temperatureEditor;
};

Hooks& hooks();

// Dialogs by template id live in screen/ so that every folder can open them.
using screen::DialogOpener;
using screen::openDialog;
using screen::setDialogOpener;
namespace dialogId = screen::dialogId;
bool openTemperatureEditor(QWidget* owner, const TemperatureEdit& edit);


} // namespace shell
