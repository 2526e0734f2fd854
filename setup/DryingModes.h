/*
 * Declares the logic behind three settings dialogs and the control ids each one uses. Each class
 * overrides the same three entry points of SettingsLogic, for opening, for a pressed control and
 * for refreshing. None of the classes adds a data member, so whatever a dialog keeps between those
 * calls lies in the base class or in the state it works on.
 */
#pragma once
// The drying mode selection (dialog 512), the continuous flow setup (515) and the
// staged batch setup (516).
#include "setup/SettingsDialog.h"

namespace setup {

namespace dryingModeId {
// Ids are unique only within one dialog. 1046, for example, is a radio in all three namespaces but
// a different one each time, so an id must be taken from the namespace of the dialog that is open.
constexpr int continuousFlow = 1298, stagedBatch = 1299;
constexpr int continuousFlowRadio = 1297, stagedBatchRadio = 1046;
constexpr int moistureControlSetup = 1300;
constexpr int help = 1009, accept = 1008;
} // namespace dryingModeId

namespace flowId {
constexpr int schemeGroup = 1375, temperature = 1308, moisture = 1309, temperatureRadio = 1310, moistureRadio = 1311;
constexpr int safetyGroup = 1376, safetyToggle = 1326, maxGrainTemp = 1325, maxGrainTempField = 1330;
constexpr int tempGroup = 1320, twoSpeed = 1312, tempFiveSpeed = 1313, twoSpeedRadio = 1046, tempFiveSpeedRadio = 1047;
constexpr int moistureGroup = 1321, variable = 1314, moistureFiveSpeed = 1315, variableRadio = 1048,
              moistureFiveSpeedRadio = 1050;
constexpr int fiveSpeedGroup = 1322, autoCentering = 1316, fiveSpeedSetup = 1317, autoCenteringRadio = 1051;
constexpr int sensorGroup = 1323, sensorSelect = 1333, sensorEnabled = 1334, sensorDisabled = 1049;
constexpr int moistureToTemp = 1318, unused1410 = 1410;
constexpr int help = 1009, accept = 1008;
} // namespace flowId

namespace batchId {
constexpr int criteriaGroup = 1396, time = 1311, temperature = 1312, moisture = 1045;
constexpr int timeRadio = 1046, temperatureRadio = 1047, moistureRadio = 1048, explanation = 1148;
constexpr int safetyGroup = 1397, safetyToggle = 1321, maxTime = 1319, maxTimeField = 1146, maxGrainTemp = 1320,
              maxGrainTempField = 1147;
constexpr int tempGroup = 1323, single = 1313, dual = 1314, singleRadio = 1049, dualRadio = 1050, note1 = 1398,
              note2 = 1399;
constexpr int moistureGroup = 1324, full = 1315, twoThirds = 1316, half = 1317, fullRadio = 1051,
              twoThirdsRadio = 1052, halfRadio = 1053;
constexpr int help = 1009, accept = 1008;
} // namespace batchId

// A const object at namespace scope has internal linkage by default; extern lets one definition
// serve every file that includes this header.
extern const DialogTemplate kDryingModeSelection;
extern const DialogTemplate kContinuousFlowSetup;
extern const DialogTemplate kStagedBatchSetup;

class DryingModeSelection : public SettingsLogic {
public:
    using SettingsLogic::SettingsLogic;
    void open() override;
    void command(int id) override;
    void refresh() override;

private:
    void compareAndQueueAll();
};

class ContinuousFlowSetup : public SettingsLogic {
public:
    using SettingsLogic::SettingsLogic;
    void open() override;
    void command(int id) override;
    void refresh() override;

private:
    void setScheme(int scheme);
    void showScheme(int scheme);
};

// The text of field 1148 for the criteria bits of modeBits257.
int stagedBatchExplanation(uint8_t modeBits257);

class StagedBatchSetup : public SettingsLogic {
public:
    using SettingsLogic::SettingsLogic;
    void open() override;
    void command(int id) override;
    void refresh() override;

private:
    // The criteria are separate bits, so several of these three tests can be true at once, and
    // code that picks a case must allow for combinations.
    bool hasTime() const { return pe(dryer::off::modeBits257) & dryer::bits::modeBits257::timeCriterion; }
    bool hasTemperature() const { return pe(dryer::off::modeBits257) & dryer::bits::modeBits257::temperatureCriterion; }
    bool hasMoisture() const { return pe(dryer::off::modeBits257) & dryer::bits::modeBits257::moistureCriterion; }
    // This reads a different byte from the criteria tests, so a change of criteria leaves its
    // answer alone.
    bool safety() const { return pe(dryer::off::userOptions) & dryer::bits::userOptions::safetyEnabled; }
    bool severalFanHeaters() const;
    void setOptionsEnabled(bool temperatureOptions);
    void markSingle();
    void heat(uint8_t heatBit);
    void safetyControls();
};

} // namespace setup
