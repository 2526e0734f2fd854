/*
 * Lets the operator choose between continuous flow and staged batch drying and set up the chosen
 * one. The selection dialog opens one of the two setup dialogs as its child and closes with it
 * when the child is accepted. All three load the dryer's values into the pending image in open(),
 * change them there in command() and derive their controls from them in refresh(). ACCEPT queues
 * what differs, but the scheme, the batch criteria's control mode and the heat choice are queued
 * as soon as they are pressed, so leaving without ACCEPT does not hold those back.
 */
#include "setup/DryingModes.h"

#include "screen/Dialogs.h"
#include "screen/Helpers.h"
#include "setup/OtherSettings.h"
#include "link/Units.h"

namespace setup {

namespace off = dryer::off;
namespace bits = dryer::bits;

namespace {

// userOptions also carries the dryer's save and restore requests (bits 0 and 1): these
// dialogs edit the options beside them and never send a request back.
void copyUserOptionsIn(dryer::DryerState& s)
{
    // An item already raised keeps its pending byte, so that an edit still waiting to go out is
    // not overwritten by the dryer's older value.
    if (!s.flag(dryer::itemUserOptions))
        s.setPending(off::userOptions, userOptionsBase(s));
}

// The maximum grain temperature (signed whole degrees F) in the units shown.
QString grainLimitText(int fahrenheit)
{
    // The limit arrives as 16 raw bits, and the cast to int16_t below brings the sign back: 65526
    // is shown from -10, not from 65526.
    const bool celsius = dryer::showCelsius();
    return QString::asprintf("%d %c", dryer::shownTemperature(static_cast<int16_t>(fahrenheit), celsius),
                             celsius ? 'C' : 'F');
}

void queueUserOptionsIfChanged(dryer::DryerState& s)
{
    constexpr uint8_t kRequests = bits::userOptions::requests;
    // The request bits are masked on both sides, so a difference in them alone raises nothing:
    // 0x13 against 0x10 counts as equal.
    if ((s.pendingU8(off::userOptions) & ~kRequests) != (s.u8(off::userOptions) & ~kRequests))
        s.raise(dryer::itemUserOptions);
}

} // namespace
using screen::bit;
using K = ControlKind;

// ---------------------------------------------------------------------------------
// Templates

namespace {

// The radios only show which mode is pending. command() acts on the large buttons, and refresh()
// then moves the marks.
constexpr ControlDef kSelectionControls[] = {
    {1298, K::button, "CONTINUOUS FLOW", 1, 10, 8, 130, 30},
    {1299, K::button, "STAGED BATCH", 2, 153, 8, 130, 30},
    {1297, K::radio, "CONTINUOUS FLOW", 1, 20, 42, 115, 12},
    {1046, K::radio, "STAGED BATCH", 2, 163, 42, 115, 12},
    {1300, K::pictureButton, "MOISTURE CONTROL SETUP", 0, 10, 60, 130, 46, 24},
    {1009, K::button, "HELP", 3, 153, 68, 60, 32},
    {1008, K::button, "ACCEPT", 4, 223, 68, 60, 32},
};

// A button and the radio that shows its state share one string number, such as 39 for TEMPERATURE,
// so both change language together. Ids are reused between the dialogs: 1046 is the 2 SPEED radio
// here and the TIME radio in the staged batch setup.
constexpr ControlDef kFlowControls[] = {
    {1375, K::group, "Continuous Flow Control Schemes", 71, 5, 2, 165, 60},
    {1320, K::group, "Temp Based Options", 75, 5, 64, 165, 58},
    {1321, K::group, "Moisture Based Options", 78, 5, 124, 165, 58},
    {1322, K::group, "5 Speed Setup", 80, 176, 2, 166, 56},
    {1323, K::group, "Upper Moisture Sensor", 36, 176, 60, 166, 50},
    {1376, K::group, "Safety Parameters", 72, 176, 112, 166, 70},
    {1308, K::button, "TEMPERATURE", 39, 12, 14, 72, 22},
    {1309, K::button, "MOISTURE", 38, 92, 14, 72, 22},
    {1310, K::radio, "TEMPERATURE", 39, 14, 42, 76, 12},
    {1311, K::radio, "MOISTURE", 38, 94, 42, 72, 12},
    {1312, K::button, "2 SPEED", 76, 12, 76, 72, 22},
    {1313, K::button, "5 SPEED", 77, 92, 76, 72, 22},
    {1046, K::radio, "2 SPEED", 76, 14, 104, 72, 12},
    {1047, K::radio, "5 SPEED", 77, 94, 104, 72, 12},
    {1314, K::button, "VARIABLE", 79, 12, 136, 72, 22},
    {1315, K::button, "5 SPEED", 77, 92, 136, 72, 22},
    {1048, K::radio, "VARIABLE", 79, 14, 164, 72, 12},
    {1050, K::radio, "5 SPEED", 77, 94, 164, 72, 12},
    {1316, K::button, "AUTO CENTERING", 81, 183, 14, 76, 22},
    {1317, K::button, "5 SPEED SETUP", 82, 262, 14, 74, 22},
    {1051, K::radio, "ENABLED", 83, 185, 42, 72, 12},
    {1333, K::button, "SELECT", 20, 183, 74, 60, 22},
    {1334, K::radio, "ENABLED", 83, 248, 72, 90, 12},
    {1049, K::radio, "DISABLED", 525, 248, 88, 90, 12},
    {1326, K::button, "ENABLE", 73, 183, 126, 76, 20},
    {1325, K::button, "MAX GRAIN TEMP", 74, 183, 152, 82, 22},
    {1330, K::field, "", 0, 270, 154, 66, 18},
    {1009, K::button, "HELP", 3, 176, 188, 78, 30},
    {1008, K::button, "ACCEPT", 4, 264, 188, 78, 30},
    // Two buttons of the template that do nothing.
    {1318, K::button, "MOISTURE -> TEMP", 0, 8, 190, 80, 28},
    {1410, K::button, "", 0, 92, 190, 76, 28},
};

// The three fields and the two notes have no words in the table: refresh() fills the fields, and
// the notes have just their string numbers 240 and 241.
constexpr ControlDef kBatchControls[] = {
    {1396, K::group, "Staged Batch Drying Criteria", 223, 5, 2, 160, 122},
    {1397, K::group, "Safety Parameters", 232, 5, 127, 160, 92},
    {1323, K::group, "Temperature Based Options", 235, 171, 2, 161, 102},
    {1324, K::group, "Moisture Based Options", 242, 171, 107, 161, 72},
    // TIME is the shortest word in every language: it gives MOISTURE some room.
    {1311, K::button, "TIME", 106, 11, 14, 38, 22},
    {1312, K::button, "TEMPERATURE", 39, 52, 14, 60, 22},
    {1045, K::button, "MOISTURE", 38, 115, 14, 46, 22},
    {1046, K::radio, "TIME", 224, 11, 40, 42, 12},
    {1047, K::radio, "TEMPERATURE", 225, 53, 40, 62, 12},
    {1048, K::radio, "MOISTURE", 226, 115, 40, 49, 12},
    {1148, K::field, "", 0, 11, 56, 150, 64},
    {1321, K::button, "ENABLE", 73, 11, 139, 64, 20},
    {1319, K::button, "MAX TIME", 233, 11, 164, 72, 22},
    {1146, K::field, "", 0, 88, 166, 70, 18},
    {1320, K::button, "MAX GRAIN TEMP", 234, 11, 191, 72, 22},
    {1147, K::field, "", 0, 88, 193, 70, 18},
    {1313, K::button, "SINGLE", 236, 178, 14, 70, 22},
    {1314, K::button, "DUAL *", 237, 255, 14, 70, 22},
    {1049, K::radio, "Single Plenum", 238, 178, 42, 76, 12},
    {1050, K::radio, "Dual Plenum", 239, 255, 42, 76, 12},
    {1398, K::note, "", 240, 178, 60, 150, 18},
    {1399, K::note, "", 241, 178, 78, 150, 18},
    {1315, K::button, "FULL", 243, 178, 119, 46, 22},
    {1316, K::button, "1/3 - 2/3", 0, 228, 119, 48, 22},
    {1317, K::button, "1/2 - 1/2", 0, 280, 119, 46, 22},
    {1051, K::radio, "Full Heat", 244, 178, 144, 140, 10},
    {1052, K::radio, "1/3 - 2/3 Heat", 245, 178, 155, 140, 10},
    {1053, K::radio, "1/2 - 1/2 Heat", 246, 178, 166, 140, 10},
    {1009, K::button, "HELP", 3, 171, 222, 75, 28},
    {1008, K::button, "ACCEPT", 4, 256, 222, 76, 28},
};

} // namespace

const DialogTemplate kDryingModeSelection{512, "Drying Mode Selection - 07", 6, 293, 114, kSelectionControls, 20};
const DialogTemplate kContinuousFlowSetup{515, "CONTINUOUS FLOW SETUP", 70, 347, 225, kFlowControls, 20};
const DialogTemplate kStagedBatchSetup{516, "STAGED BATCH SETUP - 09", 222, 337, 256, kBatchControls, 20};

// ---------------------------------------------------------------------------------
// Drying mode selection (512)

void DryingModeSelection::open()
{
    // These are the bytes compareAndQueueAll() compares. One added there must be loaded here as
    // well, or a leftover pending value would pass for the operator's edit.
    copyIn(off::dryingMode, 1, dryer::itemDryingMode);
    copyIn(off::modeBits257, 1, dryer::itemModeBits257);
    copyIn(off::setting224, 1, dryer::itemSetting224);
}

void DryingModeSelection::refresh()
{
    using namespace dryingModeId;
    // Round bins dry in continuous flow only.
    const bool batchAllowed = !(st(off::dryerType225) & bits::dryerType225::roundBin);
    // This changes the pending value and not just the display: a round bin whose mode byte held 1
    // is shown as continuous flow, and ACCEPT then compares 0 with the dryer's 1.
    if (!batchAllowed)
        setPe(off::dryingMode, 0);
    enable({stagedBatch, stagedBatchRadio}, batchAllowed);
    check(continuousFlowRadio, pe(off::dryingMode) == 0);
    check(stagedBatchRadio, pe(off::dryingMode) == 1);
}

// Shared by ACCEPT and MOISTURE CONTROL SETUP, so that the mode chosen here is handed over on both
// ways out of the dialog.
void DryingModeSelection::compareAndQueueAll()
{
    compareAndQueue(off::dryingMode, 1, dryer::itemDryingMode);
    compareAndQueue(off::modeBits257, 1, dryer::itemModeBits257);
    compareAndQueue(off::setting224, 1, dryer::itemSetting224);
}

void DryingModeSelection::command(int id)
{
    using namespace dryingModeId;
    switch (id) {
    case continuousFlow:
        // Dual plenum belongs to batch drying, so it goes off here, while STAGED BATCH below
        // leaves it as it was. The mode bits and the control mode are queued at once, but
        // dryingMode itself waits for compareAndQueueAll().
        setPe(off::modeBits257, pe(off::modeBits257) & ~(bits::modeBits257::dualPlenum | bits::modeBits257::clearedByModeChoice));
        setPe(off::dryingMode, 0);
        // Replaces the whole byte, which is why open() does not need to load it.
        setPe(off::moistureControlMode, bits::moistureControlMode::temperatureTwoSpeeds);
        queueNow(dryer::itemMoistureControlMode);
        queueNow(dryer::itemModeBits257);
        break;
    case stagedBatch:
        // refresh() disables this button for round bins; the test keeps a press from setting batch
        // mode there all the same.
        if (!control(stagedBatch).enabled)
            return;
        setPe(off::modeBits257, pe(off::modeBits257) & ~bits::modeBits257::clearedByModeChoice);
        setPe(off::dryingMode, 1);
        setPe(off::moistureControlMode, bits::moistureControlMode::stagedBatchMoisture);
        queueNow(dryer::itemMoistureControlMode);
        queueNow(dryer::itemModeBits257);
        break;
    case accept:
        compareAndQueueAll();
        finish(settingsAccepted);
        break;
    case moistureControlSetup:
        // Queued before the child opens, so the mode stays chosen even if the operator leaves the
        // child without accepting.
        compareAndQueueAll();
        // The pending mode picks the child, so a choice made a moment ago counts. Only an accepted
        // child closes this dialog too; after any other result the operator is back here.
        if (host_.openChild(pe(off::dryingMode) == 0 ? screen::dialogId::continuousFlowSetup
                                                      : screen::dialogId::stagedBatchSetup) == settingsAccepted)
            finish(settingsAccepted);
        break;
    case help:
        host_.showHelp("DryingModeSelectionHelp.txt", 1999, 358);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------
// Continuous flow setup (515)

void ContinuousFlowSetup::open()
{
    // setScheme() replaces part of this byte and keeps the rest, so the dryer's value must be in
    // place before the first press.
    copyIn(off::moistureControlMode, 1, dryer::itemMoistureControlMode);
    copyIn(off::setting224, 1, dryer::itemSetting224);
    copyUserOptionsIn(s_);
    copyIn(off::setting277, 2, dryer::itemSetting277);
}

void ContinuousFlowSetup::setScheme(int scheme)
{
    // Only the scheme bits are replaced. The new value is not masked, so scheme must fit inside
    // schemeBits or it would spill into the bits kept beside them.
    setPe(off::moistureControlMode, static_cast<uint8_t>((pe(off::moistureControlMode) & ~bits::moistureControlMode::schemeBits) | scheme));
    queueNow(dryer::itemMoistureControlMode);
}

void ContinuousFlowSetup::showScheme(int scheme)
{
    using namespace flowId;
    const bool known = scheme == 1 || scheme == 3 || scheme == 4 || scheme == 5;
    // Schemes 1 and 5 go by temperature with 2 and 5 speeds, 3 and 4 by moisture with variable
    // speed and 5 speeds. Anything else counts as temperature and is marked as 2 SPEED, which is
    // what refresh() turns it into.
    const bool temp = scheme != 3 && scheme != 4;
    check(temperatureRadio, temp);
    check(moistureRadio, !temp);
    check(twoSpeedRadio, temp && scheme != 5);
    check(tempFiveSpeedRadio, scheme == 5);
    check(variableRadio, scheme == 3);
    check(moistureFiveSpeedRadio, scheme == 4);
    enable({variable, moistureFiveSpeed, variableRadio, moistureFiveSpeedRadio, moistureGroup}, !temp);
    // An unknown scheme leaves these as they were until it has become scheme 1.
    if (known) {
        enable({twoSpeed, tempFiveSpeed, twoSpeedRadio, tempFiveSpeedRadio, tempGroup}, temp);
        // Centering and the 5 speed setup matter to the two 5 speed schemes only, whether they go
        // by temperature (5) or by moisture (4).
        enable({autoCentering, autoCenteringRadio, fiveSpeedSetup}, scheme == 4 || scheme == 5);
    }
}

void ContinuousFlowSetup::refresh()
{
    using namespace flowId;
    const int scheme = bits::moistureControlMode::scheme(pe(off::moistureControlMode));
    // Shows the scheme as it was read, before the correction below. An unknown scheme therefore
    // gets its remaining controls enabled or disabled at the next refresh, when it reads as 1. The
    // correction does not repeat, since 1 is a known scheme.
    showScheme(scheme);
    // A scheme this dialog does not offer becomes temperature with 2 speeds.
    if (scheme != 1 && scheme != 3 && scheme != 4 && scheme != 5)
        setScheme(1);
    const uint8_t s224 = pe(off::setting224);
    check(autoCenteringRadio, (s224 & bits::setting224::autoCentering) != 0);
    // The bit is stored the other way round: set means the upper sensor is off, so 0 marks
    // ENABLED.
    check(sensorEnabled, !(s224 & bits::setting224::upperSensorDisabled));
    check(sensorDisabled, (s224 & bits::setting224::upperSensorDisabled) != 0);
    const bool safety = (pe(off::userOptions) & bits::userOptions::safetyEnabled) != 0;
    enable({maxGrainTemp, maxGrainTempField}, safety);
    // The caption names what the next press will do, not the present state: DISABLE while the
    // safety is on.
    label(safetyToggle, safety ? screen::textOr(84, "DISABLE") : screen::textOr(73, "ENABLE"));
    label(maxGrainTempField, grainLimitText(peLe16(off::setting277)));
}

void ContinuousFlowSetup::command(int id)
{
    using namespace flowId;
    // Keeps a press from reaching a choice outside the current group. While a temperature scheme
    // is shown, VARIABLE is disabled and cannot set scheme 3; MOISTURE has to come first.
    if (!control(id).enabled)
        return;
    switch (id) {
    case temperature:
        setScheme(1);
        break;
    case moisture:
        // Each main choice starts with one of its own schemes: MOISTURE with 5 speeds (4),
        // TEMPERATURE with 2 speeds (1). Pressing MOISTURE while VARIABLE is active therefore
        // changes 3 to 4.
        setScheme(4);
        break;
    case twoSpeed:
        setScheme(1);
        break;
    case tempFiveSpeed:
        setScheme(5);
        break;
    case variable:
        setScheme(3);
        break;
    case moistureFiveSpeed:
        setScheme(4);
        break;
    case autoCentering:
        setPe(off::setting224, pe(off::setting224) ^ bits::setting224::autoCentering);
        break;
    case fiveSpeedSetup:
        host_.openChild(screen::dialogId::bracketedFiveSpeedSetup);
        break;
    case sensorSelect:
        setPe(off::setting224, pe(off::setting224) ^ bits::setting224::upperSensorDisabled);
        break;
    case safetyToggle:
        // The general bit and the grain temperature bit change together, since the grain
        // temperature is the only limit this dialog offers. The batch dialog's maximum time bit is
        // left alone.
        if (pe(off::userOptions) & bits::userOptions::safetyEnabled)
            setPe(off::userOptions, pe(off::userOptions) & ~(bits::userOptions::maxGrainTempSafety | bits::userOptions::safetyEnabled));
        else
            setPe(off::userOptions, pe(off::userOptions) | bits::userOptions::maxGrainTempSafety | bits::userOptions::safetyEnabled);
        break;
    case maxGrainTemp:
        host_.editTemperature(temperatureRequestFor(s_, off::setting277, dryer::itemSetting277, 100, 200, 150));
        break;
    case accept:
        compareAndQueue(off::moistureControlMode, 1, dryer::itemMoistureControlMode);
        compareAndQueue(off::setting224, 1, dryer::itemSetting224);
        // Goes through its own comparison instead of compareAndQueue(), so that the save and
        // restore requests in the same byte do not count as a change.
        queueUserOptionsIfChanged(s_);
        compareAndQueue(off::setting277, 2, dryer::itemSetting277);
        finish(settingsAccepted);
        break;
    case help:
        host_.showHelp("SelectDryingCriteriaHelp.txt", 2998, 359);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------
// Staged batch setup (516)

int stagedBatchExplanation(uint8_t bits)
{
    // Moisture outranks the other criteria, whatever else is set. Time with temperature gives 227,
    // temperature alone 228, time alone 229 and no criterion 231. The parameter hides the
    // namespace alias bits, hence the full dryer::bits.
    if (bits & dryer::bits::modeBits257::moistureCriterion)
        return 230;
    const bool time = bits & dryer::bits::modeBits257::timeCriterion;
    const bool temperature = bits & dryer::bits::modeBits257::temperatureCriterion;
    if (time && temperature)
        return 227;
    if (temperature)
        return 228;
    if (time)
        return 229;
    return 231;
}

void StagedBatchSetup::open()
{
    copyIn(off::modeBits257, 1, dryer::itemModeBits257);
    copyIn(off::setting224, 1, dryer::itemSetting224);
    copyUserOptionsIn(s_);
    copyIn(off::setting274, 2, dryer::itemSetting274);
    copyIn(off::setting277, 2, dryer::itemSetting277);
    // The criteria buttons queue moistureControlMode at once: it must start from the
    // dryer's value, not from whatever the pending image last held.
    copyIn(off::moistureControlMode, 1, dryer::itemMoistureControlMode);
}

// The count is stored as a code in which 0 means one fan/heater, so anything above 0 means
// several.
bool StagedBatchSetup::severalFanHeaters() const { return st(off::fanHeaterCount) > 0; }

// Also changes the pending mode bits, so callers that seem to update only the display can take
// dual plenum away.
void StagedBatchSetup::markSingle()
{
    check(batchId::singleRadio, true);
    check(batchId::dualRadio, false);
    setPe(off::modeBits257, pe(off::modeBits257) & ~bits::modeBits257::dualPlenum);
}

// The two option groups exclude each other: plenum choices go with time and temperature, heat
// choices with moisture. One flag sets both, so they cannot be enabled together.
void StagedBatchSetup::setOptionsEnabled(bool temperatureOptions)
{
    using namespace batchId;
    enable({single, dual, singleRadio, dualRadio, tempGroup, note1, note2}, temperatureOptions);
    enable({full, twoThirds, half, fullRadio, twoThirdsRadio, halfRadio, moistureGroup}, !temperatureOptions);
    // Dual-plenum mode exists only on single fan/heater dryers.
    if (severalFanHeaters())
        markSingle();
}

void StagedBatchSetup::heat(uint8_t heatBit)
{
    // The old heat choice is cleared first so that the new one stands alone. It is queued at once,
    // while SINGLE and DUAL wait for ACCEPT.
    setPe(off::setting224, static_cast<uint8_t>((pe(off::setting224) & ~bits::setting224::heat) | heatBit));
    queueNow(dryer::itemSetting224);
}

void StagedBatchSetup::safetyControls()
{
    using namespace batchId;
    const bool on = safety();
    // Which limit can be edited depends on the criteria. With the safety on, time alone opens the
    // grain temperature, temperature alone opens the maximum time, and both together open both.
    // Moisture opens the grain temperature only.
    enable({maxGrainTemp, maxGrainTempField}, on && (hasTime() || hasMoisture()));
    enable({maxTime, maxTimeField}, on && hasTemperature() && !hasMoisture());
    label(safetyToggle, on ? screen::textOr(247, "DISABLE") : screen::textOr(73, "ENABLE"));
}

void StagedBatchSetup::refresh()
{
    using namespace batchId;
    // Removes dual plenum alone; the bit that is tested here stays set, so the rule applies again
    // at each refresh in batch mode.
    if ((pe(off::modeBits257) & bits::modeBits257::clearedByModeChoice) && pe(off::dryingMode) == 1)
        setPe(off::modeBits257, pe(off::modeBits257) & ~bits::modeBits257::dualPlenum);
    // Time and temperature can be marked together, but moisture hides both, in line with the
    // explanation text chosen below.
    check(timeRadio, hasTime() && !hasMoisture());
    check(temperatureRadio, hasTemperature() && !hasMoisture());
    check(moistureRadio, hasMoisture());
    // Without any criterion neither call is made, and the option groups stay enabled or disabled
    // as they were.
    if (hasMoisture())
        setOptionsEnabled(false);
    else if (hasTime() || hasTemperature())
        setOptionsEnabled(true);
    const uint8_t s224 = pe(off::setting224);
    check(fullRadio, (s224 & bits::setting224::fullHeat) != 0);
    check(twoThirdsRadio, (s224 & bits::setting224::twoThirdsHeat) != 0);
    check(halfRadio, (s224 & bits::setting224::halfHeat) != 0);
    // The fan/heater code as the hardware setup left it, which the dryer may not have yet.
    const bool dual = (pe(off::modeBits257) & bits::modeBits257::dualPlenum) && pe(off::fanHeaterCount) == 0;
    // The mark needs both the bit and the code 0: with several fan/heaters SINGLE is marked even
    // if the dual bit is set.
    check(dualRadio, dual);
    check(singleRadio, !dual);
    safetyControls();
    // The two bytes are separate numbers on either side of the colon, not one 16-bit value: 5 and
    // 30 show as "005:30".
    label(maxTimeField, QString::asprintf("%03d:%02d", pe(off::setting274), pe(off::setting274 + 1)));
    label(maxGrainTempField, grainLimitText(peLe16(off::setting277)));
    const int explanation = stagedBatchExplanation(pe(off::modeBits257));
    label(batchId::explanation, screen::T(explanation));
}

void StagedBatchSetup::command(int id)
{
    using namespace batchId;
    if (!control(id).enabled)
        return;
    // Local copies: the branches below change options step by step, and nothing reaches the
    // pending image until setPe() writes it back.
    uint8_t options = pe(off::userOptions);
    const uint8_t mcm = pe(off::moistureControlMode);
    switch (id) {
    case time: {
        // Asked before the bit is flipped below, so on is the state after this press.
        const bool on = !hasTime();
        // The exclusive or flips time alone and leaves temperature, so the two can be combined.
        // Moisture is dropped either way: from moisture only, this press leads to time only.
        uint8_t bits = static_cast<uint8_t>((pe(off::modeBits257) ^ bits::modeBits257::timeCriterion) & ~bits::modeBits257::moistureCriterion);
        setPe(off::modeBits257, bits);
        // A batch ended by time is guarded by the grain temperature. If time goes on while the
        // safety is disabled, the bit keeps its value, and enabling the safety later works it out
        // again.
        if (on && (options & bits::userOptions::safetyEnabled))
            options |= bits::userOptions::maxGrainTempSafety;
        else if (!on)
            options &= ~bits::userOptions::maxGrainTempSafety;
        setPe(off::userOptions, options);
        // TIME takes the automatic bit away, while TEMPERATURE and MOISTURE set it; both TIME and
        // TEMPERATURE clear the staged batch moisture bits.
        setPe(off::moistureControlMode, mcm & ~(bits::moistureControlMode::automatic | bits::moistureControlMode::stagedBatchMoistureBits));
        queueNow(dryer::itemMoistureControlMode);
        setOptionsEnabled(true);
        break;
    }
    case temperature: {
        // Under moisture this safety was on for moisture's sake, so it goes when temperature takes
        // over. The test has to come before the moisture bit is cleared below.
        if (hasMoisture())
            options &= ~bits::userOptions::maxGrainTempSafety;
        const bool on = !hasTemperature();
        setPe(off::modeBits257, static_cast<uint8_t>((pe(off::modeBits257) ^ bits::modeBits257::temperatureCriterion) & ~bits::modeBits257::moistureCriterion));
        // The counterpart of TIME: a batch ended by temperature is guarded by the maximum time
        // instead.
        if (on && (options & bits::userOptions::safetyEnabled))
            options |= bits::userOptions::maxTimeSafety;
        else if (!on)
            options &= ~bits::userOptions::maxTimeSafety;
        setPe(off::userOptions, options);
        setPe(off::moistureControlMode, static_cast<uint8_t>((mcm | bits::moistureControlMode::automatic) & ~bits::moistureControlMode::stagedBatchMoistureBits));
        queueNow(dryer::itemMoistureControlMode);
        setOptionsEnabled(true);
        break;
    }
    case moisture:
        // The maximum time does not end a moisture batch: its safety goes off with its
        // controls.
        options &= ~bits::userOptions::maxTimeSafety;
        if (options & bits::userOptions::safetyEnabled)
            options |= bits::userOptions::maxGrainTempSafety;
        else
            options &= ~bits::userOptions::maxGrainTempSafety;
        setPe(off::userOptions, options);
        // Sets moisture instead of flipping it, so a second press does not switch it off. Time,
        // temperature and dual plenum are cleared, as moisture does not combine with them.
        setPe(off::modeBits257, static_cast<uint8_t>((pe(off::modeBits257) & ~(bits::modeBits257::dualPlenum | bits::modeBits257::timeCriterion | bits::modeBits257::temperatureCriterion)) | bits::modeBits257::moistureCriterion));
        setPe(off::moistureControlMode, mcm | bits::moistureControlMode::automatic | bits::moistureControlMode::stagedBatchMoistureBits);
        queueNow(dryer::itemMoistureControlMode);
        setOptionsEnabled(false);
        // Each press of MOISTURE starts again from full heat, even if another share was chosen
        // before.
        heat(bits::setting224::fullHeat);
        break;
    case single:
        markSingle();
        break;
    case dual:
        if (severalFanHeaters()) {
            // The button stays enabled on dryers with several fan/heaters, so the press is
            // answered with this message. The reply is not used: Retry and Cancel both end with
            // single plenum.
            host_.ask({QStringLiteral("INVALID SELECTION"),
                       QStringLiteral("Dual-Plenum Temperature Mode is only available on single fan/heater models."),
                       QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoIcon});
            markSingle();
        } else {
            setPe(off::modeBits257, pe(off::modeBits257) | bits::modeBits257::dualPlenum);
        }
        break;
    case full:
        heat(bits::setting224::fullHeat);
        break;
    case twoThirds:
        heat(bits::setting224::twoThirdsHeat);
        break;
    case half:
        heat(bits::setting224::halfHeat);
        break;
    case safetyToggle:
        if (options & bits::userOptions::safetyEnabled) {
            // Only the general bit goes off; the two limit bits keep their values until the safety
            // is enabled again.
            options &= ~bits::userOptions::safetyEnabled;
        } else {
            options |= bits::userOptions::safetyEnabled;
            // Both limit bits are worked out afresh, because the criteria may have changed while
            // the safety was off. Time alone gives the grain temperature limit and no maximum
            // time; time with temperature gives both.
            if (hasTime() || hasMoisture())
                options |= bits::userOptions::maxGrainTempSafety;
            else
                options &= ~bits::userOptions::maxGrainTempSafety;
            if (hasTemperature() && !hasMoisture())
                options |= bits::userOptions::maxTimeSafety;
            else
                options &= ~bits::userOptions::maxTimeSafety;
        }
        setPe(off::userOptions, options);
        break;
    case maxTime:
        host_.editTimer(timerRequestFor(s_, off::setting274, dryer::itemSetting274, TimerLimits{255, 0, 255, 0, 0, 0}));
        break;
    case maxGrainTemp:
        host_.editTemperature(temperatureRequestFor(s_, off::setting277, dryer::itemSetting277, 100, 200, 150));
        break;
    case accept:
        // A batch needs something to end it, so without a criterion the help is shown and the
        // dialog stays open. The return comes before the comparisons below, so none of them is
        // made.
        if (!hasTime() && !hasTemperature() && !hasMoisture()) {
            host_.showHelp("NoDryingCriteriaSelectedHelp.txt", 1999, 450);
            return;
        }
        // Two bytes are left out on purpose: the criteria buttons have already queued
        // moistureControlMode, and the selection dialog queued dryingMode before opening this one.
        compareAndQueue(off::modeBits257, 1, dryer::itemModeBits257);
        compareAndQueue(off::setting224, 1, dryer::itemSetting224);
        queueUserOptionsIfChanged(s_);
        compareAndQueue(off::setting274, 2, dryer::itemSetting274);
        compareAndQueue(off::setting277, 2, dryer::itemSetting277);
        finish(settingsAccepted);
        break;
    case help:
        host_.showHelp("AvailableDryingModesHelp.txt", 1999, 365);
        break;
    default:
        break;
    }
}

} // namespace setup
