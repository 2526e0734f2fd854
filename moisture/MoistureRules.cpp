/*
 * Holds the arithmetic behind the moisture dialogs: reading and storing values in DryerState,
 * stepping them within limits and turning them into text. Received values are read as whole words
 * or bytes, while pending ones are put together byte by byte, so the read and store functions for
 * a field must agree on its byte order. The step functions change nothing but the value they
 * return, and the caller stores the result as pending. Most numbers are integers in tenths or in
 * coarser steps and are scaled only when they are formatted.
 */
#include "moisture/MoistureRules.h"

#include "screen/Helpers.h"

#include <algorithm>

namespace moisture {

using namespace dryer;

// ---------------------------------------------------------------------------------
// Dialog 225 and its keypad

int& valueEntryMode()
{
    static int m = mode::moistureSetpoint;
    return m;
}

// These are the two modes with a field of their own. The functions below treat any other number as
// the moisture setpoint, which is also what SetpointLogic falls back to.
bool validEntryMode(int m)
{
    return m == mode::moistureSetpoint || m == mode::autoStartMoistureIn;
}

// The two fields have opposite byte orders: the auto-start value has its low byte first, the
// setpoint its high byte first. pendingValue() and storePending() follow the same split.
uint16_t receivedValue(const DryerState& s, int m)
{
    return m == mode::autoStartMoistureIn ? s.le16(off::autoStartMoistureIn) : s.be16(off::moistureSetpoint);
}

uint16_t pendingValue(const DryerState& s, int m)
{
    if (m == mode::autoStartMoistureIn)
        return static_cast<uint16_t>(s.pendingU8(off::autoStartMoistureIn) |
                                     s.pendingU8(off::autoStartMoistureIn + 1) << 8);
    return static_cast<uint16_t>(s.pendingU8(off::moistureSetpoint) << 8 | s.pendingU8(off::moistureSetpoint + 1));
}

// 300 is 0x012C, so the auto-start field gets 2C then 01, and the setpoint field gets 01 then 2C.
// Swapping them would turn 30.0 % into 1126.5 %.
void storePending(DryerState& s, int m, uint16_t value)
{
    const auto hi = static_cast<uint8_t>(value >> 8);
    const auto lo = static_cast<uint8_t>(value & 0xFF);
    if (m == mode::autoStartMoistureIn) {
        s.setPending(off::autoStartMoistureIn, lo);
        s.setPending(off::autoStartMoistureIn + 1, hi);
    } else {
        s.setPending(off::moistureSetpoint, hi);
        s.setPending(off::moistureSetpoint + 1, lo);
    }
}

Item itemOf(int m)
{
    return m == mode::autoStartMoistureIn ? itemAutoStartMoistureIn : itemMoistureSetpoint;
}

QString setpointText(uint16_t value)
{
    return QString::asprintf("%d.%01d %%", value / 10, value % 10);
}

QString keypadText(uint16_t value)
{
    // The whole part has at least two digits here, so the text keeps its width while the first
    // digits are typed: 1, 12, 123 show as "00.1 %", "01.2 %", "12.3 %".
    return QString::asprintf("%02d.%01d %%", value / 10, value % 10);
}

void KeypadEntry::digit(int d)
{
    if (d < 0 || d > 9)
        return;
    // The sum is made in 32 bits so that it can be checked before it is narrowed. After 6553, a 5
    // gives 65535 and is taken; a 6 would give 65536 and is ignored, leaving 6553.
    const uint32_t next = static_cast<uint32_t>(value) * 10 + static_cast<uint32_t>(d);
    if (next <= 0xFFFF)
        value = static_cast<uint16_t>(next);
}

// ---------------------------------------------------------------------------------
// Dialog 223

const OffsetDef kOffsets[kOffsetCount] = {
    {Offset::wetMoisture, 1146, 1371, 40, 1150, 1149, off::setting234, itemSetting234},
    {Offset::dryMoisture, 1148, 1372, 41, 1046, 1045, off::setting232, itemSetting232},
    {Offset::wetTemperature, 1156, 1373, 42, 1155, 1154, off::setting243, itemSetting243},
    {Offset::dryTemperature, 1153, 1374, 43, 1048, 1047, off::setting241, itemSetting241},
};

// The word is two's complement, so the cast turns 0xFFFB into -5, an offset of -0.5.
int16_t receivedOffset(const DryerState& s, int offset)
{
    return static_cast<int16_t>(s.be16(offset));
}

int16_t pendingOffset(const DryerState& s, int offset)
{
    return static_cast<int16_t>(s.pendingU8(offset) << 8 | s.pendingU8(offset + 1));
}

// Going through uint16_t keeps the bit pattern of a negative value: -5 is stored as FF then FB,
// which pendingOffset() joins back to -5.
void storePendingOffset(DryerState& s, int offset, int16_t value)
{
    const auto v = static_cast<uint16_t>(value);
    s.setPending(offset, static_cast<uint8_t>(v >> 8));
    s.setPending(offset + 1, static_cast<uint8_t>(v & 0xFF));
}

// The limit is tested only in the direction of the step, so a value that starts outside the range
// can still be moved back towards it.
int16_t stepOffset(int16_t value, bool up)
{
    if (up)
        return value < kOffsetLimit ? static_cast<int16_t>(value + 1) : value;
    return value > -kOffsetLimit ? static_cast<int16_t>(value - 1) : value;
}

QString offsetText(int16_t value)
{
    return QString::asprintf("%3.1f", value * 0.1);
}

// ---------------------------------------------------------------------------------
// Dialog 226

uint8_t stepMultiplier(uint8_t value, bool up)
{
    if (up)
        return value < kMultiplierMax ? static_cast<uint8_t>(value + 1) : value;
    return value > kMultiplierMin ? static_cast<uint8_t>(value - 1) : value;
}

uint8_t multiplierIntoRange(uint8_t value)
{
    // std::clamp needs one type for all its arguments, so int is named and the result narrowed
    // back to a byte.
    return static_cast<uint8_t>(std::clamp<int>(value, kMultiplierMin, kMultiplierMax));
}

QString multiplierText(uint8_t value)
{
    return QString::asprintf("  %d %%", value);
}

QString totalBushelsText(uint32_t counter)
{
    // The division drops the remainder: a counter of 7199 shows 1, and 7200 shows 2.
    return QString::asprintf(" %u", counter / 3600u);
}

// ---------------------------------------------------------------------------------
// Dialog 435

Bracket receivedBracket(const DryerState& s)
{
    // The order of the four bytes is outer, inner, outer step, inner step. The pending functions
    // and the items raised on ACCEPT rely on it.
    return {s.u8(off::mcBracket), s.u8(off::mcBracket + 1), s.u8(off::mcBracket + 2), s.u8(off::mcBracket + 3)};
}

Bracket pendingBracket(const DryerState& s)
{
    return {s.pendingU8(off::mcBracket), s.pendingU8(off::mcBracket + 1), s.pendingU8(off::mcBracket + 2),
            s.pendingU8(off::mcBracket + 3)};
}

void storePendingBracket(DryerState& s, const Bracket& b)
{
    s.setPending(off::mcBracket, b.outer);
    s.setPending(off::mcBracket + 1, b.inner);
    s.setPending(off::mcBracket + 2, b.outerStep);
    s.setPending(off::mcBracket + 3, b.innerStep);
}

// A mode with neither five-speed scheme makes both this and temperatureFiveSpeeds() false, and the
// bracket functions then use their non-moisture limits.
bool moistureBrackets(uint8_t controlMode)
{
    return bits::moistureControlMode::scheme(controlMode) == bits::moistureControlMode::moistureFiveSpeeds;
}

bool temperatureFiveSpeeds(uint8_t controlMode)
{
    return bits::moistureControlMode::scheme(controlMode) == bits::moistureControlMode::temperatureFiveSpeeds;
}

// The inner limit may come level with the outer one but not pass it: with both at 4, a press on
// the inner pair does nothing until the outer limit has been raised.
Bracket limitUp(Bracket b, Pair pair, bool moisture)
{
    if (pair == Pair::outer) {
        if (b.outer < (moisture ? 30 : 5))
            ++b.outer;
    } else if (b.inner < b.outer && b.inner < (moisture ? 6 : 2)) {
        ++b.inner;
    }
    return b;
}

// The outer limit stops at the inner one or at its own minimum, whichever is higher. In moisture
// mode 5 over 5 stays, and 3 over 1 stays as well.
Bracket limitDown(Bracket b, Pair pair, bool moisture)
{
    if (pair == Pair::outer) {
        if (b.outer > b.inner && b.outer > (moisture ? 3 : 2))
            --b.outer;
    } else if (b.inner > 1) {
        --b.inner;
    }
    return b;
}

Bracket stepUp(Bracket b, Pair pair)
{
    if (pair == Pair::outer) {
        if (b.outerStep < 30)
            ++b.outerStep;
    } else if (b.innerStep <= b.outerStep && b.innerStep < 10) {
        ++b.innerStep;
    }
    return b;
}

Bracket stepDown(Bracket b, Pair pair)
{
    if (pair == Pair::outer) {
        if (b.outerStep > 3 && b.outerStep > b.innerStep + 1)
            --b.outerStep;
    } else if (b.innerStep > 1) {
        --b.innerStep;
    }
    return b;
}

// The bracket passed in is ignored, so all four values are replaced. In moisture mode this means
// limits of 0.6 and 0.3 % with speed steps shown as 30 and 15.
Bracket bracketDefaults(Bracket, bool moisture)
{
    return moisture ? Bracket{6, 3, 6, 3} : Bracket{3, 1, 6, 3};
}

bool bracketWithinLimits(const Bracket& b, bool moisture)
{
    const int outerMax = moisture ? 30 : 5;
    const int innerMax = moisture ? 6 : 2;
    return b.outer >= 1 && b.outer <= outerMax && b.inner >= 1 && b.inner <= innerMax && b.outerStep >= 1 &&
           b.outerStep <= 30 && b.innerStep >= 1 && b.innerStep <= 10;
}

Bracket bracketIntoRange(Bracket b, bool moisture)
{
    const auto into = [](uint8_t v, int low, int high) { return static_cast<uint8_t>(std::clamp<int>(v, low, high)); };
    b.outer = into(b.outer, moisture ? 3 : 2, moisture ? 30 : 5);
    // The outer limit must be clamped first because it caps the inner one. In moisture mode an
    // outer 2 with an inner 5 becomes 3 and 3. The cap is never below 2, so the lower bound of 1
    // stays under it as std::clamp requires.
    b.inner = into(b.inner, 1, std::min<int>(b.outer, moisture ? 6 : 2));
    b.outerStep = into(b.outerStep, 3, 30);
    b.innerStep = into(b.innerStep, 1, 10);
    return b;
}

const char* const kBroughtIntoRangeNote =
    "Values from the dryer outside the adjustable range were set to the nearest allowed value. ACCEPT sends them.";

BracketTexts bracketTexts(const DryerState& s, const Bracket& b, bool moisture, bool changed)
{
    BracketTexts t;
    if (moisture) {
        const uint16_t sp = s.be16(off::moistureSetpoint);
        t.setpoint = QString::asprintf("%d.%d %%", sp / 10, sp % 10);
        // One stored number serves both sides of the setpoint, so the sign is added here: 25 gives
        // "+2.5 %" and "-2.5 %".
        auto limit = [](char sign, int v) { return QString::asprintf("%c%01d.%d %%", sign, v / 10, v % 10); };
        t.plusOuter = limit('+', b.outer);
        t.plusInner = limit('+', b.inner);
        t.minusInner = limit('-', b.inner);
        t.minusOuter = limit('-', b.outer);
    } else {
        const QString degree = changed ? QString() : QString(screen::degreeSign());
        t.setpoint = QString::number(s.tempF(off::grainTempSetpoint)) + QLatin1Char(' ') + screen::degreeSign() +
                     QLatin1Char('F');
        auto limit = [&](char sign, int v) {
            return QString::asprintf("%c%01d ", sign, v) + degree + QLatin1Char('F');
        };
        t.plusOuter = limit('+', b.outer);
        t.plusInner = limit('+', b.inner);
        t.minusInner = limit('-', b.inner);
        t.minusOuter = limit('-', b.outer);
    }
    // Steps are stored in units of 5 and the base speed in units of 10: a step of 6 shows as "+30"
    // and a base of 60 as "600". The base is read from received data because it is not part of the
    // bracket being edited.
    t.stepPlusOuter = QString::asprintf("+%d", b.outerStep * 5);
    t.stepPlusInner = QString::asprintf("+%d", b.innerStep * 5);
    t.base = QString::asprintf("%d", s.u8(off::mcBracketBase) * 10);
    t.stepMinusInner = QString::asprintf("-%d", b.innerStep * 5);
    t.stepMinusOuter = QString::asprintf("-%d", b.outerStep * 5);
    return t;
}

} // namespace moisture
