#pragma once
// Steps of the ticks and of the main window that belong to screens and files of
// other folders. Each screen's integration sets its hook when the screen is built;
// a hook that is not set is a step whose screen does not exist in this build.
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
    std::function<void()> sampleDischargeMoisture;
    std::function<void()> longTermLogStep;
    std::function<void()> shortTermAndGraphLogStep; // builds the record, then both steps
    std::function<void()> chartScrolledSecond;
    std::function<void()> historyHoldDownSecond;
    std::function<void()> autoStartFinishedCheck;
    std::function<QWidget*()> systemInformationDialog; // the open dialog 440 or null
    // The shutdown history's record routine, for a shutdown the decoder saw.
    std::function<void(int node, int code)> recordShutdown;
    // Right-panel refresh: the batch window's stage-button update.
    std::function<void()> batchStageButtons;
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
