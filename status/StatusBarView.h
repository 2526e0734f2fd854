#pragma once
// The right status bar: the one line that tells the dryer's most important state.
#include "screen/Draw.h"
#include "link/DryerState.h"

namespace status {

struct StatusBarView {
    int row = 14;             // the row of the rule that decided (1 to 14)
    screen::DrawList drawing; // black, and the row's one text (an empty text draws nothing)
    const screen::TextItem& text() const { return drawing.texts.front(); }
};

// `blinkOn` is the blink phase of the 175 ms tick.
StatusBarView statusBarView(const dryer::DryerState& s, bool si, bool blinkOn);

// Colour of the out-of-grain line by remaining / setpoint (seconds).
QColor outOfGrainColour(int remainingSeconds, int setpointSeconds);

// The rectangle all texts of the bar go into.
constexpr QRect kStatusBarTextRect = screen::rectLTRB(5, 0, 390, 45);

} // namespace status
