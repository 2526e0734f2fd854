#pragma once
// The warning window: when it shows, and what it draws for a warning from the dryer
// or for a lost connection.
#include "screen/Draw.h"
#include "link/DryerState.h"

namespace status {

// The link is lost when its watchdog has run down to 0.
bool linkLost(const dryer::LinkState& link);
// Any warning reported: the pair (node, code) other than (0, 0).
bool warningPresent(const dryer::DryerState& s);
bool warningWindowVisible(const dryer::DryerState& s, bool lost);

// One step of the moving dash on the lost-connection cable (positions 0 to 13; a turn
// at either end uses up the step).
void stepCable(int& position, int& direction);

constexpr QRect kCableRect = screen::rectLTRB(105, 65, 260, 75);
constexpr QRect kRearDischargeRect = screen::rectLTRB(150, 20, 400, 150);
constexpr const char* kLostConnectionTitle = " CONNECTION TO DRYER LOST!";

struct WarningView {
    QString title;
    bool lostConnection = false;
    // On the window's grey: a warning's triangle under its lines and texts, the lost
    // connection's pictures over its cable (client coordinates, below the caption
    // bar; texts clipped to their rectangles).
    screen::DrawList drawing;
};

WarningView warningView(const dryer::DryerState& s, bool lost, bool blinkOn, int cablePosition);

} // namespace status
