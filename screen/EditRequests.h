#pragma once
// What a screen asks a keypad editor to edit (the editors themselves are the setup
// folder's: dialog 165 for a timer, 101 for a temperature).
#include "link/DryerState.h"

#include <cstdint>

namespace screen {

// A timer of two fields shown left and right of a colon; the left field is the unit
// worth 60 right units (minutes and seconds, or hours and minutes).
struct TimerEditRequest {
    int rightDigits = 0; // 0..2
    int leftDigits = 0;  // 0..3
    uint8_t rightValue = 0;
    uint8_t leftValue = 0;
    uint8_t leftMax = 0, leftDefault = 0, leftMin = 0;
    uint8_t rightMax = 0, rightDefault = 0, rightMin = 0;
    int rightTarget = -1; // pending-image offsets that receive the accepted fields
    int leftTarget = -1;
    dryer::Item pendingFlag = dryer::kItemCount; // raised after a successful ACCEPT
    uint8_t firstKeyFlag = 0; // one flag for both fields
};

// One temperature, in degrees F in the request.
struct TemperatureEditRequest {
    int digits = 0; // 0..2
    // Signed, as the dryer's temperatures are: a setpoint below 32 F is below 0 C.
    int16_t value = 0;
    uint16_t max = 0, min = 0;
    uint16_t defaultValue = 0;
    uint8_t firstKeyFlag = 0;
    int target = -1; // pending-image offset of the low byte of the accepted value
    dryer::Item pendingFlag = dryer::kItemCount;
};

} // namespace screen
