/*
 * Turns state bytes into decisions about the panel, the button row and the moisture button,
 * without touching a window. decideMoistureControl tests the lock first, then a special case of
 * drying mode 1, and last the low three bits of the control mode.
 */
#include "shell/ScreenRules.h"

#include "link/DryerState.h"

namespace shell {

RightPanel rightPanelFor(uint8_t dryingMode, uint8_t graphViewSelected)
{
    // A nonzero drying mode wins over the operator's graph choice.
    if (dryingMode != 0)
        return {false, false, true, true};
    if (graphViewSelected == 1)
        return {true, false, false, false};
    return {false, true, true, false};
}

QRect mainButtonRect(int button, bool autoStartOn)
{
    if (button == qsButton)
        return QRect(585, 427, 44, 40);
    // With auto-start on, button 4 starts at 470 and ends at 575, leaving room for QS at 585.
    // Otherwise the wider step puts it at 516 to 621, across that place.
    const int x = autoStartOn ? 10 + 115 * button : 20 + 124 * button;
    return QRect(x, 427, 105, 40);
}

bool moistureControlLearning(const dryer::DryerState& s)
{
    return s.u8(dryer::off::meterRollStatus) > 0 && (s.u8(dryer::off::dryerStatus179) & 0x04) != 0;
}

MoistureDecision decideMoistureControl(const dryer::DryerState& s, const dryer::DecoderState& d)
{
    using A = MoistureDecision;
    // Filled in before the lock test, so a stop can carry the meter-roll offer too.
    MoistureDecision out{d.meterRollScreenControl.load(std::memory_order_relaxed) != 0, A::nothing};
    if (d.miscButtonLocked.load(std::memory_order_relaxed) != 0) {
        out.action = A::stop;
        return out;
    }
    const uint8_t m = s.u8(dryer::off::moistureControlMode);
    const uint8_t modeBits = s.u8(dryer::off::modeBits257);
    const uint8_t dryingMode = s.u8(dryer::off::dryingMode);
    // Overrides the switch below: m = 4 with modeBits 0x10 gives editGrainTemp in drying mode 1,
    // but the setpoint dialog in other modes.
    if (((m & 6) == 6 || (modeBits & 0x30) != 0) && dryingMode == 1) {
        if ((modeBits & 0x40) && (m & 0x80))
            out.action = A::moistureSetpointDialog;
        else if (modeBits & 0x02)
            out.action = A::temperatureScreen;
        else
            out.action = A::editGrainTemp;
        return out;
    }
    switch (m & 7) {
    case 1:
        out.action = dryingMode == 3 ? A::editGrainTemp3Then2 : A::editGrainTemp;
        break;
    case 3:
        out.action = moistureControlLearning(s) ? A::askLearningThenSetpoint : A::moistureSetpointDialog;
        break;
    case 4:
        out.action = A::moistureSetpointDialog;
        break;
    case 5:
        out.action = A::editGrainTemp;
        break;
    // 0 and 2 do nothing, and so do 6 and 7, which get here only outside drying mode 1.
    default:
        break;
    }
    return out;
}

} // namespace shell
