#pragma once
// The edit requests through which every screen hands a value to the keypad editors,
// and the editors' key rules. No widgets here: the dialogs only call these.
#include "DryerState.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace setup {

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

// --- Timer editor keys -------------------------------------------------------------
enum class TimerField : uint8_t { left, right };
constexpr int kTimerLeftWidth = 249;  // the largest left field the keys can make
constexpr int kTimerRightWidth = 59;
void timerDigit(TimerEditRequest& r, TimerField field, int digit);
void timerDelete(TimerEditRequest& r, TimerField field);
void timerDefault(TimerEditRequest& r);
// The total (left x 60 + right) lies within the request's limits.
bool timerInRange(const TimerEditRequest& r);
// ACCEPT: when in range, stores both fields into their targets and raises the flag
// (value first, flag last). Returns false, storing nothing, when out of range.
bool acceptTimer(const TimerEditRequest& r, dryer::DryerState& state);

// --- Temperature editor keys -------------------------------------------------------
constexpr int kTemperatureWidth = 999;
void temperatureDigit(TemperatureEditRequest& r, int digit);
void temperatureDelete(TemperatureEditRequest& r);
void temperatureClear(TemperatureEditRequest& r);
// DEFAULT: with siUnits the working value is the default converted to degrees C.
void temperatureDefault(TemperatureEditRequest& r, bool siUnits);
// The working value when the editor opens: the request's value, converted to
// degrees C with siUnits.
int16_t temperatureOpeningValue(int16_t fahrenheit, bool siUnits);
// The value ACCEPT checks against the limits: the working value in degrees F.
int temperatureCheckValue(int working, bool siUnits);
// A Celsius entry as stored: (C x 9) / 5 + 32, nudged up so that the truncating
// conversion back gives the entered C again.
int celsiusEntryToFahrenheit(int celsius);
// The degrees F that ACCEPT stores, or nothing when the entry is out of range (the
// range check comes before the Celsius nudge).
std::optional<int> temperatureToStore(const TemperatureEditRequest& r, bool siUnits);
// ACCEPT: stores the value (low byte first) and raises the flag; false when refused.
bool acceptTemperature(const TemperatureEditRequest& r, bool siUnits, dryer::DryerState& state);

// --- Filling a request for an opening ------------------------------------------------
// The caller's part: the dryer's current value goes into the pending image (the
// target) and from there into the request. While the item's flag is still raised the
// pending bytes hold the operator's last accepted entry, which the dryer has not yet
// confirmed; they are left as they are, so that reopening and cancelling the editor
// cannot send the old value over the new one.
struct TimerLimits {
    uint8_t leftMax, rightMax, leftDefault, rightDefault, leftMin, rightMin;
};
TimerEditRequest timerRequestFor(dryer::DryerState& state, int offset, dryer::Item item, const TimerLimits& limits);
TemperatureEditRequest temperatureRequestFor(dryer::DryerState& state, int offset, dryer::Item item,
                                             uint16_t min, uint16_t max, uint16_t defaultValue);

// --- Word wrap for the setpoint screens ---------------------------------------------
// Returns the next line of `text` at most `width` characters wide, broken at the last
// blank; false when no line is left. `reset` starts at the beginning; otherwise it
// continues where the previous call stopped (one position shared by all callers).
bool nextWrappedLine(bool reset, int width, const QString& text, QString* line);

} // namespace setup
