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
};

Hooks& hooks();

} // namespace moisture
