#pragma once
// The warning window: when it shows, and what it draws for a warning from the dryer
// or for a lost connection.
#include "ViewItems.h"

#include "DryerState.h"

namespace status {

// The link is lost when its watchdog has run down to 0.
bool linkLost(const dryer::LinkState& link);
// Any warning reported: the pair (node, code) other than (0, 0).
bool warningPresent(const dryer::DryerState& s);
bool warningWindowVisible(const dryer::DryerState& s, bool lost);

// One step of the moving dash on the lost-connection cable (positions 0 to 13; a turn
// at either end uses up the step).
void stepCable(int& position, int& direction);

constexpr QRect kCableRect = rectLTRB(105, 65, 260, 75);
constexpr QRect kRearDischargeRect = rectLTRB(150, 20, 400, 150);
constexpr const char* kLostConnectionTitle = " CONNECTION TO DRYER LOST!";

struct WarningView {
    QString title;
    bool lostConnection = false;
    std::vector<PlacedBitmap> under; // drawn first
    std::vector<LineItem> lines;
    std::vector<TextItem> texts;
    std::vector<PlacedBitmap> over;  // drawn last
};

// Everything in client coordinates (below the caption bar).
WarningView warningView(const dryer::DryerState& s, bool lost, bool blinkOn, int cablePosition);

} // namespace status
