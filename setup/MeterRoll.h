#pragma once
// The meter-roll speed setpoints (dialog 166), shown as gauges while the operator turns
// the knob on the control panel, or set from the screen while the diagnostics hand the
// setpoints to the terminal.
#include "setup/SettingsDialog.h"

#include "status/MeterRollGauges.h"

#include <optional>

namespace setup {

namespace meterRollId {
constexpr int accept = 1043, cancel = 1044, increase = 1047, decrease = 1046, select = 1048;
constexpr int mode = 1049, oneSpeedRadio = 1221, twoSpeedRadio = 1222, speedGroup = 1234, modeGroup = 1226;
} // namespace meterRollId

extern const DialogTemplate kMeterRollSpeed;

// What the dialog draws for the dryer's moisture-control mode and drying mode.
struct MeterRollLayout {
    std::optional<status::GaugeVariant> gauges; // none for schemes without a meter roll
    bool greyed = false;
    enum class Mode : uint8_t { unchanged, hidden, oneSpeed, twoSpeeds, trackingOn, trackingOff } mode = Mode::unchanged;
};
MeterRollLayout meterRollLayout(uint8_t moistureControlMode, uint8_t dryingMode, uint8_t meterRollStatus);

// High and low of +/- 15 % tracking of the main setpoint.
int trackingHigh(int main);
int trackingLow(int main);

class MeterRollSpeed : public SettingsLogic {
public:
    MeterRollSpeed(dryer::DryerState& state, SettingsHost& host);
    ~MeterRollSpeed() override;
    void open() override;
    void command(int id) override;
    void refresh() override;
    screen::DrawList drawing() const override;

private:
    // The control mode as it stands: the operator's change until the dryer echoes it.
    uint8_t controlMode() const;
    void stepSelection();
    bool screenControl() const;
    bool stepNextPaint_ = false;
};

} // namespace setup
