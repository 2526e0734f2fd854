#pragma once
// Dialogs by template id, so that a menu of one folder opens a dialog of another
// without depending on it: each folder's integration registers its openers at start,
// and a dialog that does not exist in this build is simply not opened.
#include <functional>
#include <vector>

class QWidget;

namespace screen {

// The opener runs the dialog modally; the argument is the caller code where the
// dialog takes one.
using DialogOpener = std::function<void(QWidget* owner, int argument)>;
void setDialogOpener(int dialogId, DialogOpener opener);
// Opens a dialog; returns false when that dialog does not exist in this build.
bool openDialog(int dialogId, QWidget* owner, int argument = 0);
bool dialogExists(int dialogId);
// Every dialog id with an opener, in ascending order (for checks that visit them all).
std::vector<int> dialogIds();

// Dialog template ids opened across folders.
namespace dialogId {
constexpr int hardwareSetup = 164;
constexpr int meterRollSpeed = 166;
constexpr int systemDiagnostics = 168;
constexpr int burnerDifferential = 170;
constexpr int burnerMode = 177;
constexpr int defaultsSwitch = 179;
constexpr int graphSetup = 196;
constexpr int shutdownHistory = 197;
constexpr int setTimeDate = 199;
constexpr int moistureCalibration = 223;
constexpr int moistureSetpoint = 225;
constexpr int bracketedMoistureControl = 435;
constexpr int unloadBushelsSetup = 226;
constexpr int dataLogSampleTime = 245;
constexpr int dataLogger = 258;
constexpr int bracketedFiveSpeedSetup = 435;
constexpr int systemInformation = 440;
constexpr int userSettings = 479;
constexpr int dryingModeSelection = 512;
constexpr int unloadParameters = 513;
constexpr int plenumTemperatureManager = 514;
constexpr int continuousFlowSetup = 515;
constexpr int stagedBatchSetup = 516;
constexpr int units = 597;
constexpr int meteringRollReverse = 598;
constexpr int clearBatchCounter = 599;
constexpr int cycledSampler = 605;
constexpr int autoStartStatus = 612;
constexpr int autoStartSwitchRequirements = 614;
constexpr int autoStart = 617;
constexpr int language = 615;
} // namespace dialogId

} // namespace screen
