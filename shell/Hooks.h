#pragma once
// Steps of the ticks and of the main window that belong to screens and files of
// other folders. The shell links every folder, so it calls their functions directly;
// what is left here is set at start-up, and not set it is a step not run:
// - recordShutdown and historyHoldDownSecond are bound to the shutdown history's store
//   when it opens (and the record routine runs on the link thread);
// - the warning window's and the picture's steps of the 100 ms tick the ticks tests
//   replace, to see their order, which the screens themselves do not show.
#include "Dialogs.h"

#include <functional>

class QWidget;

namespace shell {

struct Hooks {
    // 100 ms tick
    std::function<void()> updateWarningWindow;
    std::function<void()> stepPictureAnimation;
    // 1 s tick
    std::function<void()> historyHoldDownSecond;
    // The shutdown history's record routine, for a shutdown the decoder saw.
    std::function<void(int node, int code)> recordShutdown;
};

Hooks& hooks();

// Dialogs by template id live in screen/ so that every folder can open them.
using screen::DialogOpener;
using screen::openDialog;
using screen::setDialogOpener;
namespace dialogId = screen::dialogId;


} // namespace shell
