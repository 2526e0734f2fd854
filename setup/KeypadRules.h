#pragma once
// The edit requests through which every screen hands a value to the keypad editors,
// and the editors' key rules. No widgets here: the dialogs only call these.
#include "link/DryerState.h"
#include "screen/EditRequests.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace setup {

using screen::TemperatureEditRequest;
using screen::TimerEditRequest;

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
