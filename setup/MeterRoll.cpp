/*
 * Lets the operator adjust high, main and low roll speeds as percentages. Opening copies the
 * dryer's reported values into pending working bytes, the buttons change those, and accepting
 * queues the speeds that differ from the report. One function turns the control mode, drying mode
 * and roll status into a layout; refresh and drawing both call it, so controls and gauges follow
 * the same rules. A selection byte decides which setpoint the buttons move. The object's lifetime
 * drives a shared flag that tells the decoder the dialog is open.
 */
#include "setup/MeterRoll.h"

#include "screen/Helpers.h"

#include <algorithm>

namespace setup {

namespace off = dryer::off;
namespace bits = dryer::bits;
using K = ControlKind;
using status::GaugeVariant;

namespace {

constexpr ControlDef kMeterRollControls[] = {
    {1234, K::group, "Speed Adjust", 352, 225, 2, 86, 100},
    {1226, K::group, "", 0, 225, 105, 86, 64},
    {1047, K::button, "INCREASE", 8, 232, 14, 72, 26},
    {1046, K::button, "DECREASE", 9, 232, 43, 72, 26},
    {1048, K::button, "SELECT", 20, 232, 72, 72, 26},
    {1049, K::button, "ONE SPEED", 347, 232, 116, 72, 22},
    {1221, K::radio, "ON", 348, 234, 141, 72, 12},
    {1222, K::radio, "OFF", 349, 234, 154, 72, 12},
    {1043, K::button, "ACCEPT / EXIT", 4, 225, 174, 86, 28},
    {1044, K::button, "CANCEL / EXIT", 145, 225, 205, 86, 28},
};

const char* const kTrackingCaption = " SWITCH TO +/- 15% TRACKING OF CENTER";

QString trackingText()
{
    return QStringLiteral("Pressing YES will position the HI setpoint 15% above the center, and ") +
           QString(10, QLatin1Char('\t')) + QStringLiteral("the LOW 15% below the center.\n") +
           QStringLiteral("NOTE: THE PRESENT SETTINGS OF THE HI AND LOW SETPOINTS WILL BE LOST!");
}

// The working copies lie in three consecutive bytes. Edits stay there, and the speed bytes at
// meterRollSpeed + 1 to + 3 receive them only on accept.
constexpr int kHigh = off::meterRollSetpoint, kMain = off::meterRollSetpoint + 1, kLow = off::meterRollSetpoint + 2;

} // namespace

const DialogTemplate kMeterRollSpeed{166, "MODIFYING METER ROLL SPEED SETPOINTS (Use knob on control panel) - 23",
                                     353, 315, 235, kMeterRollControls};

// The first test outranks the switch: drying mode 1 gives a single main gauge even where scheme 1
// with the automatic bit would give low and high gauges.
MeterRollLayout meterRollLayout(uint8_t mcm, uint8_t dryingMode, uint8_t meterRollStatus)
{
    using Mode = MeterRollLayout::Mode;
    const int scheme = bits::moistureControlMode::scheme(mcm);
    const bool automatic = mcm & bits::moistureControlMode::automatic, oneSpeed = mcm & bits::moistureControlMode::oneSpeed, tracking = mcm & bits::moistureControlMode::tracking;
    if (dryingMode == 1 || scheme == 4 || scheme == 5 || scheme == 6)
        return {GaugeVariant::singleMain, false, Mode::hidden};
    switch (scheme) {
    case 3:
        // The gauge is greyed only while the roll status is 0. Mode::unchanged makes refresh leave
        // the mode button and radios as they are.
        if (automatic)
            return {GaugeVariant::automaticMain, meterRollStatus == 0, Mode::unchanged};
        return {GaugeVariant::singleMain, false, Mode::hidden};
    case 1:
        if (!automatic)
            return {GaugeVariant::singleMain, false, Mode::hidden};
        if (oneSpeed)
            return {GaugeVariant::singleHigh, false, Mode::oneSpeed};
        return {GaugeVariant::lowAndHigh, false, Mode::twoSpeeds};
    case 2:
        if (tracking)
            return {GaugeVariant::threeSetpoints, true, Mode::trackingOn};
        return {GaugeVariant::threeSetpoints, false, Mode::trackingOff};
    default:
        return {std::nullopt, false, Mode::unchanged};
    }
}

// Integer division drops the fraction before the cap applies: 50 gives 57, and 90 gives 103, which
// becomes 100.
int trackingHigh(int main) { return std::min(100, main * 115 / 100); }
// The main value is capped before scaling, so the result never exceeds 85: 50 gives 42, and 120
// gives 85.
int trackingLow(int main) { return std::min(main, 100) * 85 / 100; }

MeterRollSpeed::MeterRollSpeed(dryer::DryerState& state, SettingsHost& host) : SettingsLogic(state, host)
{
    // The decoder and the ticks look for the open dialog.
    dryer::decoderState().meterRollDialogOpen.store(1, std::memory_order_release);
}

// Clearing the flag here covers accept, cancel and any other way the object is destroyed.
MeterRollSpeed::~MeterRollSpeed() { dryer::decoderState().meterRollDialogOpen.store(0, std::memory_order_release); }

bool MeterRollSpeed::screenControl() const
{
    return dryer::decoderState().meterRollScreenControl.load(std::memory_order_relaxed) != 0;
}

uint8_t MeterRollSpeed::controlMode() const
{
    return s_.flag(dryer::itemMoistureControlMode) ? pe(off::moistureControlMode) : st(off::moistureControlMode);
}

void MeterRollSpeed::open()
{
    using namespace meterRollId;
    setPe(off::meterRollSpeed, st(off::meterRollSpeed));
    const int scheme = bits::moistureControlMode::scheme(st(off::moistureControlMode));
    // The setpoints are percentages: what the dryer reports beyond 100 is worked on, shown
    // and sent as 100.
    const auto percent = [this](int offset) { return std::min<uint8_t>(st(offset), 100); };
    setPe(kHigh, percent(off::meterRollSpeed + 1));
    // Schemes 4 and 5 take their main value from the bracket byte instead of the second speed
    // byte.
    setPe(kMain, percent(scheme == 4 || scheme == 5 ? off::mcBracketBase : off::meterRollSpeed + 2));
    setPe(kLow, percent(off::meterRollSpeed + 3));
    // A selection still marked as waiting from earlier no longer counts as pending.
    s_.clearFlag(dryer::itemMeterRollModeBits);
    queueNow(dryer::itemMeterRollSetpoint2FromBracket);
    const bool screen = screenControl();
    // command ignores a disabled control, so this also blocks edits while the knob has control.
    // The mode, accept and cancel buttons are not in the list and do not depend on it.
    enable({increase, decrease, select, speedGroup}, screen);
    if (screen)
        stepSelection();
}

// Moves the selection on, where 0 is low, 1 is main and 2 is high. Manual forces 1 and one speed
// forces 2; with two speeds it alternates, 0 to 2 and 2 to 0. Unless the low six bits of the
// reported mode equal 1, nothing is changed or queued.
void MeterRollSpeed::stepSelection()
{
    const uint8_t dryerMode = st(off::moistureControlMode);
    if ((dryerMode & 0x3F) != 1)
        return;
    const uint8_t was = pe(off::meterRollModeBits);
    uint8_t now = was;
    if (st(off::dryerStatus179) & bits::dryerStatus179::manual)
        now = 1;
    else if ((dryerMode & bits::moistureControlMode::oneSpeed) || was == 0)
        now = 2;
    else if (was == 2)
        now = 0;
    setPe(off::meterRollModeBits, now);
    queueNow(dryer::itemMeterRollModeBits);
}

void MeterRollSpeed::refresh()
{
    using namespace meterRollId;
    using Mode = MeterRollLayout::Mode;
    auto& decoder = dryer::decoderState();
    // The exchange comes first so the decoder's request is used up even when stepNextPaint_ is set
    // too; both together cause one step, not two.
    if (decoder.meterRollRefresh.exchange(0, std::memory_order_relaxed) || stepNextPaint_) {
        stepNextPaint_ = false;
        stepSelection();
    }
    const MeterRollLayout layout = meterRollLayout(controlMode(), st(off::dryingMode), st(off::meterRollStatus));
    const auto showModeControls = [this](bool on) { show({mode, oneSpeedRadio, twoSpeedRadio, modeGroup}, on); };
    switch (layout.mode) {
    case Mode::unchanged:
        break;
    case Mode::hidden:
        showModeControls(false);
        break;
    case Mode::oneSpeed:
    case Mode::twoSpeeds:
        showModeControls(true);
        label(mode, screen::textOr(layout.mode == Mode::oneSpeed ? 347 : 354,
                                   layout.mode == Mode::oneSpeed ? "ONE SPEED" : "TWO SPEEDS"));
        check(oneSpeedRadio, layout.mode == Mode::oneSpeed);
        check(twoSpeedRadio, layout.mode == Mode::twoSpeeds);
        break;
    case Mode::trackingOn:
    case Mode::trackingOff:
        showModeControls(true);
        // With tracking, the same pair of radios means on and off instead of one and two speeds.
        check(oneSpeedRadio, layout.mode == Mode::trackingOn);
        check(twoSpeedRadio, layout.mode == Mode::trackingOff);
        break;
    }
    // Recomputed at each refresh, so high and low follow the main setpoint while tracking is on,
    // and a direct change to either is overwritten. A main value of 60 gives 69 and 51.
    if (layout.mode == Mode::trackingOn) {
        const int main = pe(kMain);
        setPe(kHigh, static_cast<uint8_t>(trackingHigh(main)));
        setPe(kLow, static_cast<uint8_t>(trackingLow(main)));
    }
}

screen::DrawList MeterRollSpeed::drawing() const
{
    const MeterRollLayout layout = meterRollLayout(controlMode(), st(off::dryingMode), st(off::meterRollStatus));
    if (!layout.gauges)
        return {};
    // Under tracking the greying follows the radio button, which command sets as soon as the
    // question is answered, and not the layout's fixed value.
    const bool greyed = layout.mode == MeterRollLayout::Mode::trackingOn ? checked(meterRollId::oneSpeedRadio)
                                                                          : layout.greyed;
    return status::meterRollGauges(*layout.gauges, s_, greyed);
}

void MeterRollSpeed::command(int id)
{
    using namespace meterRollId;
    if (!control(id).enabled)
        return;
    // Any selection other than 0 or 1 maps to high here; the <= 2 tests below keep larger values
    // from changing a setpoint.
    const int selected = pe(off::meterRollModeBits) == 0 ? kLow : pe(off::meterRollModeBits) == 1 ? kMain : kHigh;
    switch (id) {
    case select:
        stepSelection();
        break;
    case increase:
        if (pe(off::meterRollModeBits) <= 2 && pe(selected) < 100)
            setPe(selected, static_cast<uint8_t>(pe(selected) + 1));
        break;
    case decrease:
        // The lower limit is tested before subtracting, so 0 cannot wrap round to 255. A value
        // above 100 drops straight to 100.
        if (pe(off::meterRollModeBits) <= 2 && pe(selected) > 0)
            setPe(selected, static_cast<uint8_t>(std::min<int>(pe(selected) - 1, 100)));
        break;
    case mode: {
        // Starts from the reported mode, not the pending one: under scheme 1 a second press before
        // the echo builds the same byte again and does not toggle back.
        const uint8_t dryerMode = st(off::moistureControlMode);
        const int scheme = bits::moistureControlMode::scheme(dryerMode);
        if (scheme != 1 && scheme != 2)
            break;
        uint8_t m = dryerMode;
        if (scheme == 1) {
            m ^= bits::moistureControlMode::oneSpeed;
        } else if (m & bits::moistureControlMode::tracking) {
            m &= ~bits::moistureControlMode::tracking;
            check(oneSpeedRadio, false);
            check(twoSpeedRadio, true);
            queueNow(dryer::itemMeterRollSetpoints);
        } else if (host_.ask({QString::fromLatin1(kTrackingCaption), trackingText(),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question}) ==
                   QMessageBox::Yes) {
            m |= bits::moistureControlMode::tracking;
            check(oneSpeedRadio, true);
            check(twoSpeedRadio, false);
        }
        setPe(off::moistureControlMode, m);
        queueNow(dryer::itemMoistureControlMode);
        stepNextPaint_ = true;
        break;
    }
    case accept: {
        if (bits::moistureControlMode::scheme(st(off::moistureControlMode)) == bits::moistureControlMode::threeSpeeds) {
            // setting224 is the dryer's own unless a change of it still waits for its echo.
            if (!s_.flag(dryer::itemSetting224))
                setPe(off::setting224, st(off::setting224));
            setPe(off::setting224, pe(off::setting224) | bits::setting224::threeSpeedSetup);
            queueNow(dryer::itemSetting224);
        }
        static constexpr struct {
            int working, sent;
            dryer::Item item;
        } kSetpoints[] = {{kHigh, off::meterRollSpeed + 1, dryer::itemMeterRollSpeed1},
                          {kMain, off::meterRollSpeed + 2, dryer::itemMeterRollSpeed2},
                          {kLow, off::meterRollSpeed + 3, dryer::itemMeterRollSpeed3}};
        for (const auto& sp : kSetpoints) {
            // Speeds equal to the report are not sent. A reported high speed of 120 was loaded as
            // 100, so it differs and goes out as 100 even if untouched.
            if (pe(sp.working) != st(sp.sent)) {
                setPe(sp.sent, pe(sp.working));
                queueNow(sp.item);
            }
        }
        // The item carries the selection (pending 159) with the speeds; the status image
        // stays the decoder's alone.
        if (screenControl())
            queueNow(dryer::itemMeterRollSetpointsFromSpeeds);
        finish(settingsAccepted);
        break;
    }
    // The working setpoints are not copied to the speed bytes. A mode change was already queued
    // when its button was pressed.
    case cancel:
        queueNow(dryer::itemMeterRollSetpointsFromSpeeds3);
        finish(settingsClosed);
        break;
    default:
        break;
    }
}

} // namespace setup
