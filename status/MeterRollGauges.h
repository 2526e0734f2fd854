#pragma once
// The meter-roll speed gauges of dialog 166: vertical bars of the setpoints being
// edited (the pending image's bytes 159 to 162), in the dialog's client pixels.
#include "screen/Draw.h"

#include "link/DryerState.h"

namespace status {

enum class GaugeVariant : uint8_t { singleMain, lowAndHigh, singleHigh, automaticMain, threeSetpoints };
enum class GaugePosition : uint8_t { left, middle, right };

// Where the top of a gauge's bar is for a setpoint: 350 for 0, 50 for 100. Values above
// 100 (from a faulty frame) fill the tube and no more.
int gaugeBarTop(int value);
// The x of a gauge's bar centre.
int gaugeCentre(GaugePosition position);

// One gauge. A grey gauge draws its bar in grey, selected or not.
screen::DrawList meterRollGauge(GaugePosition position, int value, bool selected, bool grey);

// The gauges and titles of a variant (`greyed` as the dialog decides it).
screen::DrawList meterRollGauges(GaugeVariant variant, const dryer::DryerState& s, bool greyed);

} // namespace status
