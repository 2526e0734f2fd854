/*
 * Chooses the one message the status bar shows for a given dryer state and returns it as a row
 * number with a ready drawing. statusBarView tests the conditions in order of priority and returns
 * at the first that holds, so a later row appears only when the earlier tests have failed. The
 * helpers format times, the temperature distance and the out-of-grain colour. No state is kept
 * here: blinking comes from the caller alternating blinkOn between calls.
 */
#include "status/StatusBarView.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"

namespace status {

using dryer::DryerState;
namespace off = dryer::off;
namespace bits = dryer::bits;

namespace {

using screen::Align;
using screen::bit;
using screen::Face;
using screen::FontSpec;
using screen::T;
using screen::twoDigits;
using namespace screen::colour;

// Text for the dark half of a blink; the row number stays the same, so only the drawing changes.
QString sixteenBlanks() { return QString(16, QLatin1Char(' ')); }

// "m:ss" as "%d:%02d" prints it, also for negative values.
QString minutesSeconds(int minutes, int seconds) { return QString::number(minutes) + QLatin1Char(':') + twoDigits(seconds); }

// Every row is built here on a black fill. Clipping keeps a long language text inside the bar's
// rectangle.
StatusBarView make(int row, QString text, QColor colour, Align align = Align::centre, FontSpec font = {Face::tahoma, 28, 700})
{
    StatusBarView v;
    v.row = row;
    v.drawing.fill = black;
    v.drawing.text(text, 0, kStatusBarTextRect, font, colour, align).clip = true;
    return v;
}

// Row 8: how far the grain temperature is below its setpoint.
QString temperatureDistance(const DryerState& s, bool si)
{
    int d;
    switch (s.u8(off::grainTempSelect)) {
    case 0: {
        int setpoint = s.tempF(off::grainTempSetpoint);
        // With the dual plenum bit set, bit 4 of the fan heater entry picks setpoint 2 when set
        // and setpoint 3 when clear, replacing the one read above.
        if (s.u8(off::modeBits257) & bits::modeBits257::dualPlenum)
            setpoint = bit(s.u8(off::fanHeaterEntry(off::fanHeaterInfo143, 1, 1)), 4) ? s.tempF(off::grainTempSetpoint2)
                                                                                       : s.tempF(off::grainTempSetpoint3);
        d = setpoint - s.tempF(93);
        break;
    }
    case 1:
        d = s.tempF(off::grainTempSetpoint) - s.tempF(91);
        break;
    case 2:
        d = s.tempF(off::grainTempSetpoint) - s.tempF(89);
        break;
    default:
        // Any other selection yields an empty text; row 8 is still shown, but blank.
        return {};
    }
    // A difference between temperatures needs only the 5/9 factor, without the offset of 32. The
    // cast drops the fraction: 10 degrees F becomes 5.56 and shows as 5.
    if (si)
        d = static_cast<int>(d * 0.5555555555555556);
    return T(308) + QStringLiteral(" [- ") + QString::number(d) + QLatin1Char(' ') + screen::degreeSign() + screen::unitLetter(si) +
           QLatin1Char(']');
}

} // namespace

// Both limits are exclusive. With a setpoint of 120 seconds, 61 remaining is green, 60 is already
// yellow and 30 is red.
QColor outOfGrainColour(int remainingSeconds, int setpointSeconds)
{
    // A setpoint of 0 leaves no time at all: shown as the last stage.
    if (setpointSeconds <= 0)
        return red;
    const double ratio = static_cast<double>(remainingSeconds) / setpointSeconds;
    if (ratio > 0.5)
        return green;
    if (ratio > 0.25)
        return yellow;
    return red;
}

StatusBarView statusBarView(const DryerState& s, bool si, bool blinkOn)
{
    const uint8_t s171 = s.u8(off::dryerStatus171);
    const uint8_t s172 = s.u8(off::dryerStatus172);
    const uint8_t s179 = s.u8(off::dryerStatus179);
    const uint8_t s188 = s.u8(off::dryerStatus188);
    const uint8_t autoStart = s.u8(off::autoStartBits);
    const uint8_t autoStatus = s.u8(off::autoStartStatus);
    const uint8_t controlMode = s.u8(off::moistureControlMode);
    // Comparing with the whole mask requires all its bits; a plain AND would accept any one of
    // them.
    const bool both75 = (s171 & bits::dryerStatus171::atStart) == bits::dryerStatus171::atStart;
    const bool running = s188 & bits::dryerStatus188::running;

    if (bit(s.u8(off::fanHeaterEntry(off::fanHeaterInfo113, 1, 1)), 5))
        return blinkOn ? make(1, T(311), red) : make(1, sixteenBlanks(), red, Align::left);
    // Every path in this block returns, so while auto start is active none of the rows below can
    // appear.
    if (autoStart & bits::autoStartBits::active) {
        // Left alignment keeps the first text in place while the second blinks on and off behind
        // it.
        if (!both75)
            return blinkOn ? make(2, T(301) + QLatin1Char(' ') + T(307), white, Align::left) : make(2, T(301), white, Align::left);
        if (autoStatus & bits::autoStartStatus::paused)
            return make(3, T(504), white, Align::left);
        if (autoStatus & bits::autoStartStatus::inProgress) {
            const int sec = s.le16(off::graphValues318 + 2);
            return make(4, T(301) + QLatin1Char(' ') + minutesSeconds(sec / 60, sec % 60), white, Align::left);
        }
        return make(5, T(301), white);
    }
    // Counts down from 3600 seconds, and row 6 needs fewer than 180 left: a value of 3500 leaves
    // 100, shown as [01:40].
    const int r = 3600 - static_cast<int>(s.le16(off::value290));
    const int mcType = bits::moistureControlMode::scheme(controlMode);
    if (r < 180 && running && (s.u8(off::setting224) & bits::setting224::autoCentering) && (mcType == 4 || mcType == 5)) {
        if (!blinkOn)
            return make(6, sixteenBlanks(), red, Align::left);
        return make(6, T(310) + QStringLiteral(" [") + twoDigits(r / 60) + QLatin1Char(':') + twoDigits(r % 60) + QLatin1Char(']'),
                    red);
    }
    const uint8_t meterRoll = s.u8(off::meterRollStatus);
    if (meterRoll > 0 && (s179 & bits::dryerStatus179::learning) && (s171 & bits::dryerStatus171::moistureAveraging) &&
        mcType == bits::moistureControlMode::moistureVariable) {
        // Readings of 1 to 5 blink in dark red, with an empty text in the off half; from 6 on the
        // text stays lit in lime green.
        const bool steady = meterRoll > 5;
        const QColor colour = steady ? limeGreen : darkRed;
        QString text = (steady || blinkOn) ? T(309) + QLatin1Char(' ') + QString::number(meterRoll) + QStringLiteral(" Minutes")
                                           : QString();
        return make(7, std::move(text), colour, Align::centre, {Face::tahoma, 25, 500});
    }
    // Tested before the out-of-grain rows, so while running with this setting on, the distance is
    // shown in their place.
    if ((s.u8(off::setting224) & bits::setting224::grainTempDistance) && running)
        return make(8, temperatureDistance(s, si), green);
    if (!both75) {
        // Each time is a minutes byte followed by a seconds byte: 2 and 30 make 150 seconds.
        const int remaining = s.u8(off::outOfGrainRemaining) * 60 + s.u8(off::outOfGrainRemaining + 1);
        const int setpoint = s.u8(off::outOfGrainSetpoint) * 60 + s.u8(off::outOfGrainSetpoint + 1);
        const QColor colour = outOfGrainColour(remaining, setpoint);
        if (bit(s.u8(off::outOfGrainState), 0)) {
            // The row shows time elapsed, not time left: a setpoint of 150 with 100 remaining
            // reads 0:50. The colour still follows the remaining share.
            const int e = setpoint - remaining;
            return make(9, T(307) + QStringLiteral("  ") + minutesSeconds(e / 60, e % 60), colour);
        }
        return make(9, T(307), colour);
    }
    if ((s172 & bits::dryerStatus172::running) || (s171 & bits::dryerStatus171::running)) {
        if (bit(s.u8(off::unloadDelayState), 0))
            return make(10,
                        T(306) + QStringLiteral("  ") +
                            minutesSeconds(s.u8(off::unloadDelayRemaining), s.u8(off::unloadDelayRemaining + 1)),
                        blue);
        return make(10, T(306), blue);
    }
    // Must come before the plain running test below, which would otherwise take this case as well.
    if (running && (s.u8(off::modeBits257) & bits::modeBits257::batchOnHold) && s.u8(off::dryingMode) == 1)
        return make(11, T(305), red);
    if (running)
        return make(12, T(303), green);
    // Only the low two bits count, and they must equal exactly 1; 0, 2 and 3 fall through to the
    // last row.
    if ((s.u8(off::value271) & 3) == 1)
        return make(13, T(304), blue);
    return make(14, T(302), red);
}

} // namespace status
