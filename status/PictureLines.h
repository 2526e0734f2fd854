#pragma once
// The lines that the dryer picture's value overlays share. Language texts come by
// number from the string table; the number formats are screen/Helpers.h's.
#include "status/PictureView.h"

#include "screen/Helpers.h"

#include <QColor>
#include <QString>

#include <array>

namespace status {

// The selected grain temperature (degrees F) by `grainTempSelect`: 0 bytes 93-94,
// 1 bytes 91-92, 2 bytes 89-90; any other selector reads the first sensor.
int selectedGrainTemperature(const dryer::DryerState& s);

struct ColouredText {
    QString text;
    QColor colour;
};

QString modeNameLine(const dryer::DryerState& s);
ColouredText dryingStateLine(const dryer::DryerState& s);
QString stageLine(const dryer::DryerState& s);
QString meterRollSpeedLine(const dryer::DryerState& s);
QString capacityLine(const dryer::DryerState& s, bool si);
QString totalBushelsLine(const dryer::DryerState& s, bool si);
QString grainOutLine(const dryer::DryerState& s, bool si);
QString moistureOutLine(const dryer::DryerState& s);
QString optionTextLine(const dryer::DryerState& s);
QString averageLine(const MoistureAverage& m);
QString moistureSetpointLine(const dryer::DryerState& s);
std::array<QString, 2> batchValueLines(const dryer::DryerState& s);
// "<string 296> <batchCounter>".
QString batchCounterLine(const dryer::DryerState& s);

// The mode tests that make the big value a grain temperature.
bool temperatureControlT1(const dryer::DryerState& s);
bool temperatureControlT2(const dryer::DryerState& s);

} // namespace status
