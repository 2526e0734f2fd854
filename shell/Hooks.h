#pragma once
// The shell links every folder and calls their steps directly. What is left here are
// the shutdown history's record routine and its hold-down second: bound to the store
// when it opens at start-up (the record routine on the link thread), and not run
// while there is none.
#include "screen/Dialogs.h"

#include <functional>

class QWidget;

namespace shell {

struct Hooks {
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
