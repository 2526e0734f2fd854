#pragma once
// The maximum and minimum unload rates (dialog 513) with their bushels-per-hour figures.
#include "setup/SettingsDialog.h"

namespace setup {

namespace unloadId {
constexpr int maxGroup = 1362, maxIncrease = 1300, maxDecrease = 1301, maxBph = 1146, maxPercent = 1147;
constexpr int minGroup = 1363, minIncrease = 1045, minDecrease = 1046, minBph = 1148, minPercent = 1149;
constexpr int note1 = 1302, note2 = 1303, bphLabel1 = 1426, bphLabel2 = 1427;
constexpr int accept = 1008, help = 1009, cancel = 1010;
} // namespace unloadId

extern const DialogTemplate kUnloadParameters;

// Dryer length in feet of a setupByte7 code (0 for codes without one).
int dryerLengthFeet(int setupByte7);
// Capacity in bushels per hour of the round-bin family by setupByte7 code.
int roundBinCapacity(int setupByte7);
// The bushels per hour of an unload rate in percent, for the dryer's family and size.
float unloadBph(const dryer::DryerState& s, int percent);
QString unloadBphText(const dryer::DryerState& s, int percent);
// The notes under the figures: what they are based on.
QString unloadBasisNote(const dryer::DryerState& s);

// The unload-rate warning is shown once per run of the terminal (tests reset it).
bool& unloadRateWarningShown();

class UnloadParameters : public SettingsLogic {
public:
    using SettingsLogic::SettingsLogic;
    void open() override;
    void command(int id) override;
    void refresh() override;
    int maximum() const { return max_; }
    int minimum() const { return min_; }

private:
    void liveCheck();
    int max_ = 0, min_ = 0;
};

} // namespace setup
