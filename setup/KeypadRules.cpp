/*
 * Applies key presses to an edit request and moves values between the request and the pending
 * image of a DryerState. A request is filled from two neighbouring pending bytes, changed by the
 * key rules, checked against its limits and, when accepted, written back to those bytes before the
 * item's flag is raised. The digit counts and the first-key flag decide whether the next digit
 * replaces the value, extends it or is ignored, so a key rule that changes the value must leave
 * them matching. Separately, a word wrapper hands out one line per call from a static position.
 */
#include "setup/KeypadRules.h"

namespace setup {

namespace {

// "Clear first": the first key of an opening clears the field it acts on.
void clearFirst(uint8_t& firstKeyFlag, uint8_t& value)
{
    // A timer request has one flag for both fields. Once a key has worked on the left field,
    // DELETE on an untouched right field showing 45 gives 4, not 0.
    if (firstKeyFlag == 0) {
        firstKeyFlag = 1;
        value = 0;
    }
}

void clearFirst(uint8_t& firstKeyFlag, int16_t& value)
{
    // Overload for the temperature's 16-bit value, which a uint8_t reference cannot bind to.
    if (firstKeyFlag == 0) {
        firstKeyFlag = 1;
        value = 0;
    }
}

} // namespace

void timerDigit(TimerEditRequest& r, TimerField field, int d)
{
    if (d < 0 || d > 9)
        return;
    if (field == TimerField::left) {
        switch (r.leftDigits) {
        case 0:
            clearFirst(r.firstKeyFlag, r.leftValue);
            r.leftValue = static_cast<uint8_t>(d);
            // A leading zero does not use up a place: 0, 1, 2 ends as 12 with two digits counted,
            // so a third can still follow.
            if (d != 0)
                r.leftDigits = 1;
            break;
        case 1:
            r.leftValue = static_cast<uint8_t>(r.leftValue * 10 + d);
            r.leftDigits = 2;
            break;
        case 2:
            // The press is counted even when the digit is dropped, which ends the entry: 24 then 9
            // gives 249, but 25 then 0 stays 25 and later digits are ignored.
            r.leftDigits = 3;
            // Three digits only up to 249: the left field is one byte.
            if (r.leftValue < 25)
                r.leftValue = static_cast<uint8_t>(r.leftValue * 10 + d);
            break;
        default:
            break;
        }
    } else {
        switch (r.rightDigits) {
        case 0:
            clearFirst(r.firstKeyFlag, r.rightValue);
            r.rightValue = static_cast<uint8_t>(d);
            if (d != 0)
                r.rightDigits = 1;
            break;
        case 1:
            r.rightDigits = 2;
            // Keeps the right field at 59 or less: 5 then 9 gives 59, while 6 then 3 stays 6 and
            // the field counts as full.
            if (r.rightValue < 6)
                r.rightValue = static_cast<uint8_t>(r.rightValue * 10 + d);
            break;
        default:
            break;
        }
    }
}

void timerDelete(TimerEditRequest& r, TimerField field)
{
    if (field == TimerField::left) {
        // With no digit typed yet, DELETE as the first key of the opening wipes the whole value
        // instead of its last digit.
        if (r.leftDigits == 0)
            clearFirst(r.firstKeyFlag, r.leftValue);
        r.leftValue = static_cast<uint8_t>(r.leftValue / 10);
        if (r.leftDigits > 0)
            --r.leftDigits;
    } else {
        if (r.rightDigits == 0)
            clearFirst(r.firstKeyFlag, r.rightValue);
        r.rightValue = static_cast<uint8_t>(r.rightValue / 10);
        if (r.rightDigits > 0)
            --r.rightDigits;
    }
}

void timerDefault(TimerEditRequest& r)
{
    r.leftValue = r.leftDefault;
    r.rightValue = r.rightDefault;
    // The counts decide what the next digit does to the default: a left 5 followed by 3 becomes
    // 53, a right 5 is replaced by the 3, and a right 30 stays 30.
    r.leftDigits = r.leftDefault >= 100 ? 3 : r.leftDefault >= 10 ? 2 : 1;
    r.rightDigits = r.rightDefault >= 10 ? 1 : 0;
}

bool timerInRange(const TimerEditRequest& r)
{
    // Totals are compared because the fields cannot be judged one by one: with a minimum of 0:30,
    // an entry of 1:00 is 60 against 30 and passes although its right field is smaller. Both
    // limits are inclusive.
    const int total = r.leftValue * 60 + r.rightValue;
    return total <= r.leftMax * 60 + r.rightMax && total >= r.leftMin * 60 + r.rightMin;
}

bool acceptTimer(const TimerEditRequest& r, dryer::DryerState& state)
{
    // Every check comes before the first write, so a refusal never leaves one field stored without
    // the other.
    if (!timerInRange(r) || r.leftTarget < 0 || r.rightTarget < 0 || r.pendingFlag >= dryer::kItemCount)
        return false;
    state.setPending(r.rightTarget, r.rightValue);
    state.setPending(r.leftTarget, r.leftValue);
    state.raise(r.pendingFlag);
    return true;
}

void temperatureDigit(TemperatureEditRequest& r, int d)
{
    if (d < 0 || d > 9)
        return;
    // A count of 0 makes the digit replace the value; 1 and above append it. Unlike in the timer,
    // a leading zero counts here, but the last case goes on appending while the value is below
    // 100, so 0, 1, 8, 5 still gives 185 and 999 is the largest entry.
    switch (r.digits) {
    case 0:
        clearFirst(r.firstKeyFlag, r.value);
        r.value = static_cast<int16_t>(d);
        r.digits = 1;
        break;
    case 1:
        r.value = static_cast<int16_t>(r.value * 10 + d);
        r.digits = 2;
        break;
    default:
        if (r.value < 100)
            r.value = static_cast<int16_t>(r.value * 10 + d);
        break;
    }
}

void temperatureDelete(TemperatureEditRequest& r)
{
    // The count ends at 1 or 2, never 0, so the next digit appends to what is left: 185 becomes
    // 18, and a 7 then makes 187.
    switch (r.digits) {
    case 0:
        clearFirst(r.firstKeyFlag, r.value);
        r.value = static_cast<int16_t>(r.value / 10);
        r.digits = 1;
        break;
    case 1:
        r.value = static_cast<int16_t>(r.value / 10);
        r.digits = 2;
        break;
    default:
        r.value = static_cast<int16_t>(r.value / 10);
        r.digits = 1;
        break;
    }
}

void temperatureClear(TemperatureEditRequest& r)
{
    r.value = 0;
    // Back to 0, so the next digit starts a new number.
    r.digits = 0;
}

int16_t temperatureOpeningValue(int16_t fahrenheit, bool siUnits)
{
    if (!siUnits)
        return fahrenheit;
    return static_cast<int16_t>(dryer::fahrenheitToCelsius(fahrenheit));
}

void temperatureDefault(TemperatureEditRequest& r, bool siUnits)
{
    r.value = temperatureOpeningValue(r.defaultValue, siUnits);
    // A converted default of 82 gets count 1 and can still take a digit; one of 100 or more is
    // full, and one below 10 is replaced by the next digit.
    r.digits = r.value >= 100 ? 2 : r.value >= 10 ? 1 : 0;
}

int temperatureCheckValue(int working, bool siUnits)
{
    return siUnits ? working * 9 / 5 + 32 : working;
}

int celsiusEntryToFahrenheit(int celsius)
{
    int f = celsius * 9 / 5 + 32;
    // For 82 the truncated result is 179, which would convert back to 81. The remainder is 2, so
    // 181 is returned: (181 - 32) x 5 / 9 truncates to 82.
    switch (celsius % 5) {
    case 4: f += 1; break;
    case 1:
    case 2:
    case 3: f += 2; break;
    default: break;
    }
    return f;
}

std::optional<int> temperatureToStore(const TemperatureEditRequest& r, bool siUnits)
{
    const int f = temperatureCheckValue(r.value, siUnits);
    if (f > r.max || f < r.min)
        return std::nullopt;
    // The limits were tested on the value before the nudge, so what is stored can be up to 2
    // degrees F above the number checked.
    return siUnits ? celsiusEntryToFahrenheit(r.value) : f;
}

bool acceptTemperature(const TemperatureEditRequest& r, bool siUnits, dryer::DryerState& state)
{
    const std::optional<int> f = temperatureToStore(r, siUnits);
    if (!f || r.target < 0 || r.pendingFlag >= dryer::kItemCount)
        return false;
    const uint16_t v = static_cast<uint16_t>(*f);
    // Low byte first, the order temperatureRequestFor() reads: 300 is stored as 0x2C, then 0x01.
    state.setPending(r.target, static_cast<uint8_t>(v & 0xFF));
    state.setPending(r.target + 1, static_cast<uint8_t>(v >> 8));
    state.raise(r.pendingFlag);
    return true;
}

namespace {

// Copies the dryer's bytes into the pending image unless a change is still in flight.
void copyIntoPending(dryer::DryerState& state, int offset, int count, dryer::Item item)
{
    if (state.flag(item))
        return;
    for (int i = 0; i < count; ++i)
        state.setPending(offset + i, state.u8(offset + i));
}

} // namespace

TimerEditRequest timerRequestFor(dryer::DryerState& state, int offset, dryer::Item item, const TimerLimits& limits)
{
    copyIntoPending(state, offset, 2, item);
    TimerEditRequest r;
    r.leftMax = limits.leftMax;
    r.leftDefault = limits.leftDefault;
    r.leftMin = limits.leftMin;
    r.rightMax = limits.rightMax;
    r.rightDefault = limits.rightDefault;
    r.rightMin = limits.rightMin;
    // Read from the pending image, not from the dryer's bytes, so that an entry still in flight is
    // what the editor shows.
    r.leftValue = state.pendingU8(offset);
    r.rightValue = state.pendingU8(offset + 1);
    r.leftTarget = offset;
    r.rightTarget = offset + 1;
    r.pendingFlag = item;
    return r;
}

TemperatureEditRequest temperatureRequestFor(dryer::DryerState& state, int offset, dryer::Item item, uint16_t min,
                                             uint16_t max, uint16_t defaultValue)
{
    copyIntoPending(state, offset, 2, item);
    TemperatureEditRequest r;
    // Still in degrees F; the editor converts its own copy when it opens.
    r.value = static_cast<int16_t>(state.pendingU8(offset) | state.pendingU8(offset + 1) << 8);
    r.min = min;
    r.max = max;
    r.defaultValue = defaultValue;
    r.target = offset;
    r.pendingFlag = item;
    return r;
}

bool nextWrappedLine(bool reset, int width, const QString& text, QString* line)
{
    static qsizetype position = 0;
    if (reset)
        position = 0;
    const qsizetype length = text.size();
    if (position >= length || width <= 0)
        return false;
    qsizetype brk = position;
    // A rest shorter than `width` is returned whole. Otherwise the loop keeps the last blank among
    // the next `width` characters: with width 10, "HELLO WORLD AGAIN" gives HELLO, WORLD and
    // AGAIN.
    if (length - position < width) {
        brk = length;
    } else {
        for (qsizetype i = position; i < position + width; ++i)
            if (text.at(i) == QLatin1Char(' '))
                brk = i;
    }
    if (line)
        *line = text.mid(position, brk - position);
    // Steps over the blank; after the last line it lands past the end, so the next call returns
    // false.
    position = brk + 1;
    return true;
}

} // namespace setup
