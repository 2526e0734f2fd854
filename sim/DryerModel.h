#pragma once
// The Display I/O's parameter image and a small model of a running dryer.
//
// The image is what goes out in every status frame (bytes 3 to 328, same offsets as
// DryerState). Command items are stored in it as received and so echo back; the model
// writes only the values a dryer measures or counts (temperatures, moisture, timers
// that run, counters, status bits) and reads the settings from the image, so a
// setting the terminal writes acts on the model at once.
#include "sim/AutoStartModel.h"
#include "sim/DiagnosticsModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sim {

enum class DryerVariant { tower1, tower2, tower3, roundBin };

bool parseVariant(const std::string& name, DryerVariant* variant);
const char* variantName(DryerVariant variant);

// fanHeaterCount codes: 0 = one, 1 = two, 2 = three, 3 = four, 4 = six fan/heaters.
int fanHeaterCodeFor(int count); // -1 for a count that has no code
int fanHeatersForCode(int code); // 0 for an unknown code

class DryerModel {
public:
    static constexpr size_t kFrameSize = 331;
    static constexpr double kAmbientF = 60.0;

    // fanHeaters 0 takes the variant's usual number.
    explicit DryerModel(DryerVariant variant = DryerVariant::tower1, int fanHeaters = 0, uint32_t seed = 1);

    // Switches the dryer's configuration bytes (modules, type, fan/heaters, size);
    // the operator's other settings stay.
    void setVariant(DryerVariant variant, int fanHeaters = 0);
    DryerVariant variant() const { return variant_; }
    // False for a count without a code (valid: 1, 2, 3, 4, 6).
    bool setFanHeaters(int count);
    int fanHeaters() const;

    // Stores one command item and lets the model react to it.
    void applyItem(uint16_t address, const uint8_t* bytes, size_t count);

    // The knob on the control panel: "up|down [STEPS]" moves the selected meter-roll
    // setpoint, "select" picks the next one (low, main, high). Answers "ok ..." or
    // "error ...".
    std::string knob(const std::vector<std::string>& args);
    // The operator's settings as the dryer holds them, one "ok name=value ..." line.
    std::string settingsReport() const;

    // Runs the model for the given time (seconds of dryer time).
    void advance(double seconds);

    void setRunning(bool running);
    bool running() const { return running_; }
    // A frozen model changes nothing by itself; items are still stored.
    void setFrozen(bool frozen) { frozen_ = frozen; }
    bool frozen() const { return frozen_; }

    // warningNode and warningCode; (0, 0) clears.
    void setWarning(uint8_t node, uint8_t code);

    // Raw writes from the control input. Pinned bytes are left alone by the model
    // until unpinned (items from the terminal still write them).
    bool setBytes(int offset, const uint8_t* bytes, size_t count, bool pin);
    void unpin(int offset, size_t count);
    void unpinAll();

    uint8_t byte(int offset) const { return image_[static_cast<size_t>(offset)]; }
    uint16_t le16(int offset) const { return static_cast<uint16_t>(byte(offset) | byte(offset + 1) << 8); }
    uint16_t be16(int offset) const { return static_cast<uint16_t>(byte(offset) << 8 | byte(offset + 1)); }
    uint32_t le32(int offset) const;
    const std::array<uint8_t, kFrameSize>& image() const { return image_; }

    // The status frame: header, image bytes 3 to 328, CRC low byte first.
    void statusFrame(uint8_t* out) const;

    // The service commands of DiagnosticsModel.h; false when args is none of them.
    bool diagnosticsCommand(const std::vector<std::string>& args, std::string* answer);
    // The meter-roll output in volts as the board drives it.
    double outputVolts() const;

    // Model internals that tests and the control input look at.
    double plenumTemperature(int fanHeater) const { return plenumF_[fanHeater - 1]; }
    bool burnerOn(int fanHeater) const { return burner_[fanHeater - 1]; }
    double meterRollPercent() const { return speedPercent_; }
    int batchStage() const { return batchStage_; } // 0 = not batch drying
    const AutoStartModel& autoStart() const { return autoStart_; }
    bool loading() const { return loading_; }

private:
    void loadDefaults();
    // The dryer's side of the settings items (modes, burners, unload rates, meter roll).
    void applySettingItem(uint16_t address, size_t count, uint8_t knobBitsBefore);
    void put(int offset, uint8_t value);
    void putLe16(int offset, int value);
    void putBe16(int offset, int value);
    void step(int ms);
    void stepPlenums(double dt, bool heating);
    void stepGrain(double dt);
    void stepMoisture(double dt);
    void stepFill(int ms);
    void stepBatch(int ms);
    void publish();
    void publishDiagnostics();
    void loadSwitchDefaults();
    void restartBatchTimer(int timer, int seconds, bool makeActive);
    void startBatchStage(int timer);
    int nextBatchStage(int timer) const;
    double averagePlenum() const;
    double capacityBph() const;
    double noise(double amplitude);

    std::array<uint8_t, kFrameSize> image_{};
    std::array<bool, kFrameSize> pinned_{};
    DryerVariant variant_;
    bool running_ = true;
    bool frozen_ = false;
    std::mt19937 rng_;

    std::array<double, 6> plenumF_{};
    std::array<bool, 6> burner_{};
    std::array<bool, 6> highFire_{};
    std::array<double, 3> grainF_{}; // as bytes 93, 91, 89 (grainTempSelect 0, 1, 2)
    double moistureIn_ = 20.0;
    double moistureOut_ = 15.5;
    double speedPercent_ = 50.0;
    double bushelUnits_ = 0.0; // totalBushelCounter, bushels x 3600

    // Continuous flow fill cycle: the out-of-grain timer runs while the fill calls
    // for grain, and stops when the dryer is full.
    bool loading_ = true;
    double phaseElapsed_ = 0.0;
    double phaseLength_ = 90.0;
    int outOfGrainRemaining_ = 0;
    int outOfGrainClockMs_ = 0;

    // Staged batch: 1 dry (high heat), 4 low heat, 2 cool, 3 unload.
    int batchStage_ = 0;
    std::array<int, 5> batchRemaining_{}; // seconds, indexed by timer number
    int batchClockMs_ = 0;
    int64_t pendingMs_ = 0;

    AutoStartModel autoStart_;
    DiagnosticsState diag_;
};

} // namespace sim
