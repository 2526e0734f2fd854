/*
 * Turns received dryer bytes into what the service dialogs show, and their presses into changes
 * for the dryer. Two copies of the state are at work: u8() reads the received byte, which decides
 * what is shown and which way a toggle goes, while pendingU8() supplies the byte in which a bit is
 * changed. copyDiagnosticsValues has to bring the two together before the toggles are used. The
 * clock functions touch no dryer state: a time becomes a ClockEntry, presses step it, and
 * clockResult turns it back for clockSettable to check.
 */
#include "diagnostics/DiagnosticsRules.h"

#include "screen/Helpers.h"

namespace diagnostics {

namespace off = dryer::off;
namespace bits = dryer::bits;
using dryer::DryerState;

int configuredFanHeaters(uint8_t code)
{
    static constexpr int counts[] = {1, 2, 3, 4, 6};
    // There is no code for five: code 4 means six. The 0 for an unknown code makes
    // setAirSwitchTesting queue nothing.
    return code < 5 ? counts[code] : 0;
}

// ---- air switch --------------------------------------------------------------------

namespace {
constexpr int kInfo143OfFanHeater1 = off::fanHeaterEntry(off::fanHeaterInfo143, 1, 1); // 148
constexpr int kInfo113OfFanHeater1 = off::fanHeaterEntry(off::fanHeaterInfo113, 1, 1); // 118
} // namespace

bool airSwitchTestingDisabled(const DryerState& s)
{
    for (int n = 1; n <= 6; ++n)
        if (s.u8(burnerModeOffset(n)) & bits::burnerMode::airSwitchTestingOff)
            return true;
    return false;
}

bool airSwitchTestingLocked(const DryerState& s) { return screen::bit(s.u8(kInfo143OfFanHeater1), 3); }

AirSwitchShown airSwitchState(const DryerState& s)
{
    if (!airSwitchTestingDisabled(s))
        return {false, 207, false};
    // Bit 5 of byte 118 lets a disabled state stand even where byte 148 locks it, so only a locked
    // dryer without that bit is put back to enabled.
    if (!airSwitchTestingLocked(s) || screen::bit(s.u8(kInfo113OfFanHeater1), 5))
        return {true, 208, false};
    // Disabled on a dryer that does not allow it: show it enabled and make it so.
    return {false, 207, true};
}

AirSwitchShown airSwitchPaintStep(DryerState& s)
{
    const AirSwitchShown shown = airSwitchState(s);
    if (shown.reenable)
        setAirSwitchTesting(s, false);
    return shown;
}

void setAirSwitchTesting(DryerState& s, bool disabled)
{
    const int count = configuredFanHeaters(s.u8(off::fanHeaterCount));
    for (int n = 1; n <= count; ++n) {
        const int at = burnerModeOffset(n);
        // Starting from the pending byte keeps other changes to it that the dryer has not yet
        // reported back. With 0x11 pending, disabling queues 0x15 and enabling 0x11; for
        // fan/heater 2 this is byte 105 and item 0x069.
        const uint8_t v = s.pendingU8(at);
        s.queueItem(burnerModeItem(n), static_cast<uint8_t>(disabled ? v | bits::burnerMode::airSwitchTestingOff : v & ~bits::burnerMode::airSwitchTestingOff));
    }
}

// The tests run in the same order as in airSwitchYes, so the question on screen matches what Yes
// will do: 416 nothing, 418 enable, 419 ask once more, 420 disable. Change both together.
int airSwitchQuestion(const DryerState& s, bool airSwitchConfirm)
{
    if (airSwitchTestingLocked(s))
        return 416;
    if (airSwitchTestingDisabled(s))
        return 418;
    return airSwitchConfirm ? 420 : 419;
}

AirSwitchYes airSwitchYes(DryerState& s, uint8_t& airSwitchConfirm)
{
    if (airSwitchTestingLocked(s))
        return AirSwitchYes::nothing;
    if (airSwitchTestingDisabled(s)) {
        setAirSwitchTesting(s, false);
        return AirSwitchYes::enabled;
    }
    // Disabling takes two Yes answers. The first only sets the caller's flag, which turns the
    // question from 419 to 420; the second finds it set and goes on. The flag is never cleared
    // here, so its lifetime is the caller's business.
    if (!airSwitchConfirm) {
        airSwitchConfirm = 1;
        return AirSwitchYes::askAgain;
    }
    setAirSwitchTesting(s, true);
    return AirSwitchYes::disabled;
}

void copyDiagnosticsValues(DryerState& s)
{
    s.setPending(off::optionBits49, s.u8(off::optionBits49));
    for (int n = 1; n <= 6; ++n)
        s.setPending(burnerModeOffset(n), s.u8(burnerModeOffset(n)));
}

// ---- light outputs and switch inputs -----------------------------------------------

// clang-format off
const LightOutput kLightOutputs[16] = {
    {"J1-01 / SPARE",    1047, 239, 0, 1045, 177, 0},
    {"J1-02 / BURNER 6", 1062, 239, 1, 1046, 177, 1},
    {"J1-03 / FAN 6",    1063, 239, 2, 1048, 177, 2},
    {"J1-04 / BURNER 5", 1064, 239, 3, 1049, 177, 3},
    {"J1-05 / FAN 5",    1065, 239, 4, 1050, 177, 4},
    {"J1-06 / BURNER 4", 1066, 239, 5, 1051, 177, 5},
    {"J1-07 / FAN 4",    1067, 239, 6, 1052, 177, 6},
    {"J1-08 / BURNER 3", 1068, 239, 7, 1053, 177, 7},
    {"J2-01 / FAN 3",    1069, 240, 7, 1054, 178, 7},
    {"J2-02 / BURNER 2", 1070, 240, 6, 1055, 178, 6},
    {"J2-03 / FAN 2",    1071, 240, 5, 1056, 178, 5},
    {"J2-04 / BURNER 1", 1072, 240, 4, 1057, 178, 4},
    {"J2-05 / FAN 1",    1073, 240, 3, 1058, 178, 3},
    {"J2-06 / LOAD",     1074, 240, 2, 1059, 178, 2},
    {"J2-07 / UNLOAD",   1075, 240, 1, 1060, 178, 1},
    {"J2-08 / START",    1076, 240, 0, 1061, 178, 0},
};

// The first 33 entries are found by pin name, the last 14 by position in switchTestTemplate, so
// the order matters. Byte and bit are listed because they follow no simple count: J3-04 is bit 0
// of byte 182, but J3-05 is bit 7. Box ids are unique only within one dialog; 1045 occurs in
// others too.
const SwitchInput kSwitchInputs[47] = {
    {"J3-04", "BURNER 6 ON",    1045, 182, 0},
    {"J3-05", "BURNER 6 AUTO",  1046, 182, 7},
    {"J3-06", "FAN 6 ON",       1047, 182, 6},
    {"J3-07", "FAN 6 AUTO",     1048, 182, 5},
    {"J3-08", "BURNER 5 ON",    1049, 182, 4},
    {"J3-09", "BURNER 5 AUTO",  1050, 182, 3},
    {"J4-01", "SPARE #3",       1071, 182, 2},
    {"J4-02", "FAN 5 ON",       1070, 182, 1},
    {"J4-03", "FAN 5 AUTO",     1069, 181, 7},
    {"J4-04", "BURNER 4 ON",    1051, 181, 6},
    {"J4-05", "BURNER 4 AUTO",  1052, 181, 5},
    {"J4-06", "FAN 4 ON",       1053, 181, 4},
    {"J4-07", "FAN 4 AUTO",     1054, 181, 3},
    {"J4-08", "BURNER 3 ON",    1055, 181, 2},
    {"J4-09", "BURNER 3 AUTO",  1056, 181, 1},
    {"J5-01", "SPARE #2",       1074, 181, 0},
    {"J5-02", "FAN 3 ON",       1073, 180, 7},
    {"J5-03", "FAN 3 AUTO",     1072, 180, 6},
    {"J5-04", "BURNER 2 ON",    1057, 180, 5},
    {"J5-05", "BURNER 2 AUTO",  1058, 180, 4},
    {"J5-06", "FAN 2 ON",       1059, 180, 3},
    {"J5-07", "FAN 2 AUTO",     1060, 180, 2},
    {"J5-08", "BURNER 1 ON",    1061, 180, 1},
    {"J5-09", "BURNER 1 AUTO",  1062, 180, 0},
    {"J6-01", "SPARE #1",       1077, 179, 7},
    {"J6-02", "FAN 1 ON",       1076, 179, 6},
    {"J6-03", "FAN 1 AUTO",     1075, 179, 5},
    {"J6-04", "LOAD AUTO",      1063, 179, 4},
    {"J6-05", "LOAD ON",        1064, 179, 3},
    {"J6-06", "UNLOAD 2 SPEED", 1065, 179, 2},
    {"J6-07", "UNLOAD 1 SPEED", 1066, 179, 1},
    {"J6-08", "STOP",           1067, 179, 0},
    {"J6-09", "START",          1068, 183, 0},
    {"", "MR PUSH BUTON", 1127, 183, 4},
    {"", "MR LEFT",       1128, 183, 5},
    {"", "MR RIGHT",      1129, 183, 6},
    {"", "MANUAL",        1130, 183, 1},
    {"", "AUX",           1131, 183, 2},
    {"", "DEFAULTS",      1132, 183, 3},
    {"", "PORT",      1133, 225, 7},
    {"", "AF",        1134, 225, 6},
    {"", "FT SERIES", 1135, 225, 5},
    {"", "TOWER",     1136, 225, 4},
    {"", "M/C",       1137, 225, 3},
    {"", "COMP",      1138, 225, 2},
    {"", "AUX 1",     1139, 225, 1},
    {"", "AUX 2",     1140, 225, 0},
};
// clang-format on

bool lightActivated(const DryerState& s, const LightOutput& o) { return screen::bit(s.u8(o.activatedByte), o.activatedBit); }
bool lightShorted(const DryerState& s, const LightOutput& o) { return screen::bit(s.u8(o.shortedByte), o.shortedBit); }
bool switchClosed(const DryerState& s, const SwitchInput& in) { return screen::bit(s.u8(in.byte), in.bit); }

// ---- output voltages ---------------------------------------------------------------

double outputPercent(int value) { return value * 100.0 / 255.0; }
double outputVolts(int value) { return value * 10.0 / 255.0; }

// The number alone always fills the three places of the width, so the only leading blank is the
// one for afterStep: 64 gives "25.10 %", or " 25.10 %" after a press.
QString percentField(int value, bool afterStep)
{
    return QString::asprintf(afterStep ? " %3.2f %%" : "%3.2f %%", outputPercent(value));
}

QString voltsField(int value, bool afterStep)
{
    return QString::asprintf(afterStep ? " ~%3.1f V" : "~%3.1f V", outputVolts(value));
}

namespace {
// Clamps the result, not the start value, so a received value outside the range is pulled in by
// the first press in either direction: a minimum of 100 becomes 64 on UP and on DOWN.
int stepWithin(int value, int delta, int low, int high)
{
    const int next = value + delta;
    return next < low ? low : next > high ? high : next;
}
} // namespace

// The clamp to 0 to 64 is what makes the cast to one byte lossless. counterControl tells the
// limits apart, 2 here and 1 in stepMaximum, and leaveVoltageSetup sets it back to 0.
int stepMinimum(DryerState& s, int minimum, int delta)
{
    const int v = stepWithin(minimum, delta, voltage::minimumLow, voltage::minimumHigh);
    s.queueItem(dryer::itemMeterRollVoltage237, static_cast<uint8_t>(v));
    s.queueItem(dryer::itemCounterControl, 2);
    return v;
}

int stepMaximum(DryerState& s, int maximum, int delta)
{
    const int v = stepWithin(maximum, delta, voltage::maximumLow, voltage::maximumHigh);
    s.queueItem(dryer::itemMeterRollVoltage236, static_cast<uint8_t>(v));
    s.queueItem(dryer::itemCounterControl, 1);
    return v;
}

void sendVoltageDefaults(DryerState& s)
{
    s.queueItem(dryer::itemMeterRollVoltage237, static_cast<uint8_t>(voltage::minimumDefault));
    s.queueItem(dryer::itemMeterRollVoltage236, static_cast<uint8_t>(voltage::maximumDefault));
}

void leaveVoltageSetup(DryerState& s) { s.queueItem(dryer::itemCounterControl, 0); }

// ---- the three questions -----------------------------------------------------------

QuestionText screenSpeedText(bool meterRollScreenControl)
{
    return meterRollScreenControl ? QuestionText{410, 409, 0} : QuestionText{408, 406, 407};
}

QuestionText sensorShutdownText(const DryerState& s)
{
    return (s.u8(off::optionBits49) & bits::optionBits49::meterRollSensorOff) ? QuestionText{412, 414, 0} : QuestionText{411, 413, 415};
}

// The received bit sets the direction and the pending byte supplies the rest: received 0x20 with
// 0x21 pending queues 0x01. A second Yes before the dryer has reported the change repeats the same
// direction instead of undoing it.
void toggleSensorShutdown(DryerState& s)
{
    const bool received = s.u8(off::optionBits49) & bits::optionBits49::meterRollSensorOff;
    const uint8_t pending = s.pendingU8(off::optionBits49);
    s.queueItem(dryer::itemOptionBits49, static_cast<uint8_t>(received ? pending & ~bits::optionBits49::meterRollSensorOff : pending | bits::optionBits49::meterRollSensorOff));
}

void setCycledSampler(DryerState& s, bool enabled)
{
    const uint8_t v = s.pendingU8(off::setting293);
    s.setPending(off::setting293, static_cast<uint8_t>(enabled ? v | bits::setting293::cycledSampler : v & ~bits::setting293::cycledSampler));
}

void clearBatchCounter(DryerState& s) { s.queueItemBe16(dryer::itemBatchCounter, 0); }

// ---- clock -------------------------------------------------------------------------

ClockEntry clockEntryFrom(const platform::LocalTime& t)
{
    ClockEntry e;
    e.time = t;
    if (e.time.year < clock::firstYear || e.time.year > clock::lastYear)
        e.time.year = clock::firstYear;
    // The other fields come from the platform and are in range; keep the entry in its
    // ranges all the same, so that no press can leave them.
    auto within = [](int v, int low, int high) { return v < low || v > high ? low : v; };
    e.time.month = within(e.time.month, 1, 12);
    e.time.day = within(e.time.day, 1, 31);
    e.time.dayOfWeek = within(e.time.dayOfWeek, 0, 6);
    e.time.minute = within(e.time.minute, 0, 59);
    e.time.second = within(e.time.second, 0, 59);
    // From here hour12 and am carry the hour, and e.time.hour is left as it was until clockResult
    // works it out anew. 0 and 12 both give 12; 15 gives 3 with am false.
    const int h = within(t.hour, 0, 23);
    e.am = h < 12;
    e.hour12 = h % 12 == 0 ? 12 : h % 12;
    return e;
}

namespace {
int wrap(int v, int delta, int low, int high)
{
    const int span = high - low + 1;
    // The second remainder is needed because % keeps the sign in C++: month 1 stepped by -1 gives
    // -1 % 12 = -1, then -1 + 12 = 11, and low + 11 = 12.
    return low + ((v - low + delta) % span + span) % span;
}
} // namespace

// Each field wraps by itself without a carry: minute 59 goes to 0 and leaves the hour, and hour12
// going from 11 to 12 leaves am. The day runs to 31 in every month, so an entry may hold 31 April
// until clockSettable refuses it.
void stepClock(ClockEntry& e, ClockField field, int delta)
{
    switch (field) {
    case ClockField::month:
        e.time.month = wrap(e.time.month, delta, 1, 12);
        break;
    case ClockField::day:
        e.time.day = wrap(e.time.day, delta, 1, 31);
        break;
    case ClockField::year:
        e.time.year = wrap(e.time.year, delta, clock::firstYear, clock::lastYear);
        break;
    case ClockField::dayOfWeek:
        e.time.dayOfWeek = wrap(e.time.dayOfWeek, delta, 0, 6);
        break;
    case ClockField::hour:
        e.hour12 = wrap(e.hour12, delta, 1, 12);
        break;
    case ClockField::minute:
        e.time.minute = wrap(e.time.minute, delta, 0, 59);
        break;
    }
}

// Undoes the split made by clockEntryFrom. No ClockField exists for seconds, so they stay as read
// at opening.
platform::LocalTime clockResult(const ClockEntry& e)
{
    platform::LocalTime t = e.time;
    if (e.am)
        t.hour = e.hour12 == 12 ? 0 : e.hour12;
    else
        t.hour = e.hour12 == 12 ? 12 : e.hour12 + 12;
    return t;
}

bool dateExists(int year, int month, int day)
{
    // Must come before the table lookup: it keeps month - 1 inside the twelve entries of days.
    if (month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && leap ? 29 : days[month - 1]);
}

// dayOfWeek takes no part in the check, and dateExists covers the month and day ranges.
bool clockSettable(const platform::LocalTime& t)
{
    return t.year >= clock::firstYear && t.year <= clock::lastYear && dateExists(t.year, t.month, t.day) &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

} // namespace diagnostics
