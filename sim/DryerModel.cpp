/*
 * Simulates a grain dryer around a byte image that holds both its settings and its status.
 * Settings arrive through applyItem, which stores the bytes first and then restarts the timers or
 * stages they affect. advance runs the physics and the fill or batch cycle in fixed slices,
 * reading settings from the image on each one. Temperatures, seconds left and bushels live in
 * members at finer precision, and publish rounds them into the image through put, which skips
 * pinned bytes. A changed member therefore reaches the status frame only after the next publish.
 */
#include "sim/DryerModel.h"

#include "link/Crc16.h"
#include "link/DryerState.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace off = dryer::off;

namespace {

struct VariantInfo {
    const char* name;
    uint8_t modules;     // setupByte4: modules - 1
    uint8_t dryerType;   // dryerType225
    uint8_t sizeCode;    // setupByte7
    int fanHeaters;      // usual number
};

// Towers belong to the length family (high nibble 8, bit 7 one-module tower); the
// round bin to the model-numbered family (high nibble 2, bit 5 round bin).
constexpr VariantInfo kVariants[] = {
    {"tower1", 0, 0x80, 6, 2},
    {"tower2", 1, 0x80, 8, 3},
    {"tower3", 2, 0x80, 11, 6},
    {"roundbin", 0, 0x20, 1, 1},
};

// The enum value is the row number, so the rows of kVariants must stay in the order of
// DryerVariant.
const VariantInfo& info(DryerVariant v) { return kVariants[static_cast<int>(v)]; }

// setupByte7 code to dryer length in feet (length family).
constexpr int kLengthFeet[15] = {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 34, 36, 38, 40};
// Round bin unload capacity by model code, bushels per hour.
constexpr int kRoundBinCapacity[5] = {3000, 4000, 6400, 7000, 8000};

// Entry 0 is filler so that timer numbers 1 to 4 index directly; offset 0 is a header byte, so
// loops over these tables start at 1.
constexpr int kBatchRemaining[5] = {0, off::batchTimer1Remaining, off::batchTimer2Remaining, off::batchTimer3Remaining,
                                    off::batchTimer4Remaining};
constexpr int kBatchSetpoint[5] = {0, off::batchTimer1Setpoint, off::batchTimer2Setpoint, off::batchTimer3Setpoint,
                                   off::batchTimer4Setpoint};

// Tests whether two half-open byte ranges overlap, so an item that writes half of a field still
// counts. With first 10 and width 2, one byte at 11 matches (11 < 12 and 12 > 10), while one byte
// at 12 does not.
bool touches(uint16_t address, size_t count, int first, int width = 1)
{
    return address < first + width && address + static_cast<int>(count) > first;
}

int plenumIndex(int fanHeater) { return off::fanHeaterEntry(off::plenumSetpoint, fanHeater, 2); }

} // namespace

// The match is exact and case-sensitive, and *variant is left untouched when it fails. The bound 4
// has to grow with the table.
bool parseVariant(const std::string& name, DryerVariant* variant)
{
    for (int i = 0; i < 4; ++i) {
        if (name == kVariants[i].name) {
            *variant = static_cast<DryerVariant>(i);
            return true;
        }
    }
    return false;
}

const char* variantName(DryerVariant variant) { return info(variant).name; }

int fanHeaterCodeFor(int count)
{
    switch (count) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 6:
        return 4;
    default:
        return -1;
    }
}

int fanHeatersForCode(int code)
{
    // The array index is the code, so this must stay the inverse of fanHeaterCodeFor.
    static constexpr int counts[] = {1, 2, 3, 4, 6};
    return code >= 0 && code < 5 ? counts[code] : 0;
}

// The order matters: loadDefaults clears the whole image, so the configuration bytes must follow
// it, and the average below needs the fan/heater count that setVariant stores.
DryerModel::DryerModel(DryerVariant variant, int fanHeaters, uint32_t seed) : variant_(variant), rng_(seed)
{
    loadDefaults();
    setVariant(variant, fanHeaters);
    // Starts warm and slightly staggered: a setpoint of 180 gives 178 for the first fan/heater and
    // 173 for the sixth.
    for (int n = 1; n <= 6; ++n)
        plenumF_[n - 1] = static_cast<int16_t>(le16(plenumIndex(n))) - 1.0 - n;
    // Grain begins at the same fractions that stepGrain steers towards, so there is no warm-up
    // drift. With two fan/heaters the average is 177.5, which puts grainF_[0] at 60 + 117.5 * 0.4
    // = 107.
    const double plenum = averagePlenum();
    grainF_ = {kAmbientF + (plenum - kAmbientF) * 0.4, kAmbientF + (plenum - kAmbientF) * 0.55,
               kAmbientF + (plenum - kAmbientF) * 0.3};
    publish();
}

void DryerModel::loadDefaults()
{
    image_.fill(0);
    // Header: node 1 (Display I/O), then the frame length high byte first.
    image_[0] = 0x01;
    // 0x014B is 331, the full frame length including the two CRC bytes.
    image_[1] = 0x01;
    image_[2] = 0x4B;

    auto timer = [this](int offset, int minutes, int seconds) {
        image_[offset] = static_cast<uint8_t>(minutes);
        image_[offset + 1] = static_cast<uint8_t>(seconds);
    };
    timer(off::batchTimer1Setpoint, 60, 0);
    timer(off::batchTimer2Setpoint, 20, 0);
    timer(off::batchTimer3Setpoint, 10, 0);
    timer(off::batchTimer4Setpoint, 60, 0);
    timer(off::outOfGrainSetpoint, 8, 0);
    timer(off::loadDelaySetpoint, 1, 0);
    timer(off::unloadDelaySetpoint, 1, 0);
    timer(off::fanDelaySetpoint, 0, 3);
    timer(off::fanSetting269, 0, 0);
    // Counters hold plain seconds, so 60 minutes 0 seconds becomes 3600. This has to follow the
    // timer calls above, whose bytes it reads.
    for (int t = 1; t <= 4; ++t)
        batchRemaining_[t] = image_[kBatchSetpoint[t]] * 60 + image_[kBatchSetpoint[t] + 1];
    outOfGrainRemaining_ = 8 * 60;

    for (int n = 1; n <= 6; ++n) {
        // Only the low byte is written; the high byte keeps its zero from the fill, so le16 reads
        // 180.
        image_[plenumIndex(n)] = 180;
        image_[off::fanHeaterEntry(off::burnerDifferential, n, 1)] = 3;
    }
    image_[off::grainTempSetpoint] = 105;
    image_[off::grainTempSetpoint2] = 120;
    image_[off::grainTempSetpoint3] = 105;
    image_[off::plenumSetpointExtra1] = 160;
    image_[off::plenumSetpointExtra2] = 160;

    // High, main and low setpoints, and the knob's working copies of them.
    image_[off::meterRollSpeed + 1] = 80;
    image_[off::meterRollSpeed + 2] = 50;
    image_[off::meterRollSpeed + 3] = 20;
    image_[off::meterRollModeBits] = 1;
    image_[off::meterRollSetpoint] = 80;
    image_[off::meterRollSetpoint + 1] = 50;
    image_[off::meterRollSetpoint + 2] = 20;
    image_[off::plenumManagerMode] = 0x1A; // off, 60 minutes, 3 degrees

    image_[off::moistureControlMode] = 0x84; // advanced, automatic
    // High byte first and in tenths: 155 is 15.5 %.
    image_[off::moistureSetpoint] = 155 >> 8;
    image_[off::moistureSetpoint + 1] = 155 & 0xFF;
    image_[off::unloadRateMax + 1] = 100;
    image_[off::unloadRateMin + 1] = 10;
    image_[off::meterRollVoltage236] = 230;
    image_[off::meterRollVoltage237] = 20;
    image_[off::dryerStatus179] = 0x10; // load in automatic
    image_[off::setting289] = 1;        // data logger on
    image_[off::bushelSetup163] = 100;  // bushel count multiplier, 100 % (the dryer's range 50 to 150)
    loadSwitchDefaults();
}

void DryerModel::setVariant(DryerVariant variant, int fanHeaters)
{
    variant_ = variant;
    const VariantInfo& v = info(variant);
    image_[off::setupByte4] = v.modules;
    image_[off::dryerType225] = v.dryerType;
    image_[off::setupByte7] = v.sizeCode;
    // A count without a code, including the default 0, falls back to the variant's usual number.
    if (fanHeaterCodeFor(fanHeaters) < 0)
        fanHeaters = v.fanHeaters;
    setFanHeaters(fanHeaters);
    if (variant == DryerVariant::roundBin)
        image_[off::dryingMode] = 0; // a round bin has no staged batch
    // setFanHeaters has published already, but before the drying mode was cleared, so the derived
    // bytes are written again.
    publish();
}

bool DryerModel::setFanHeaters(int count)
{
    const int code = fanHeaterCodeFor(count);
    if (code < 0)
        return false;
    image_[off::fanHeaterCount] = static_cast<uint8_t>(code);
    publish();
    return true;
}

int DryerModel::fanHeaters() const { return fanHeatersForCode(byte(off::fanHeaterCount)); }

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never lands in
// the sign bit of an int.
uint32_t DryerModel::le32(int offset) const
{
    return static_cast<uint32_t>(byte(offset)) | static_cast<uint32_t>(byte(offset + 1)) << 8 |
           static_cast<uint32_t>(byte(offset + 2)) << 16 | static_cast<uint32_t>(byte(offset + 3)) << 24;
}

// Measured values go out through here so that pins hold. loadDefaults, applyItem, setBytes and
// setWarning write image_ directly and ignore pins. The offset is not range-checked.
void DryerModel::put(int offset, uint8_t value)
{
    if (!pinned_[static_cast<size_t>(offset)])
        image_[static_cast<size_t>(offset)] = value;
}

// Negative values come out as two's complement: -5 is stored as FB FF, which a reader casting to
// int16_t gets back as -5. Each byte obeys its own pin.
void DryerModel::putLe16(int offset, int value)
{
    put(offset, static_cast<uint8_t>(value & 0xFF));
    put(offset + 1, static_cast<uint8_t>((value >> 8) & 0xFF));
}

void DryerModel::putBe16(int offset, int value)
{
    put(offset, static_cast<uint8_t>((value >> 8) & 0xFF));
    put(offset + 1, static_cast<uint8_t>(value & 0xFF));
}

void DryerModel::applyItem(uint16_t address, const uint8_t* bytes, size_t count)
{
    // These three are read before the store below, because afterwards the old values are gone and
    // a change could not be detected.
    const uint8_t oldMode = byte(off::dryingMode);
    const int oldFanHeaters = fanHeaters();
    const uint8_t knobBits = byte(off::meterRollModeBits) & 0xC0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = address + i;
        // Bytes that fall on the header or beyond the last parameter are dropped one by one; the
        // rest of the item is still stored.
        if (at >= 3 && at <= static_cast<size_t>(off::lastByte))
            image_[at] = bytes[i];
    }

    auto seconds = [this](int offset) { return byte(offset) * 60 + byte(offset + 1); };

    // A new setpoint takes effect at once with a full first second. While loading, the fill phase
    // restarts too, so the old elapsed time does not cut it short.
    if (touches(address, count, off::outOfGrainSetpoint, 2)) {
        outOfGrainRemaining_ = seconds(off::outOfGrainSetpoint);
        outOfGrainClockMs_ = 0;
        if (loading_)
            phaseElapsed_ = 0.0;
    }
    for (int t = 1; t <= 4; ++t) {
        // A setpoint write reloads the timer without changing the stage; a running-value write
        // also makes its timer the active stage. When one item covers both, the running value is
        // applied second and wins.
        if (touches(address, count, kBatchSetpoint[t], 2))
            restartBatchTimer(t, seconds(kBatchSetpoint[t]), false);
        // The terminal restarts a stage by writing its running value.
        if (touches(address, count, kBatchRemaining[t], 2))
            restartBatchTimer(t, seconds(kBatchRemaining[t]), true);
    }
    // Only a real change of mode acts here, so writing the same mode again does not disturb a
    // batch in progress.
    if (touches(address, count, off::dryingMode) && byte(off::dryingMode) != oldMode) {
        if (byte(off::dryingMode) == 0) {
            batchStage_ = 0;
            for (int t = 1; t <= 4; ++t)
                batchRemaining_[t] = seconds(kBatchSetpoint[t]);
        } else if (batchStage_ == 0) {
            // Reached only with no stage active: a running value in the same item may have picked
            // one above, and that choice stands.
            startBatchStage(1);
        }
    }
    // Acts only when the count grows. The constructor warms all six entries, so without this an
    // added fan/heater would show up hot.
    if (touches(address, count, off::fanHeaterCount)) {
        // Fan/heaters that were not there before start cold.
        for (int n = oldFanHeaters + 1; n <= 6; ++n)
            plenumF_[n - 1] = kAmbientF;
    }
    if (touches(address, count, off::counterControl) && (byte(off::counterControl) & 0x08))
        bushelUnits_ = 0.0;
    if (touches(address, count, off::autoStartBits)) {
        switch (autoStart_.onAutoStartBits(byte(off::autoStartBits), fanHeaters())) {
        case AutoStartModel::Event::started:
            // The dryer brings itself up, taking the incoming moisture it was told to assume.
            running_ = true;
            // Tenths of a percent, low byte first, unlike the published moisture values: 250
            // assumes 25.0 %. Zero keeps the current moisture.
            if (const uint16_t assumed = le16(off::autoStartMoistureIn); assumed > 0)
                moistureIn_ = assumed / 10.0;
            break;
        case AutoStartModel::Event::cancelled:
            running_ = false;
            break;
        default:
            break;
        }
    }
    applySettingItem(address, count, knobBits);
    publish();
}

// The seconds byte may exceed 59: 1 minute 90 seconds arrives as 150 and is published as 2:30. The
// sub-second clock restarts only for the active stage, so reloading an idle timer does not
// lengthen the current one.
void DryerModel::restartBatchTimer(int timer, int secs, bool makeActive)
{
    batchRemaining_[timer] = secs;
    if (makeActive && byte(off::dryingMode) != 0)
        batchStage_ = timer;
    if (batchStage_ == timer)
        batchClockMs_ = 0;
}

// Reloads all four timers, so a finished one shows its setpoint again instead of zero.
void DryerModel::startBatchStage(int timer)
{
    for (int t = 1; t <= 4; ++t)
        batchRemaining_[t] = byte(kBatchSetpoint[t]) * 60 + byte(kBatchSetpoint[t] + 1);
    batchStage_ = timer;
    batchClockMs_ = 0;
}

// The cycle is 1, 2, 3 and back to 1, or 1, 4, 2, 3 when bit 1 of modeBits257 is set. The bit is
// read when a stage ends, so a change made during stage 1 counts for that same batch.
int DryerModel::nextBatchStage(int timer) const
{
    const bool twoStage = byte(off::modeBits257) & 0x02;
    switch (timer) {
    case 1:
        return twoStage ? 4 : 2;
    case 4:
        return 2;
    case 2:
        return 3;
    default:
        return 1;
    }
}

void DryerModel::setRunning(bool running)
{
    running_ = running;
    publish();
}

void DryerModel::setWarning(uint8_t node, uint8_t code)
{
    image_[off::warningNode] = node;
    image_[off::warningCode] = code;
}

// All or nothing: offset 328 takes one byte, but two would run into the CRC and are refused. The
// negative check comes first because adding count makes the sum unsigned. Unlike applyItem this
// triggers no reaction, and an unpinned measured byte lasts only until the next publish.
bool DryerModel::setBytes(int offset, const uint8_t* bytes, size_t count, bool pin)
{
    if (offset < 0 || offset + count > kFrameSize - 2 || count == 0)
        return false;
    for (size_t i = 0; i < count; ++i) {
        image_[static_cast<size_t>(offset) + i] = bytes[i];
        if (pin)
            pinned_[static_cast<size_t>(offset) + i] = true;
    }
    return true;
}

// The pinned value stays in the image until something writes it again.
void DryerModel::unpin(int offset, size_t count)
{
    for (size_t i = 0; i < count && offset + i < kFrameSize; ++i)
        pinned_[static_cast<size_t>(offset) + i] = false;
}

void DryerModel::unpinAll() { pinned_.fill(false); }

// Draws from the same generator as the fill phase lengths, so adding or reordering draws changes
// what a given seed produces.
double DryerModel::noise(double amplitude)
{
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    return d(rng_);
}

double DryerModel::averagePlenum() const
{
    // An unknown code counts as zero fan/heaters; the minimum of one avoids dividing by zero.
    const int count = std::max(1, fanHeaters());
    double sum = 0.0;
    for (int n = 1; n <= count; ++n)
        sum += plenumF_[n - 1];
    return sum / count;
}

// Bit 7 wins over bit 5 when both are set. Size code 6 is 20 feet, giving about 2812 bushels per
// hour; a code beyond its table falls back to 4000 for the round bin or to 20 feet.
double DryerModel::capacityBph() const
{
    const int code = byte(off::setupByte7);
    if (byte(off::dryerType225) & 0x20 && !(byte(off::dryerType225) & 0x80))
        return code < 5 ? kRoundBinCapacity[code] : 4000.0;
    const int feet = code < 15 ? kLengthFeet[code] : 20;
    return feet * 140.6202;
}

void DryerModel::advance(double seconds)
{
    // Time passed while frozen is not saved up, so unfreezing causes no jump.
    if (frozen_ || seconds <= 0.0)
        return;
    // Fixed steps of whole milliseconds: the burners cycle the same however often we
    // are called, and timers count exact seconds.
    constexpr int kStepMs = 100;
    // A remainder below one step waits for the next call: 0.25 s runs two steps and leaves 50 ms.
    pendingMs_ += std::llround(seconds * 1000.0);
    while (pendingMs_ >= kStepMs) {
        step(kStepMs);
        pendingMs_ -= kStepMs;
    }
    publish();
}

void DryerModel::step(int ms)
{
    const double dt = ms / 1000.0;
    autoStart_.advance(dt, byte(off::warningNode) != 0);
    const bool batch = byte(off::dryingMode) != 0;
    // Catches a batch mode that was set by a raw write, which does not pass through applyItem.
    if (running_ && batch && batchStage_ == 0)
        startBatchStage(1);
    const bool heating = running_ && (!batch || batchStage_ == 1 || batchStage_ == 4);
    // Plenums, grain and moisture run in this order because the later two use the fresh plenum
    // temperatures. Plenums and grain also step while stopped, which lets the dryer cool down.
    stepPlenums(dt, heating);
    stepGrain(dt);
    if (running_) {
        stepMoisture(dt);
        if (batch)
            stepBatch(ms);
        else
            stepFill(ms);
        const bool unloading = !batch || batchStage_ == 3;
        if (unloading) {
            // Bushels per hour times seconds gives bushels x 3600: 2812 for 10 s adds 28120, about
            // 7.8 bushels. A batch unloads at full capacity regardless of the meter-roll speed.
            const double bph = batch ? capacityBph() : capacityBph() * speedPercent_ / 100.0;
            bushelUnits_ += bph * dt;
        }
    }
    // Repeated on each step, so the counter stays at zero for as long as the bit remains set.
    if (byte(off::counterControl) & 0x08)
        bushelUnits_ = 0.0;
    // Wraps at 2^32 like the four-byte counter. Without it the cast in publish could exceed
    // uint32_t, which is undefined for a double.
    bushelUnits_ = std::fmod(bushelUnits_, 4294967296.0);
}

void DryerModel::stepPlenums(double dt, bool heating)
{
    const int count = fanHeaters();
    for (int n = 1; n <= 6; ++n) {
        double& t = plenumF_[n - 1];
        bool& on = burner_[n - 1];
        if (n > count) {
            on = false;
            highFire_[n - 1] = false;
            t = kAmbientF;
            continue;
        }
        int setpointOffset = plenumIndex(n);
        // In low heat the first two fan/heaters take the extra setpoints, crosswise: 1 uses Extra2
        // and 2 uses Extra1. The others keep their own.
        if (batchStage_ == 4 && n <= 2)
            setpointOffset = n == 1 ? off::plenumSetpointExtra2 : off::plenumSetpointExtra1;
        const double sp = static_cast<int16_t>(le16(setpointOffset));
        // With setpoint 180 and differential 3 the burner lights below 178.5 and goes out above
        // 181.5; in between it keeps its state. A differential of 0 counts as 1, so the band never
        // closes.
        const double diff = std::max<int>(1, byte(off::fanHeaterEntry(off::burnerDifferential, n, 1)));
        // The burner lights below the band around the setpoint and goes out above it.
        if (!heating)
            on = false;
        else if (t < sp - diff / 2.0)
            on = true;
        else if (t > sp + diff / 2.0)
            on = false;
        // High fire needs a gap of two differentials, here below 174.
        highFire_[n - 1] = on && t < sp - 2.0 * diff;
        // No two burners are quite alike.
        const double heat = (on ? (highFire_[n - 1] ? 7.0 : 3.5) : 0.0) * (1.0 + 0.04 * (n - 1));
        // Loss grows with the distance from ambient: at 180 it is 1.8 degrees per second, which
        // low fire at 3.5 still outruns.
        const double loss = (t - kAmbientF) * 0.015;
        t += (heat - loss) * dt;
    }
}

// Each zone closes dt/90 of its gap, a lag of about 90 seconds. The three fractions must match
// those in the constructor.
void DryerModel::stepGrain(double dt)
{
    const double plenum = averagePlenum();
    const double targets[3] = {kAmbientF + (plenum - kAmbientF) * 0.4, kAmbientF + (plenum - kAmbientF) * 0.55,
                               kAmbientF + (plenum - kAmbientF) * 0.3};
    for (int i = 0; i < 3; ++i)
        grainF_[i] += (targets[i] - grainF_[i]) * dt / 90.0;
}

void DryerModel::stepMoisture(double dt)
{
    // Incoming moisture wanders around 20 %.
    moistureIn_ += noise(0.02) * std::sqrt(dt * 10.0) + (20.0 - moistureIn_) * 0.001 * dt;
    // Keeps the random walk within bounds. Its noise scales with the square root of dt, so the
    // spread over time does not depend on the step size.
    moistureIn_ = std::clamp(moistureIn_, 14.0, 30.0);

    const uint8_t mc = byte(off::moistureControlMode);
    const double setpoint = be16(off::moistureSetpoint) / 10.0;
    // Needs both bit 7 and a nonzero mode in the low three bits: the default 0x84 qualifies, 0x80
    // does not.
    const bool automatic = (mc & 0x80) && (mc & 0x07) != 0;
    if (automatic) {
        // Grain drier than the setpoint: unload faster.
        speedPercent_ += (setpoint - moistureOut_) * 0.05 * dt;
    } else {
        speedPercent_ = std::min<double>(100.0, byte(off::meterRollSetpoint + 1));
    }
    double low = 1.0, high = 100.0;
    const int minRate = be16(off::unloadRateMin), maxRate = be16(off::unloadRateMax);
    // The stored limits count only when they form a valid range; otherwise 1 to 100 applies,
    // because std::clamp requires low <= high. They bind the manual speed as well.
    if (minRate > 0 && minRate <= maxRate && maxRate <= 100) {
        low = minRate;
        high = maxRate;
    }
    speedPercent_ = std::clamp(speedPercent_, low, high);

    // Slower unloading dries longer: a plenum of 180 at 50 % removes 6 points, at 100 % only 3.
    // The floor of 5 keeps very low speeds from inflating the result.
    const double removal = std::max(0.0, 0.05 * (averagePlenum() - kAmbientF) * 50.0 / std::max(speedPercent_, 5.0));
    const double target = std::max(8.0, moistureIn_ - removal);
    moistureOut_ += (target - moistureOut_) * dt / 240.0;
}

void DryerModel::stepFill(int ms)
{
    const int setpoint = byte(off::outOfGrainSetpoint) * 60 + byte(off::outOfGrainSetpoint + 1);
    phaseElapsed_ += ms / 1000.0;
    if (loading_) {
        outOfGrainClockMs_ += ms;
        while (outOfGrainClockMs_ >= 1000) {
            outOfGrainClockMs_ -= 1000;
            // The phase normally ends first; if the timer reaches zero before that, the load ends
            // in the same way. A setpoint of 0 ends it on the first step.
            if (outOfGrainRemaining_ > 0)
                --outOfGrainRemaining_;
        }
        // Full: the fill stops and the timer waits at its setpoint for the next load.
        if (phaseElapsed_ >= phaseLength_ || outOfGrainRemaining_ == 0) {
            loading_ = false;
            phaseElapsed_ = 0.0;
            std::uniform_real_distribution<double> d(120.0, 240.0);
            phaseLength_ = d(rng_);
            outOfGrainRemaining_ = setpoint;
        }
    } else {
        // Follows the setpoint while idle, so the next load starts from its current value.
        outOfGrainRemaining_ = setpoint;
        if (phaseElapsed_ >= phaseLength_) {
            loading_ = true;
            phaseElapsed_ = 0.0;
            outOfGrainClockMs_ = 0;
            std::uniform_real_distribution<double> d(0.2, 0.6);
            // A load takes 20 to 60 % of the setpoint, at least 10 seconds: the default 480 gives
            // 96 to 288.
            phaseLength_ = std::max(10.0, setpoint * d(rng_));
        }
    }
}

// Expects batchStage_ to be 1 to 4, which step ensures by starting stage 1 first.
void DryerModel::stepBatch(int ms)
{
    batchClockMs_ += ms;
    while (batchClockMs_ >= 1000) {
        batchClockMs_ -= 1000;
        int& remaining = batchRemaining_[batchStage_];
        if (remaining > 0)
            --remaining;
        // Checked once per second, so a stage set to 0 still lasts one second, and startBatchStage
        // zeroes the clock, which ends the loop.
        if (remaining == 0) {
            if (batchStage_ == 3) {
                // The count lives only in the image, so a written value becomes the new base;
                // after 65535 it returns to 0.
                const int count = (be16(off::batchCounter) + 1) & 0xFFFF;
                putBe16(off::batchCounter, count);
            }
            startBatchStage(nextBatchStage(batchStage_));
        }
    }
}

void DryerModel::publish()
{
    const bool batch = byte(off::dryingMode) != 0;
    const bool unloading = running_ && (!batch || batchStage_ == 3) && autoStart_.unloadStarted();
    const bool filling = running_ && !batch && loading_;

    for (int t = 1; t <= 4; ++t) {
        // 255:59 is the most a minutes byte and a seconds byte can show; 3599 comes out as 59:59.
        const int r = std::clamp(batchRemaining_[t], 0, 255 * 60 + 59);
        put(kBatchRemaining[t], static_cast<uint8_t>(r / 60));
        put(kBatchRemaining[t] + 1, static_cast<uint8_t>(r % 60));
    }
    put(off::batchTimer1State, batchStage_ == 1 && running_ ? 0x01 : 0x00);
    put(off::batchTimer2State, batchStage_ == 2 && running_ ? 0x01 : 0x00);
    put(off::batchTimer3State, batchStage_ == 3 && running_ ? 0x01 : 0x00);

    const int oog = std::clamp(outOfGrainRemaining_, 0, 255 * 60 + 59);
    put(off::outOfGrainRemaining, static_cast<uint8_t>(oog / 60));
    put(off::outOfGrainRemaining + 1, static_cast<uint8_t>(oog % 60));
    put(off::outOfGrainState, filling ? 0x01 : 0x00);
    put(off::timerRunBits, static_cast<uint8_t>((filling ? 0x80 : 0x00) | (unloading ? 0x08 : 0x00)));

    const int count = fanHeaters();
    for (int n = 1; n <= 6; ++n) {
        const bool present = n <= count;
        putLe16(off::fanHeaterEntry(off::plenumTemp, n, 2), present ? static_cast<int>(std::lround(plenumF_[n - 1])) : 0);
        // This local hides the info() lookup inside the loop. High fire is reported in the status
        // byte only.
        uint8_t info = 0, status = 0;
        if (present && running_ && autoStart_.unitStarted(n)) {
            info = 0x01;
            status = 0x01;
            if (burner_[n - 1]) {
                info |= 0x02;
                status |= 0x02;
                if (highFire_[n - 1])
                    status |= 0x04;
            }
        }
        put(off::fanHeaterEntry(off::fanHeaterInfo131, n, 1), info);
        put(off::fanHeaterEntry(off::fanHeaterStatus, n, 1), status);
    }
    putLe16(off::grainTemp + 4, static_cast<int>(std::lround(grainF_[0])));
    putLe16(off::grainTemp + 2, static_cast<int>(std::lround(grainF_[1])));
    putLe16(off::grainTemp, static_cast<int>(std::lround(grainF_[2])));

    const int speed = running_ && unloading ? static_cast<int>(std::lround(speedPercent_)) : 0;
    // Only this first byte is measured; the three after it hold the speed setpoints and must not
    // be overwritten.
    put(off::meterRollSpeed, static_cast<uint8_t>(speed));
    put(off::value245, static_cast<uint8_t>(speed));
    putBe16(off::value197, static_cast<int>(std::lround(speed * 3.5)));

    const uint32_t counter = static_cast<uint32_t>(bushelUnits_);
    for (int i = 0; i < 4; ++i)
        put(off::totalBushelCounter + i, static_cast<uint8_t>(counter >> (8 * i)));

    uint8_t s171 = running_ ? 0x48 : 0xA0; // running with moisture averaging, or standing
    // Running gives 0x48 while filling and 0xC8 otherwise.
    if (running_ && !filling)
        s171 |= 0x80;
    put(off::dryerStatus171, s171);
    put(off::dryerStatus172, unloading ? 0x01 : 0x00);
    const int bph = unloading ? static_cast<int>(std::lround(batch ? capacityBph() : capacityBph() * speedPercent_ / 100.0)) : 0;
    putBe16(off::bushelsPerHour, bph);
    // Replaces bit 6 alone and carries over the other bits from the image.
    put(off::dryerStatus188, static_cast<uint8_t>((byte(off::dryerStatus188) & ~0x40) | (running_ ? 0x40 : 0x00)));

    putBe16(off::moistureOut, static_cast<int>(std::lround(moistureOut_ * 10.0)));
    putBe16(off::moistureIn, static_cast<int>(std::lround(moistureIn_ * 10.0)));
    putBe16(off::dischargeGrainTemp, static_cast<int>(std::lround(grainF_[0] * 10.0)));
    putBe16(off::value195, 650);
    // Passing put as the writer makes the auto-start bytes respect pins too.
    autoStart_.publish([this](int offset, uint8_t value) { put(offset, value); },
                       [this](int offset) { return byte(offset); });
    publishDiagnostics();
}

// out must have room for 331 bytes: 329 from the image and the CRC behind them.
void DryerModel::statusFrame(uint8_t* out) const
{
    std::copy(image_.begin(), image_.begin() + 329, out);
    dryer::appendCrc(out, 329);
}

} // namespace sim
