/*
 * Turns bytes of the status image into finished text lines, one of them with a colour. The
 * functions keep no state and can be called in any order; wording comes mostly from the text table
 * by number, so a line follows the current language. Several lines are chosen by a chain of tests
 * in which the first match wins, so the order of the tests is part of the result. Lines that rest
 * on the meter-roll sensor give way to text 281 when the option bit switches the sensor off.
 */
#include "status/PictureLines.h"

#include "screen/Palette.h"

namespace status {

using dryer::DryerState;
namespace off = dryer::off;
namespace bits = dryer::bits;

namespace {

using screen::bit;
using screen::T;
using screen::tenthsPercent;
using screen::twoDigits;

// "<text> <number>"
QString labelled(int number, long long value) { return T(number) + QLatin1Char(' ') + QString::number(value); }

uint8_t controlMode(const DryerState& s) { return s.u8(off::moistureControlMode); }
// The scheme is the byte without its flags; callers that need the automatic or one-speed flag must
// test the whole byte from controlMode.
int modeNumber(const DryerState& s) { return bits::moistureControlMode::scheme(controlMode(s)); }

// Bushels to metric tonnes, as the panel converts them.
constexpr double kTonnesPerBushel = 0.0254000508;

} // namespace

// Any selection other than 1 or 2 falls back to the temperature at 93, so there is always a value
// to show.
int selectedGrainTemperature(const DryerState& s)
{
    switch (s.u8(off::grainTempSelect)) {
    case 1:
        return s.tempF(91);
    case 2:
        return s.tempF(89);
    default:
        return s.tempF(93);
    }
}

bool temperatureControlT1(const DryerState& s)
{
    // The mask drops the top two bits, and the other six must then be exactly 1. In drying mode 1
    // a time or temperature criterion is enough by itself, whatever the control mode.
    const uint8_t m = controlMode(s);
    return (m & 0x3F) == 1 || bits::moistureControlMode::scheme(m) == 5 ||
           (s.u8(off::dryingMode) == 1 && (s.u8(off::modeBits257) & (bits::modeBits257::timeCriterion | bits::modeBits257::temperatureCriterion)) != 0);
}

bool temperatureControlT2(const DryerState& s)
{
    // Unlike T1, this looks at the control mode alone; the drying mode and its criteria play no
    // part.
    const uint8_t m = controlMode(s) & 0x3F;
    return m == 1 || m == 5;
}

QString modeNameLine(const DryerState& s)
{
    const uint8_t dm = s.u8(off::dryingMode);
    // The scheme names a mode only when the drying mode is 0; 1 has its own text, and every other
    // value shares 292.
    if (dm == 1)
        return T(291);
    if (dm != 0)
        return T(292);
    switch (modeNumber(s)) {
    case 2:
        return QStringLiteral("3 SPEED");
    case 4:
        return T(77);
    case 3:
        return T(79);
    case 1:
        return T(265);
    case 5:
        return T(289);
    default:
        return T(290);
    }
}

ColouredText dryingStateLine(const DryerState& s)
{
    const QColor& green = screen::colour::green;
    const QColor& red = screen::colour::red;
    const uint8_t dm = s.u8(off::dryingMode);
    const uint8_t m = controlMode(s);
    const int mode = bits::moistureControlMode::scheme(m);
    if (dm == 1) {
        const uint8_t b = s.u8(off::modeBits257);
        // Both criteria together must be tested before each one alone, or the temperature text
        // would hide the combined one. Moisture counts only when neither is set.
        if ((b & bits::modeBits257::temperatureCriterion) && (b & bits::modeBits257::timeCriterion))
            return {T(264), green};
        if (b & bits::modeBits257::temperatureCriterion)
            return {T(265), green};
        if (b & bits::modeBits257::timeCriterion)
            return {T(266), green};
        if (b & bits::modeBits257::moistureCriterion)
            return {T(267), green};
        return {T(268), green};
    }
    if (mode == 1) {
        // In scheme 1 the automatic flag decides the colour, and the one-speed flag only picks
        // between the two green texts.
        if (m & bits::moistureControlMode::automatic)
            return {T((m & bits::moistureControlMode::oneSpeed) ? 33 : 269), green};
        return {T(270), red};
    }
    if (mode == 4 || mode == 5) {
        if (!(m & bits::moistureControlMode::automatic))
            return {T(270), red};
        // Auto centering changes the text for scheme 4 only; scheme 5 shows 34 with or without it.
        if ((s.u8(off::setting224) & bits::setting224::autoCentering) && mode != 5)
            return {T(271), green};
        return {T(34), green};
    }
    const uint8_t v201 = s.u8(off::value201);
    if (mode == 2)
        return v201 >= 5 && v201 <= 7 ? ColouredText{T(34), green} : ColouredText{T(270), red};
    // Drying mode 1 has returned above, so odd means 3 or more here. Even modes, 0 included, are
    // judged by value201, odd ones by the manual status bit.
    if (dm % 2 == 0)
        return v201 == 3 ? ColouredText{T(34), green} : ColouredText{T(270), red};
    return (s.u8(off::dryerStatus179) & bits::dryerStatus179::manual) ? ColouredText{T(270), red} : ColouredText{T(34), green};
}

QString stageLine(const DryerState& s)
{
    const int n = s.u8(off::value245);
    // A running auto start hides the stage, whatever the control scheme, but shows the same
    // number.
    if (s.u8(off::autoStartStatus) & bits::autoStartStatus::inProgress)
        return QStringLiteral("AS ") + QString::number(n);
    const uint8_t m = controlMode(s);
    const int mode = bits::moistureControlMode::scheme(m);
    if (mode == 2) {
        const uint8_t v201 = s.u8(off::value201);
        return labelled(v201 == 5 ? 272 : v201 == 6 ? 274 : 273, n);
    }
    if (mode == 4 || mode == 5) {
        if (!(m & bits::moistureControlMode::automatic))
            return labelled(274, n);
        // Only the low three bits count, and 2, 5, 6 and 7 share the default text. A byte of 12
        // has low bits 4 and gives text 272.
        switch (s.u8(off::value220) & 7) {
        case 4: return labelled(272, n);
        case 3: return labelled(275, n);
        case 1: return labelled(276, n);
        case 0: return labelled(274, n);
        default: return labelled(273, n);
        }
    }
    const uint8_t speed = s.u8(off::meterRollSpeed);
    if (speed == 2)
        return labelled(272, n);
    // Speed 2 has returned above, so this is any other non-zero speed. The second byte follows the
    // point without padding: 12 and 5 give 12.5.
    if (speed != 0)
        return labelled(273, n) + QLatin1Char('.') + QString::number(s.u8(off::value223));
    // With the roll speed at 0, the one-speed text is the only one here that carries no number.
    if (m & bits::moistureControlMode::oneSpeed)
        return T(277);
    return labelled(278, n);
}

QString meterRollSpeedLine(const DryerState& s)
{
    if (s.u8(off::optionBits49) & bits::optionBits49::meterRollSensorOff)
        return T(281);
    const int v = s.be16(off::value197);
    // The same raw value has two scales: 1234 reads 12.34 for a round bin, in hundredths, and
    // 123.4 otherwise, in tenths.
    if (s.u8(off::dryerType225) & bits::dryerType225::roundBin)
        return T(282) + QLatin1Char(' ') + QString::number(v / 100) + QLatin1Char('.') + twoDigits(v % 100);
    return T(282) + QLatin1Char(' ') + QString::number(v / 10) + QLatin1Char('.') + QString::number(v % 10);
}

QString capacityLine(const DryerState& s, bool si)
{
    if (s.u8(off::optionBits49) & bits::optionBits49::meterRollSensorOff)
        return T(281);
    const int bph = s.be16(off::bushelsPerHour);
    // The cast cuts the fraction instead of rounding: 1000 bushels are 25.4 tonnes and show as 25.
    if (si)
        return labelled(279, static_cast<long long>(bph * kTonnesPerBushel));
    return labelled(280, bph);
}

QString totalBushelsLine(const DryerState& s, bool si)
{
    if (s.u8(off::optionBits49) & bits::optionBits49::meterRollSensorOff)
        return T(281);
    const uint32_t c = s.le32(off::totalBushelCounter);
    // The counter holds 3600 for each bushel. Converting before dividing keeps the part bushels:
    // 142200 is 39.5 bushels, giving 3611 / 3600 = 1 tonne, while dividing first would leave 39
    // bushels and 0 tonnes.
    if (si)
        return labelled(283, static_cast<long long>(c * kTonnesPerBushel) / 3600);
    return labelled(284, c / 3600);
}

QString grainOutLine(const DryerState& s, bool si)
{
    const int t = s.be16(off::dischargeGrainTemp);
    // The raw value is in tenths of a degree Fahrenheit, and the last digit is cut after any
    // conversion, not before: 2120 shows 212, or 100 in SI units.
    const int shown = si ? screen::tenthsFahrenheitToCelsius(t) / 10 : t / 10;
    return QString::number(shown) + QLatin1Char(' ') + screen::degreeSign() + screen::unitLetter(si);
}

QString moistureOutLine(const DryerState& s) { return tenthsPercent(s.be16(off::moistureOut)); }

QString optionTextLine(const DryerState& s)
{
    const uint8_t v = s.u8(off::value292);
    // Bit 0 wins when both bits are set.
    if (bit(v, 0))
        return T(285);
    if (bit(v, 1))
        return T(286);
    return T(287);
}

QString averageLine(const MoistureAverage& m)
{
    if (m.averageWarmup > 0)
        return QStringLiteral("****");
    // Guard the conversion: the average of 16-bit samples always fits an int.
    const double avg = m.moistureAverage;
    // NaN fails both comparisons and becomes 0 too. The cast cuts the fraction, so 154.9 becomes
    // 154 tenths of a percent.
    const int a = avg > 0 && avg < 1e9 ? static_cast<int>(avg) : 0;
    return tenthsPercent(a);
}

QString moistureSetpointLine(const DryerState& s)
{
    return T(288) + QStringLiteral(": ") + tenthsPercent(s.be16(off::moistureSetpoint));
}

std::array<QString, 2> batchValueLines(const DryerState& s)
{
    return {tenthsPercent(s.be16(off::percent247)), tenthsPercent(s.be16(off::percent249))};
}

// A count of 12 gives text 296, a space and 12.
QString batchCounterLine(const DryerState& s) { return labelled(296, s.be16(off::batchCounter)); }

} // namespace status
