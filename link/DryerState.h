#pragma once
// The terminal's copy of the dryer's state and the operator's pending changes.
//
// Three parallel parts on one 331-byte layout: the status image (written only by the
// decoder on the link thread), the pending image (written by screens and ticks, read
// by the command builder) and one pending-write flag per command item. Offsets are the
// same in the status frame, both images and the command item addresses.
//
// Every shared byte is an atomic. Values are stored relaxed; a writer raises a flag
// with release after storing the value bytes, and the builder reads the flag with
// acquire before reading them, so "value first, flag last" holds.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace dryer {

constexpr size_t kStatusFrameSize = 331;
constexpr size_t kImageSize = 331;

// Offsets of the fields (first byte). Per-fan/heater arrays hold fan/heater #6 first
// and #1 last: the entry of fan/heater n starts at first + (6 - n) * width.
namespace off {
constexpr int fanHeaterCount = 3;
constexpr int setupByte4 = 4;
constexpr int setupByte5 = 5;
constexpr int setupByte6 = 6;
constexpr int setupByte7 = 7;
constexpr int dryingMode = 8;
constexpr int batchTimer1Remaining = 9;
constexpr int batchTimer1Setpoint = 11;
constexpr int batchTimer1State = 13;
constexpr int batchTimer2Remaining = 14;
constexpr int batchTimer2Setpoint = 16;
constexpr int batchTimer2State = 18;
constexpr int batchTimer3Remaining = 19;
constexpr int batchTimer3Setpoint = 21;
constexpr int batchTimer3State = 23;
constexpr int outOfGrainRemaining = 24;
constexpr int outOfGrainSetpoint = 26;
constexpr int outOfGrainState = 28;
constexpr int loadDelayRemaining = 29;
constexpr int loadDelaySetpoint = 31;
constexpr int unloadDelayRemaining = 39;
constexpr int unloadDelaySetpoint = 41;
constexpr int unloadDelayState = 43;
constexpr int fanDelayRemaining = 44;
constexpr int fanDelaySetpoint = 46;
constexpr int optionBits49 = 49;
constexpr int plenumManagerMode = 50;
constexpr int status51 = 51;
constexpr int meterRollStatus = 52;
constexpr int clock = 53; // 5 bytes: minute, hour, day, month, year % 100
constexpr int timerRunBits = 58;
constexpr int plenumSetpoint = 59;   // 6 x 2, degrees F, low byte first
constexpr int plenumTemp = 71;       // 6 x 2, degrees F, low byte first
constexpr int unusedValues83 = 83;
constexpr int grainTemp = 89;        // 3 x 2, degrees F, low byte first
constexpr int burnerDifferential = 95; // 6 x 1
constexpr int burnerMode = 101;      // 6 x 1
constexpr int fanHeaterInfo113 = 113; // 6 x 1
constexpr int fanHeaterStatus = 125; // 6 x 1
constexpr int fanHeaterInfo131 = 131; // 6 x 1
constexpr int fanHeaterInfo137 = 137; // 6 x 1
constexpr int fanHeaterInfo143 = 143; // 6 x 1
constexpr int grainTempSetpoint = 149;  // degrees F, low byte first
constexpr int grainTempSetpoint2 = 151; // degrees F, low byte first
constexpr int grainTempSetpoint3 = 153; // degrees F, low byte first
constexpr int meterRollSpeed = 155;  // 4 bytes
constexpr int meterRollModeBits = 159;
constexpr int meterRollSetpoint = 160; // working copies of high, main, low
constexpr int bushelSetup163 = 163;
constexpr int totalBushelCounter = 164; // 32-bit, low byte first
constexpr int value168 = 168;
constexpr int dryerStatus171 = 171;
constexpr int dryerStatus172 = 172;
constexpr int bushelsPerHour = 173;
constexpr int value175 = 175;
constexpr int lightOutputShorted = 177;
constexpr int dryerStatus179 = 179;
constexpr int switchInputs180 = 180;
constexpr int grainTempSelect = 184;
constexpr int warningCode = 185;
constexpr int warningNode = 186;
constexpr int moistureControlMode = 187;
constexpr int dryerStatus188 = 188;
constexpr int moistureOut = 189;     // tenths of a percent, high byte first
constexpr int moistureIn = 191;      // tenths of a percent, high byte first
constexpr int dischargeGrainTemp = 193; // tenths of a degree F
constexpr int value195 = 195;
constexpr int value197 = 197;
constexpr int moistureSetpoint = 199;
constexpr int value201 = 201;
constexpr int setting202 = 202;
constexpr int setting203 = 203;
constexpr int unloadRateMax = 206;
constexpr int unloadRateMin = 208;
constexpr int settingBits216 = 216;
constexpr int settingBits218 = 218;
constexpr int value220 = 220;
constexpr int batchCounter = 221;
constexpr int value223 = 223;
constexpr int setting224 = 224;
constexpr int dryerType225 = 225;
constexpr int mcBracket = 226;       // 4 bytes
constexpr int mcBracketBase = 230;
constexpr int setting232 = 232;
constexpr int setting234 = 234;
constexpr int meterRollVoltage236 = 236;
constexpr int meterRollVoltage237 = 237;
constexpr int counterControl = 238;
constexpr int lightOutputActivated = 239;
constexpr int setting241 = 241;
constexpr int setting243 = 243;
constexpr int value245 = 245;
constexpr int setting246 = 246;
constexpr int percent247 = 247;
constexpr int percent249 = 249;
constexpr int statusBits251 = 251;
constexpr int batchTimer4Remaining = 252;
constexpr int batchTimer4Setpoint = 254;
constexpr int modeBits257 = 257;
constexpr int plenumSetpointExtra1 = 258; // degrees F, low byte first
constexpr int plenumSetpointExtra2 = 260; // degrees F, low byte first
constexpr int value262 = 262;
constexpr int value264 = 264;
constexpr int userOptions = 266;
constexpr int value267 = 267;
constexpr int fanSetting269 = 269;
constexpr int value271 = 271;
constexpr int value272 = 272;
constexpr int setting274 = 274;
constexpr int setting277 = 277; // degrees F, low byte first
constexpr int autoStartBits = 279;
constexpr int autoStartStatus = 280;
constexpr int autoStartMoistureIn = 281; // low byte first
constexpr int setting283 = 283;
constexpr int setting285 = 285;
constexpr int moistureSensorType = 287;
constexpr int value288 = 288;
constexpr int setting289 = 289;
constexpr int value290 = 290;
constexpr int value292 = 292;
constexpr int setting293 = 293;
constexpr int autoStartValues = 294; // 12 x 2
constexpr int graphValues318 = 318;  // 318-319 total, 320-321 remaining, low byte first
constexpr int graphValue322 = 322;   // low byte first
constexpr int unusedValues324 = 324;
constexpr int lastByte = 328;

// First byte of fan/heater n's entry (n = 1 to 6) in an array of the given width.
constexpr int fanHeaterEntry(int first, int n, int width) { return first + (6 - n) * width; }
} // namespace off

// The bits of the fields that the screens test and set, as masks, one namespace per
// field (`bits::userOptions::siUnits`). Where the dryer's meaning of a bit is not known
// its name says what the screens do with it.
namespace bits {
namespace userOptions {
constexpr uint8_t restoreRequest = 0x01;     // bit 0: the dryer restores its saved settings
constexpr uint8_t saveRequest = 0x02;        // bit 1: the dryer saves its settings
constexpr uint8_t requests = restoreRequest | saveRequest;
constexpr uint8_t maxTimeSafety = 0x08;      // bit 3: maximum time safety active
constexpr uint8_t maxGrainTempSafety = 0x10; // bit 4: maximum grain temperature safety active
constexpr uint8_t safetyEnabled = 0x20;      // bit 5: safety parameters enabled
constexpr uint8_t graphShown = 0x40;         // bit 6: the graph instead of the status chart
constexpr uint8_t siUnits = 0x80;            // bit 7: degrees C
} // namespace userOptions

namespace modeBits257 {
constexpr uint8_t batchOnHold = 0x01;          // bit 0: status bar "BATCH ON HOLD"
constexpr uint8_t dualPlenum = 0x02;           // bit 1: dual-plenum temperature mode
constexpr uint8_t clearedByModeChoice = 0x08;  // bit 3: cleared by every drying mode choice
constexpr uint8_t timeCriterion = 0x10;        // bit 4: a staged batch ends by time
constexpr uint8_t temperatureCriterion = 0x20; // bit 5: ... by temperature
constexpr uint8_t moistureCriterion = 0x40;    // bit 6: ... by moisture
constexpr uint8_t criteria = timeCriterion | temperatureCriterion | moistureCriterion;
} // namespace modeBits257

namespace setting224 {
constexpr uint8_t upperSensorDisabled = 0x01; // bit 0: upper moisture sensor disabled
constexpr uint8_t threeSpeedSetup = 0x02;     // bit 1: set when the three-speed meter-roll setup is accepted
constexpr uint8_t grainTempDistance = 0x08;   // bit 3: status bar shows the grain temperature distance
constexpr uint8_t fullHeat = 0x10;            // bit 4
constexpr uint8_t twoThirdsHeat = 0x20;       // bit 5
constexpr uint8_t halfHeat = 0x40;            // bit 6
constexpr uint8_t heat = fullHeat | twoThirdsHeat | halfHeat;
constexpr uint8_t autoCentering = 0x80;       // bit 7: auto centering enabled
} // namespace setting224

namespace moistureControlMode {
constexpr uint8_t schemeBits = 0x07; // bits 0 to 2: the control scheme
constexpr int noControl = 0;
constexpr int temperatureTwoSpeeds = 1;
constexpr int threeSpeeds = 2;
constexpr int moistureVariable = 3;
constexpr int moistureFiveSpeeds = 4;
constexpr int temperatureFiveSpeeds = 5;
constexpr int stagedBatchMoisture = 6;
// Bits 1 and 2, which the staged batch criteria set and clear without bit 0.
constexpr uint8_t stagedBatchMoistureBits = 0x06;
constexpr uint8_t tracking = 0x20;  // bit 5: three speeds track the main one by +/- 15 %
constexpr uint8_t oneSpeed = 0x40;  // bit 6: two-speed temperature control on one speed
constexpr uint8_t automatic = 0x80; // bit 7
constexpr int scheme(uint8_t mode) { return mode & schemeBits; }
} // namespace moistureControlMode

namespace dryerType225 {
constexpr uint8_t burnerOnShown = 0x02;         // bit 1: a round bin's plenum view says "BURNER ON"
constexpr uint8_t noGrainTemperature = 0x04;    // bit 2: the grain temperature shows "N/A"
constexpr uint8_t roundBin = 0x20;              // bit 5: round bin, one module
constexpr uint8_t oneModuleTower = 0x80;        // bit 7 (with bit 5)
constexpr int family(uint8_t type) { return type >> 4; } // the high nibble
} // namespace dryerType225

namespace dryerStatus171 {
constexpr uint8_t moistureAveraging = 0x08; // bit 3: one-hour moisture averaging on
constexpr uint8_t bit5 = 0x20;              // with bit 7 (0xA0, the start value): auto-start not under way
constexpr uint8_t running = 0x40;           // bit 6: dryer running
constexpr uint8_t bit7 = 0x80;              // turns the top wheel; holds the batch averaging text off
constexpr uint8_t atStart = bit7 | bit5;
} // namespace dryerStatus171

namespace dryerStatus172 {
constexpr uint8_t running = 0x01; // bit 0: dryer running
} // namespace dryerStatus172

namespace dryerStatus179 {
constexpr uint8_t manual = 0x02;        // bit 1: "MANUAL" instead of "AUTO"; a batch run stops
constexpr uint8_t learning = 0x04;      // bit 2: the moisture control is still learning
constexpr uint8_t loadNotAutomatic = 0x08; // bit 3: the load is not in automatic
constexpr uint8_t loadTimed = 0x10;     // bit 4: the out-of-grain timer times a load
} // namespace dryerStatus179

namespace dryerStatus188 {
constexpr uint8_t restarting = 0x02;       // bit 1: the dryer restarts after the countdown
constexpr uint8_t highGrainTemp = 0x10;    // bit 4: "HIGH GRAIN TEMPERATURE!"
constexpr uint8_t defaultsSwitch = 0x20;   // bit 5: the DEFAULTS dipswitch is on
constexpr uint8_t running = 0x40;          // bit 6: dryer running
constexpr uint8_t telephone = 0x80;        // bit 7: the telephone symbol on the picture
} // namespace dryerStatus188

namespace autoStartBits {
constexpr uint8_t active = 0x01;          // bit 0: auto-start (moisture substitution) active
constexpr uint8_t grainInverter = 0x80;   // bit 7: grain inverter present
} // namespace autoStartBits

namespace autoStartStatus {
constexpr uint8_t inProgress = 0x02; // bit 1: "AUTO-START IN PROGRESS"
constexpr uint8_t paused = 0x04;     // bit 2: "AUTO-START PAUSED"
constexpr uint8_t offered = 0x40;    // bit 6: the setup menu offers the auto-start
constexpr uint8_t finished = 0x80;   // bit 7: auto-start finished
} // namespace autoStartStatus

namespace optionBits49 {
constexpr uint8_t meterRollReverse = 0x10;   // bit 4: metering roll reversed
constexpr uint8_t meterRollSensorOff = 0x20; // bit 5: meter-roll sensor shutdown off, "MR OFF"
} // namespace optionBits49

namespace statusBits251 {
constexpr uint8_t showAutoStartStatus = 0x10; // bit 4
} // namespace statusBits251

namespace switchInputs183 { // the last byte of switchInputs180
constexpr uint8_t fourInchMeterRoll = 0x02; // bit 1: 4-inch meter roll (clear: 7-inch)
constexpr uint8_t dataLogger = 0x04;        // bit 2: the data logger button is offered
} // namespace switchInputs183

namespace burnerMode { // one byte per fan/heater
constexpr uint8_t airSwitchTestingOff = 0x04; // bit 2: air switch testing disabled
} // namespace burnerMode

namespace setting293 {
constexpr uint8_t cycledSampler = 0x80; // bit 7: cycled sampler enabled
} // namespace setting293

namespace counterControl {
constexpr uint8_t zeroBushelCounter = 0x08; // bit 3: zero totalBushelCounter
} // namespace counterControl
} // namespace bits

// Command items in packing order (the order of the item table). The enumerator is
// the item's index into the flags.
enum Item : uint8_t {
    itemFanHeaterCount,          // 0x003
    itemSetupByte4,              // 0x004
    itemSetupByte5,              // 0x005
    itemSetupByte6,              // 0x006
    itemSetupByte7,              // 0x007
    itemDryingMode,              // 0x008
    itemBatchTimer1Setpoint,     // 0x00B
    itemBatchTimer1Remaining,    // 0x009
    itemBatchTimer4Setpoint,     // 0x0FE
    itemBatchTimer4Remaining,    // 0x0FC
    itemBatchTimer2Setpoint,     // 0x010
    itemBatchTimer2Remaining,    // 0x00E
    itemBatchTimer3Setpoint,     // 0x015
    itemBatchTimer3Remaining,    // 0x013
    itemOutOfGrainSetpoint,      // 0x01A
    itemLoadDelaySetpoint,       // 0x01F
    itemUnloadDelaySetpoint,     // 0x029
    itemFanDelaySetpoint,        // 0x02E
    itemOptionBits49,            // 0x031
    itemPlenumManagerMode,       // 0x032
    itemClock,                   // 0x035, one-shot
    itemPlenumSetpoint6,         // 0x03B
    itemPlenumSetpoint5,         // 0x03D
    itemPlenumSetpoint4,         // 0x03F
    itemPlenumSetpoint3,         // 0x041
    itemPlenumSetpoint2,         // 0x043
    itemPlenumSetpoint1,         // 0x045
    itemBurnerDifferential6,     // 0x05F
    itemBurnerDifferential5,     // 0x060
    itemBurnerDifferential4,     // 0x061
    itemBurnerDifferential3,     // 0x062
    itemBurnerDifferential2,     // 0x063
    itemBurnerDifferential1,     // 0x064
    itemBurnerMode6,             // 0x065
    itemBurnerMode5,             // 0x066
    itemBurnerMode4,             // 0x067
    itemBurnerMode3,             // 0x068
    itemBurnerMode2,             // 0x069
    itemBurnerMode1,             // 0x06A
    itemGrainTempSetpoint,       // 0x095
    itemGrainTempSetpoint2,      // 0x097
    itemGrainTempSetpoint3,      // 0x099
    itemMeterRollModeBits,       // 0x09F, 1 byte
    itemMeterRollSpeed1,         // 0x09C
    itemMeterRollSpeed2,         // 0x09D
    itemMeterRollSpeed3,         // 0x09E
    itemMeterRollSetpointsFromSpeeds,  // 0x09F, 4 bytes from status 155-158
    itemMeterRollSetpoint2FromBracket, // 0x0A1, 1 byte from status 230
    itemBushelSetup163,          // 0x0A3
    itemMoistureControlMode,     // 0x0BB
    itemMeterRollSetpointsFromSpeeds3, // 0x0A0, 3 bytes from status 156-158
    itemMeterRollSetpoints,      // 0x09F, 4 bytes from pending 159-162
    itemMoistureSetpoint,        // 0x0C7
    itemUnloadRateMax,           // 0x0CE
    itemUnloadRateMin,           // 0x0D0
    itemBatchCounter,            // 0x0DD
    itemSetting224,              // 0x0E0
    itemMcBracket0,              // 0x0E2
    itemMcBracket1,              // 0x0E3
    itemMcBracket2,              // 0x0E4
    itemMcBracket3,              // 0x0E5
    itemSetting232,              // 0x0E8
    itemSetting234,              // 0x0EA
    itemMeterRollVoltage236,     // 0x0EC
    itemMeterRollVoltage237,     // 0x0ED
    itemCounterControl,          // 0x0EE
    itemSetting241,              // 0x0F1
    itemSetting243,              // 0x0F3
    itemModeBits257,             // 0x101
    itemPlenumSetpointExtra1,    // 0x102
    itemPlenumSetpointExtra2,    // 0x104
    itemUserOptions,             // 0x10A, one-shot and on echo
    itemFanSetting269,           // 0x10D
    itemSetting274,              // 0x112
    itemSetting277,              // 0x115
    itemAutoStartBits,           // 0x117
    itemAutoStartMoistureIn,     // 0x119
    itemSetting285,              // 0x11D, packed regardless of the limit
    itemSetting289,              // 0x121
    itemSetting293,              // 0x125
    kItemCount
};
static_assert(kItemCount == 80);

enum class ValueSource : uint8_t {
    pending,
    status,
    // The meter-roll setpoints from the speeds: the first byte lands on the dryer's
    // selection (159), so it carries the pending selection, never the speed at 155; the
    // others come from the status image.
    selectionThenStatus,
    // A setpoint of the dryer's that may lie beyond 100: sent as the dialogs show it.
    statusPercent,
};

struct ItemDef {
    uint16_t address;
    uint8_t length;
    ValueSource source;
    uint16_t sourceOffset; // where the value bytes come from
    bool oneShot;          // flag cleared when packed
    bool packRegardless;   // packed even at or beyond the size limit
};

// The item table, in packing order; indexed by Item.
constexpr ItemDef kItems[kItemCount] = {
    {0x003, 1, ValueSource::pending, 3, false, true},
    {0x004, 1, ValueSource::pending, 4, false, false},
    {0x005, 1, ValueSource::pending, 5, false, false},
    {0x006, 1, ValueSource::pending, 6, false, false},
    {0x007, 1, ValueSource::pending, 7, false, false},
    {0x008, 1, ValueSource::pending, 8, false, false},
    {0x00B, 2, ValueSource::pending, 11, false, false},
    {0x009, 2, ValueSource::pending, 9, false, false},
    {0x0FE, 2, ValueSource::pending, 254, false, false},
    {0x0FC, 2, ValueSource::pending, 252, false, false},
    {0x010, 2, ValueSource::pending, 16, false, false},
    {0x00E, 2, ValueSource::pending, 14, false, false},
    {0x015, 2, ValueSource::pending, 21, false, false},
    {0x013, 2, ValueSource::pending, 19, false, false},
    {0x01A, 2, ValueSource::pending, 26, false, false},
    {0x01F, 2, ValueSource::pending, 31, false, false},
    {0x029, 2, ValueSource::pending, 41, false, false},
    {0x02E, 2, ValueSource::pending, 46, false, false},
    {0x031, 1, ValueSource::pending, 49, false, false},
    {0x032, 1, ValueSource::pending, 50, false, false},
    {0x035, 5, ValueSource::pending, 53, true, true},
    {0x03B, 2, ValueSource::pending, 59, false, false},
    {0x03D, 2, ValueSource::pending, 61, false, false},
    {0x03F, 2, ValueSource::pending, 63, false, false},
    {0x041, 2, ValueSource::pending, 65, false, false},
    {0x043, 2, ValueSource::pending, 67, false, false},
    {0x045, 2, ValueSource::pending, 69, false, false},
    {0x05F, 1, ValueSource::pending, 95, false, false},
    {0x060, 1, ValueSource::pending, 96, false, false},
    {0x061, 1, ValueSource::pending, 97, false, false},
    {0x062, 1, ValueSource::pending, 98, false, false},
    {0x063, 1, ValueSource::pending, 99, false, false},
    {0x064, 1, ValueSource::pending, 100, false, false},
    {0x065, 1, ValueSource::pending, 101, false, false},
    {0x066, 1, ValueSource::pending, 102, false, false},
    {0x067, 1, ValueSource::pending, 103, false, false},
    {0x068, 1, ValueSource::pending, 104, false, false},
    {0x069, 1, ValueSource::pending, 105, false, false},
    {0x06A, 1, ValueSource::pending, 106, false, false},
    {0x095, 2, ValueSource::pending, 149, false, false},
    {0x097, 2, ValueSource::pending, 151, false, false},
    {0x099, 2, ValueSource::pending, 153, false, false},
    {0x09F, 1, ValueSource::pending, 159, false, false},
    {0x09C, 1, ValueSource::pending, 156, false, false},
    {0x09D, 1, ValueSource::pending, 157, false, false},
    {0x09E, 1, ValueSource::pending, 158, false, false},
    {0x09F, 4, ValueSource::selectionThenStatus, 155, false, false},
    {0x0A1, 1, ValueSource::statusPercent, 230, false, false},
    {0x0A3, 1, ValueSource::pending, 163, false, false},
    {0x0BB, 1, ValueSource::pending, 187, false, false},
    {0x0A0, 3, ValueSource::status, 156, false, false},
    {0x09F, 4, ValueSource::pending, 159, false, false},
    {0x0C7, 2, ValueSource::pending, 199, false, false},
    {0x0CE, 2, ValueSource::pending, 206, false, false},
    {0x0D0, 2, ValueSource::pending, 208, false, false},
    {0x0DD, 2, ValueSource::pending, 221, false, false},
    {0x0E0, 1, ValueSource::pending, 224, false, false},
    {0x0E2, 1, ValueSource::pending, 226, false, false},
    {0x0E3, 1, ValueSource::pending, 227, false, false},
    {0x0E4, 1, ValueSource::pending, 228, false, false},
    {0x0E5, 1, ValueSource::pending, 229, false, false},
    {0x0E8, 2, ValueSource::pending, 232, false, false},
    {0x0EA, 2, ValueSource::pending, 234, false, false},
    {0x0EC, 1, ValueSource::pending, 236, false, false},
    {0x0ED, 1, ValueSource::pending, 237, false, false},
    {0x0EE, 1, ValueSource::pending, 238, false, false},
    {0x0F1, 2, ValueSource::pending, 241, false, false},
    {0x0F3, 2, ValueSource::pending, 243, false, false},
    {0x101, 1, ValueSource::pending, 257, false, false},
    {0x102, 2, ValueSource::pending, 258, false, false},
    {0x104, 2, ValueSource::pending, 260, false, false},
    {0x10A, 1, ValueSource::pending, 266, true, false},
    {0x10D, 2, ValueSource::pending, 269, false, false},
    {0x112, 2, ValueSource::pending, 274, false, false},
    {0x115, 2, ValueSource::pending, 277, false, false},
    {0x117, 1, ValueSource::pending, 279, false, false},
    {0x119, 2, ValueSource::pending, 281, false, false},
    {0x11D, 1, ValueSource::pending, 285, false, true},
    {0x121, 1, ValueSource::pending, 289, false, false},
    {0x125, 1, ValueSource::pending, 293, false, false},
};

using ByteImage = std::array<std::atomic<uint8_t>, kImageSize>;

struct DryerState {
    ByteImage status{};
    ByteImage pending{};
    std::array<std::atomic<uint8_t>, kItemCount> flags{};

    // Status image reads.
    uint8_t u8(int offset) const { return status[offset].load(std::memory_order_relaxed); }
    // Two bytes, first byte high.
    uint16_t be16(int offset) const { return static_cast<uint16_t>(u8(offset) << 8 | u8(offset + 1)); }
    // Two bytes, low byte first.
    uint16_t le16(int offset) const { return static_cast<uint16_t>(u8(offset) | u8(offset + 1) << 8); }
    // A whole-degree F temperature (signed, low byte first).
    int16_t tempF(int offset) const { return static_cast<int16_t>(le16(offset)); }
    uint32_t le32(int offset) const
    {
        return static_cast<uint32_t>(u8(offset)) | static_cast<uint32_t>(u8(offset + 1)) << 8 |
               static_cast<uint32_t>(u8(offset + 2)) << 16 | static_cast<uint32_t>(u8(offset + 3)) << 24;
    }

    // Pending image reads and writes (user-interface thread).
    uint8_t pendingU8(int offset) const { return pending[offset].load(std::memory_order_relaxed); }
    void setPending(int offset, uint8_t value) { pending[offset].store(value, std::memory_order_relaxed); }

    bool flag(Item item) const { return flags[item].load(std::memory_order_acquire) != 0; }
    void raise(Item item) { flags[item].store(1, std::memory_order_release); }
    void clearFlag(Item item) { flags[item].store(0, std::memory_order_release); }

    // Queue an item: value bytes into the pending image at the item's value offset,
    // then the flag, last.
    void queueItem(Item item, const uint8_t* bytes, size_t count)
    {
        const ItemDef& def = kItems[item];
        // Items whose value is the dryer's own (status image) only need the flag: their
        // sourceOffset is a status offset and must not be written into the pending image.
        if (def.source == ValueSource::pending)
            for (size_t i = 0; i < count && i < def.length; ++i)
                setPending(def.sourceOffset + static_cast<int>(i), bytes[i]);
        raise(item);
    }
    void queueItem(Item item, uint8_t value) { queueItem(item, &value, 1); }
    // Temperatures and other low-byte-first values.
    void queueItemLe16(Item item, uint16_t value)
    {
        const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
        queueItem(item, bytes, 2);
    }
    // High-byte-first values, and timers (larger unit, then smaller unit).
    void queueItemBe16(Item item, uint16_t value)
    {
        const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
        queueItem(item, bytes, 2);
    }

    // Back to the all-zero start (tests).
    void reset()
    {
        for (auto& b : status)
            b.store(0, std::memory_order_relaxed);
        for (auto& b : pending)
            b.store(0, std::memory_order_relaxed);
        for (auto& f : flags)
            f.store(0, std::memory_order_relaxed);
    }
};

// Terminal-side values that the decoder derives from the frames. Written on the link
// thread, read by the screens; each is one atomic word.
struct DecoderState {
    std::atomic<uint32_t> outOfGrainLowest{0};
    std::atomic<uint32_t> previousLoadTime{0};
    std::atomic<uint8_t> lastRecordedWarningCode{0};
    std::atomic<uint8_t> lastRecordedWarningNode{0};
    std::atomic<uint32_t> shutdownRecordHoldoff{0};
    std::atomic<uint32_t> autoStartMoistureCountdown{2700};
    std::atomic<uint8_t> lastUserOptions{0};
    std::atomic<uint8_t> siUnits{0};
    std::atomic<uint8_t> miscButtonLocked{0};
    std::atomic<uint8_t> meterRollScreenControl{0};
    std::atomic<uint8_t> meterRollRefresh{0};
    // Requests to the user-interface thread.
    std::atomic<uint8_t> meterRollDialogRequest{0};
    std::atomic<uint8_t> defaultsSwitchRequest{0};
    std::atomic<uint8_t> autoStartStatusRequest{0};
    // Set by the shutdown history when the operator left the dipswitch dialog with EXIT.
    std::atomic<uint8_t> defaultsSwitchAcknowledged{0};
    // Set by the screens; read by the decoder.
    std::atomic<uint8_t> meterRollDialogOpen{0};
    std::atomic<uint8_t> layoutEnabled{1};

    // For tests that play a screen's store at the worst moment: called on the decoder's
    // thread after it has looked at a pending write and before it acts on it (clears
    // the item's flag, or copies a frame byte into the pending image).
    void (*interleave)(void* context, Item item) = nullptr;
    void* interleaveContext = nullptr;

    // Every value back to its start (the interleave seam is left as set).
    void reset();
};

// Link state shared with the ticks and the warning window.
struct LinkState {
    std::atomic<uint32_t> linkTickCounter{0};
    std::atomic<uint32_t> linkAliveCounter{10};
    std::atomic<uint8_t> resyncRequest{0};
    std::atomic<uint32_t> resyncHold{0};
    // The steady clock (steadyMs) when the last good status frame came; 0: none yet.
    std::atomic<int64_t> lastGoodFrameMs{0};

    // Every value back to its start.
    void reset();
};

// The one process-wide DryerState, decoder state and link state.
DryerState& dryerState();
DecoderState& decoderState();
LinkState& linkState();

// Milliseconds of the steady clock (never 0 once the machine has run a moment).
int64_t steadyMs();

// Fahrenheit to Celsius: (F - 32) * 5 / 9, truncated toward zero.
constexpr int fahrenheitToCelsius(int f) { return (f - 32) * 5 / 9; }

} // namespace dryer
