#pragma once
// The rules of the moisture-control dialogs, free of widgets: which value a caller
// code edits, the keypad's entry, the steps and limits of the calibration offsets, the
// bushel multiplier and the bracketed five-speed control, and what each field shows.
#include "link/DryerState.h"

#include <QString>

#include <cstdint>

namespace moisture {

// ---------------------------------------------------------------------------------
// "MOISTURE SETPOINT - 26" (225) and its keypad (224)

// The value-entry mode: set by whoever opens dialog 225, read by it and its keypad.
namespace mode {
constexpr int moistureSetpoint = 3;    // `moistureSetpoint`, high byte first, item 0x0C7
constexpr int autoStartMoistureIn = 4; // `autoStartMoistureIn`, low byte first, item 0x119
} // namespace mode
int& valueEntryMode();

bool validEntryMode(int m);
// The received value of the mode's field (tenths of a percent).
uint16_t receivedValue(const dryer::DryerState& s, int m);
uint16_t pendingValue(const dryer::DryerState& s, int m);
// Stores into the mode's pending field in the field's byte order; raises no flag.
void storePending(dryer::DryerState& s, int m, uint16_t value);
dryer::Item itemOf(int m);

// Field 1146 of dialog 225: "15.5 %".
QString setpointText(uint16_t value);
// The same field while the keypad types: "01.5 %".
QString keypadText(uint16_t value);

// The keypad's entry: empty at each opening, digits shift in from the right.
struct KeypadEntry {
    uint16_t value = 0;
    // A digit that would carry the entry beyond 16 bits is ignored, so what is shown is
    // always what is stored.
    void digit(int d);
    void erase() { value = static_cast<uint16_t>(value / 10); }
};

// ---------------------------------------------------------------------------------
// "MOISTURE SENSOR CALIBRATION - 13" (223)

constexpr int kOffsetLimit = 100; // +-10.0

enum class Offset : uint8_t { wetMoisture, dryMoisture, wetTemperature, dryTemperature };
constexpr int kOffsetCount = 4;

struct OffsetDef {
    Offset which;
    int field;      // read-only field
    int label;      // label control
    int labelString;
    int down, up;   // "<<<" and ">>>"
    int offset;     // DryerState field, signed tenths, high byte first
    dryer::Item item;
};
extern const OffsetDef kOffsets[kOffsetCount];

int16_t receivedOffset(const dryer::DryerState& s, int offset);
int16_t pendingOffset(const dryer::DryerState& s, int offset);
void storePendingOffset(dryer::DryerState& s, int offset, int16_t value);
// One press: a tenth up or down within +-10.0; a value beyond the limits only moves
// back toward them.
int16_t stepOffset(int16_t value, bool up);
// "%3.1f" of the value in tenths: "-10.0", "0.5".
QString offsetText(int16_t value);

// ---------------------------------------------------------------------------------
// "UNLOAD BUSHELS SETUP SCREEN - 17" (226)

constexpr int kMultiplierMin = 50, kMultiplierMax = 150;
uint8_t stepMultiplier(uint8_t value, bool up);
// A multiplier from the dryer beyond the buttons' range, brought to the nearest end.
uint8_t multiplierIntoRange(uint8_t value);
QString multiplierText(uint8_t value); // "  100 %"
QString totalBushelsText(uint32_t counter); // " 12" (counter / 3600)

// ---------------------------------------------------------------------------------
// "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23" (435)

struct Bracket {
    uint8_t outer = 0, inner = 0;         // limits, tenths of a percent or degrees F
    uint8_t outerStep = 0, innerStep = 0; // meter-roll speed steps
    bool operator==(const Bracket&) const = default;
};
enum class Pair : uint8_t { outer, inner };

Bracket receivedBracket(const dryer::DryerState& s);
Bracket pendingBracket(const dryer::DryerState& s);
void storePendingBracket(dryer::DryerState& s, const Bracket& b);

// Control scheme 4 (bits 0 to 2 of moistureControlMode; bit 7 is automatic): brackets
// in percent; any other scheme in degrees F.
bool moistureBrackets(uint8_t controlMode);
// Scheme 5 (temperature with five speeds) labels the dialog with the temperature.
bool temperatureFiveSpeeds(uint8_t controlMode);
Bracket limitUp(Bracket b, Pair pair, bool moisture);
Bracket limitDown(Bracket b, Pair pair, bool moisture);
Bracket stepUp(Bracket b, Pair pair);
Bracket stepDown(Bracket b, Pair pair);
Bracket bracketDefaults(Bracket b, bool moisture);
// Whether every value lies where the buttons can put it.
bool bracketWithinLimits(const Bracket& b, bool moisture);
// Values from the dryer beyond the buttons' ranges, each brought to the nearest value
// the buttons allow (the inner limit not beyond the outer).
Bracket bracketIntoRange(Bracket b, bool moisture);
// Shown in a dialog whose values from the dryer had to be brought into range.
extern const char* const kBroughtIntoRangeNote;

// The texts of the two columns, by control id.
struct BracketTexts {
    QString setpoint, plusOuter, plusInner, minusInner, minusOuter; // 1153, 1151, 1152, 1154, 1155
    QString stepPlusOuter, stepPlusInner, base, stepMinusInner, stepMinusOuter; // 1146, 1147, 1148, 1149, 1150
};
// `changed`: after a change the temperature limits lose their degree sign, as the
// panel has always shown them.
BracketTexts bracketTexts(const dryer::DryerState& s, const Bracket& b, bool moisture, bool changed);

} // namespace moisture
