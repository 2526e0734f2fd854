#pragma once
// The full-screen selection screens until their own screens arrive: empty, with the
// exit button that each one has, leading back where that screen leads.
#include "shell/ChildWindows.h"

class QWidget;

namespace shell {

namespace exitId {
constexpr int timerSelect = 34836;
constexpr int tempSelect = 34837;
constexpr int setupSelection = 34879;
constexpr int extendedSetup = 36980;
constexpr int autoStartConfig = 37012;
} // namespace exitId

// A plain selection screen with its exit button for the five full-screen classes;
// null for any other class.
QWidget* createSelectionScreen(const ChildWindowDef& def, QWidget* parent);

// What the exit button of the setup menu does before the main screen comes back.
void leaveSetupMenu();

} // namespace shell
