#pragma once
// The rules of the service dialogs, without widgets: which air-switch state shows and
// what its buttons change, the light outputs and switch inputs by bit, the output
// voltage steps, the clock entry and the small questions. The dialogs call these and
// only draw what they return.
#include "platform/Clock.h"
#include "link/DryerState.h"

#include <QString>

#include <cstdint>

namespace diagnostics {

// ---- fan/heaters -------------------------------------------------------------------

// The fan/heaters that fanHeaterCount configures: code 0 one, 1 two, 2 three, 3 four,
// 4 six; any other code none.
int configuredFanHeaters(uint8_t fanHeaterCountCode);
// burnerMode of fan/heater n (1 to 6) is byte 107 - n, item 0x06B - n.
constexpr int burnerModeOffset(int n) { return dryer::off::fanHeaterEntry(dryer::off::burnerMode, n, 1); }
constexpr dryer::Item burnerModeItem(int n) { return static_cast<dryer::Item>(dryer::itemBurnerMode6 + (6 - n)); }

// ---- air switch --------------------------------------------------------------------

// Some received burnerMode byte (all six, whatever the count) has bit 2: testing is
// disabled somewhere.
bool airSwitchTestingDisabled(const dryer::DryerState& s);
// Fan/heater #1's byte 148 bit 3: this dryer does not let testing be disabled.
bool airSwitchTestingLocked(const dryer::DryerState& s);

struct AirSwitchShown {
    bool disabledBox = false; // box 1047
    int buttonString = 207;   // button 1045: 207 offers to disable, 208 to enable
    bool reenable = false;    // the paint re-enables testing at once
    bool operator==(const AirSwitchShown&) const = default;
};
AirSwitchShown airSwitchState(const dryer::DryerState& s);
// The diagnostics paint's step: the state, and when it says so, testing re-enabled
// in the pending bytes of the configured fan/heaters with their items queued.
AirSwitchShown airSwitchPaintStep(dryer::DryerState& s);
// Sets or clears bit 2 in the pending burnerMode of every configured fan/heater and
// queues their items; the other bits are the pending values' own.
void setAirSwitchTesting(dryer::DryerState& s, bool disabled);

// The air switch dialog (608): the question by string number, and Yes.
int airSwitchQuestion(const dryer::DryerState& s, bool airSwitchConfirm);
enum class AirSwitchYes : uint8_t { nothing, enabled, askAgain, disabled };
// Applies Yes; askAgain sets airSwitchConfirm and the dialog stays open.
AirSwitchYes airSwitchYes(dryer::DryerState& s, uint8_t& airSwitchConfirm);

// Copies the received optionBits49 and the six burnerMode bytes into the pending image,
// so the toggles change one bit of the dryer's current value.
void copyDiagnosticsValues(dryer::DryerState& s);

// ---- light outputs and switch inputs -----------------------------------------------

struct LightOutput {
    const char* label;         // the frame's label, as it stands
    int activatedBox, activatedByte, activatedBit;
    int shortedBox, shortedByte, shortedBit;
};
// J1-0n is bit n - 1 of bytes 239 and 177; J2-0n is bit 8 - n of bytes 240 and 178.
extern const LightOutput kLightOutputs[16];

struct SwitchInput {
    const char* pin;   // "J3-04"; empty for the encoder, dipswitch and dryer type boxes
    const char* label; // the check box's text, as it stands ("MR PUSH BUTON" included)
    int box;
    int byte, bit;
};
extern const SwitchInput kSwitchInputs[47];

bool lightActivated(const dryer::DryerState& s, const LightOutput& o);
bool lightShorted(const dryer::DryerState& s, const LightOutput& o);
bool switchClosed(const dryer::DryerState& s, const SwitchInput& in);

// ---- output voltages ---------------------------------------------------------------

namespace voltage {
constexpr int minimumLow = 0, minimumHigh = 64, minimumDefault = 32;
constexpr int maximumLow = 165, maximumHigh = 255, maximumDefault = 190;
} // namespace voltage

double outputPercent(int value); // value x 100 / 255
double outputVolts(int value);   // value x 10 / 255
// "%3.2f %%" and "~%3.1f V"; after an UP or DOWN press with a leading blank.
QString percentField(int value, bool afterStep);
QString voltsField(int value, bool afterStep);

// Minimum UP (+1) or DOWN (-1) within 0 to 64: the new value, sent as byte 237 with
// counterControl 2. Every press sends, also at a limit.
int stepMinimum(dryer::DryerState& s, int minimum, int delta);
// Maximum within 165 to 255: byte 236, counterControl 1.
int stepMaximum(dryer::DryerState& s, int maximum, int delta);
// DEFAULT: both limits sent; counterControl unchanged.
void sendVoltageDefaults(dryer::DryerState& s);
// Leaving the dialog (ACCEPT or CANCEL): counterControl 0.
void leaveVoltageSetup(dryer::DryerState& s);

// ---- the three questions -----------------------------------------------------------

// Screen speed control (606): caption and lines by meterRollScreenControl.
struct QuestionText {
    int caption = 0;
    int line1 = 0;
    int line2 = 0; // 0: the line is empty
    bool operator==(const QuestionText&) const = default;
};
QuestionText screenSpeedText(bool meterRollScreenControl);
// Sensor failure shutdown (607), by the received optionBits49 bit 5.
QuestionText sensorShutdownText(const dryer::DryerState& s);
// Yes of 607: pending bit 5 becomes the opposite of the received bit; item 0x031.
void toggleSensorShutdown(dryer::DryerState& s);
// Cycled sampler (605): Yes sets, No clears bit 7 of the pending setting293 (not queued).
void setCycledSampler(dryer::DryerState& s, bool enabled);
// Batch counter (599) Yes: a two-byte zero, item 0x0DD.
void clearBatchCounter(dryer::DryerState& s);

// ---- clock -------------------------------------------------------------------------

namespace clock {
// The years the entry offers; inside what the clock item's year % 100 can carry.
constexpr int firstYear = 2000, lastYear = 2050;
} // namespace clock

// The clock dialog's working copy: the local time read at opening with the hour as 1
// to 12 and an AM flag.
struct ClockEntry {
    platform::LocalTime time{};
    int hour12 = 12;
    bool am = true;
};
enum class ClockField : uint8_t { month, day, year, dayOfWeek, hour, minute };

// Hour 0 gives 12 AM, 1 to 11 AM, 12 PM, 13 to 23 hour - 12 PM. A year outside the
// entry's range (a panel whose clock was lost) starts at the first year.
ClockEntry clockEntryFrom(const platform::LocalTime& t);
// One UP (+1) or DOWN (-1) press, wrapping as the dialog's table says.
void stepClock(ClockEntry& e, ClockField field, int delta);
// The time to set: AM 12 is hour 0; PM 12 stays 12, other PM hours + 12.
platform::LocalTime clockResult(const ClockEntry& e);
// Whether the month has that day (the 29th of February in leap years only).
bool dateExists(int year, int month, int day);
// What the entry may set: a real date within the entry's years, a real time.
bool clockSettable(const platform::LocalTime& t);

} // namespace diagnostics
