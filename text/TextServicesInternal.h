#pragma once
// Hooks for tests and benchmarks: bring the text services back to their state at start.

#include <QStringList>

namespace text::internal {

// Empty tables, English, and the texts-not-loaded flag set again.
void resetTextServices();
bool textsAreLoaded();
// What the card lacked and was shown in English instead, each said once.
QStringList fallbackNotices();

} // namespace text::internal
