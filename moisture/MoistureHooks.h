#pragma once
// What the moisture dialogs need from folders above this one; the shell's integration
// fills these in when it installs the moisture screens.
#include <functional>

class QWidget;

namespace moisture {

enum class RepeatGroup { calibration, setpointStep };

struct Hooks {
    // A dialog whose held buttons repeat registers itself with the 100 ms tick.
    std::function<void(RepeatGroup group, QWidget* dialog)> registerRepeatDialog;
    // The shutdown history's record of the operator's acceptance of a finished auto-start.
    std::function<void()> recordAutoStartAccepted;
};

Hooks& hooks();

} // namespace moisture
