#pragma once
// Burner mode per fan/heater (dialog 177), burner differential per plenum (170) and the
// plenum temperature manager (514).
#include "setup/SettingsDialog.h"

#include <array>

namespace setup {

namespace burnerModeId {
// Per fan/heater 1 to 6 (index 0 to 5).
constexpr int select[6] = {1090, 1091, 1092, 1093, 1094, 1095};
constexpr int hiLo[6] = {1045, 1048, 1051, 1054, 1057, 1060};
constexpr int onOff[6] = {1046, 1049, 1052, 1055, 1058, 1061};
constexpr int automatic[6] = {1047, 1050, 1053, 1056, 1059, 1062};
constexpr int group[6] = {1370, 1369, 1368, 1367, 1366, 1365};
constexpr int allHiLo = 1064, allOnOff = 1065, allAuto = 1066, accept = 1044, cancel = 1063;
} // namespace burnerModeId

namespace differentialId {
// Plenum 1 to 6, and the steps of 1 to 5 degrees.
constexpr int plenum[6] = {1092, 1090, 1088, 1105, 1104, 1103};
constexpr int step[5] = {1102, 1101, 1100, 1099, 1098};
constexpr int help = 1094, accept = 1108;
} // namespace differentialId

namespace plenumManagerId {
constexpr int onOff = 1304, onRadio = 1305, offRadio = 1306;
constexpr int timeGroup = 1364, timeIncrease = 1307, timeDecrease = 1045, timeField = 1146;
constexpr int sizeGroup = 1506, sizeIncrease = 1308, sizeDecrease = 1046, sizeField = 1147;
constexpr int accept = 1008, cancel = 1010, help = 1011;
} // namespace plenumManagerId

extern const DialogTemplate kBurnerMode;
extern const DialogTemplate kBurnerDifferential;
extern const DialogTemplate kPlenumTemperatureManager;

// The mode bits (0-1) that ACCEPT stores for the marks of one fan/heater.
int burnerModeFromMarks(bool hiLo, bool onOff, bool automatic);

class BurnerModeSettings : public SettingsLogic {
public:
    using SettingsLogic::SettingsLogic;
    void open() override;
    void command(int id) override;
    void refresh() override;

private:
    bool marked_ = false;
};

class BurnerDifferentialSettings : public SettingsLogic {
public:
    using SettingsLogic::SettingsLogic;
    void open() override;
    void command(int id) override;
    screen::DrawList drawing() const override;
    int selectedPlenum() const { return selected_; }

private:
    int selected_ = 1;
};

// Step sizes in degrees F and times between steps (with the minutes string after them).
constexpr std::array<int, 8> kPlenumStepSizes = {1, 2, 3, 5, 10, 15, 20, 25};
constexpr std::array<const char*, 8> kPlenumStepTimes = {"15 ", "30 ", "45 ", "60 ", "90 ", "120", "180", "240"};

class PlenumTemperatureManager : public SettingsLogic {
public:
    using SettingsLogic::SettingsLogic;
    void open() override;
    void command(int id) override;
    void refresh() override;
};

} // namespace setup
