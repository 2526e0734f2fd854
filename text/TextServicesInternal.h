#pragma once
// Hooks for tests and benchmarks: bring the text services back to their state at start.

namespace text::internal {

// Empty tables, English, and the texts-not-loaded flag set again.
void resetTextServices();
bool textsAreLoaded();

} // namespace text::internal
