#pragma once
// The rules that decide what the main window shows, as functions of DryerState, so
// they can be checked case by case without a window.
#include <QRect>

#include <cstdint>

namespace dryer {
struct DryerState;
struct DecoderState;
} // namespace dryer

namespace shell {

// Which windows the right-hand panel shows (the graph's drawing child goes with the
// graph window).
struct RightPanel {
    bool graph;
    bool statusChart;
    bool plenumView;
    bool batchWindow;
    bool operator==(const RightPanel&) const = default;
};

RightPanel rightPanelFor(uint8_t dryingMode, uint8_t graphViewSelected);

// The main button row: buttons 0 TIMERS, 1 TEMPS, 2 SETUP, 3 VIEW, 4 moisture control.
enum MainButton { timersButton, tempsButton, setupButton, viewButton, moistureButton, qsButton };
constexpr int kMainButtonIds[] = {0x8801, 0x8802, 0x8803, 0x8804, 0x8805, 0x9093};
QRect mainButtonRect(int button, bool autoStartOn);
inline bool autoStartOn(uint8_t autoStartBits) { return (autoStartBits & 0x01) != 0; }

// What the moisture-control button does, as decided from the state at the press.
struct MoistureDecision {
    enum Action {
        nothing,
        stop,                    // the button is locked
        moistureSetpointDialog,  // dialog 225
        temperatureScreen,       // as TEMPS does
        editGrainTemp,           // offset 149
        editGrainTemp3Then2,     // offsets 153, then 151
        askLearningThenSetpoint, // the learning-period question, on Yes dialog 225
    };
    bool offerMeterRollDialog; // ask first whether to open dialog 166
    Action action;
    bool operator==(const MoistureDecision&) const = default;
};

MoistureDecision decideMoistureControl(const dryer::DryerState& state, const dryer::DecoderState& decoder);

// The moisture control is still learning: the meter roll runs and bit 2 of byte 179.
bool moistureControlLearning(const dryer::DryerState& state);

} // namespace shell
