#pragma once
// The program's own bitmaps, drawn in code at their resource sizes: the dryer
// drawings, fan/heater icons, wheels, meter rolls, round-bin parts, lamps, arrows,
// badges, the telephone symbol, the warning window's pictures and the QS face.
// Each is drawn once on first use and kept; they are opaque images meant to be
// copied unscaled with their top-left corner at the given position.
#include <QImage>
#include <QSize>

namespace pictures {

// Resource ids.
namespace res {
constexpr int oneModuleTower = 367;   // 180 x 315
constexpr int twoModuleTower = 324;   // 122 x 420
constexpr int threeModuleTower = 323; // 86 x 420
constexpr int roundBin = 406;         // 150 x 360

// Fan/heater icons: first id of each state, frames 0, 1, 2 follow (except where noted).
constexpr int largeOff = 292, largeRunning = 295, largeHighFire = 301, largeLowFire = 304;
constexpr int mediumOff = 341, mediumRunning = 344, mediumHighFire = 347, mediumLowFire = 350;
constexpr int smallOff = 325, smallRunning = 328, smallHighFire = 334, smallLowFire = 331;

constexpr int oneModuleWheel[3] = {310, 311, 316}; // 29 x 29
constexpr int oneModuleRoll = 317;    // 317-319, 17 x 17
constexpr int twoModuleWheel = 360;   // 360-362, 19 x 19
constexpr int twoModuleRoll = 363;    // 363-365, 12 x 12
constexpr int threeModuleWheel = 354; // 354-356, 15 x 15
constexpr int threeModuleRoll = 357;  // 357-359, 9 x 9

constexpr int binFlame = 408;      // 408-410, 42 x 42
constexpr int binFanHousing = 418; // 418-420, 46 x 28
constexpr int binFillSpout = 422;  // 422-424, 43 x 40
constexpr int binHopper = 425;     // 425-427, 38 x 18
constexpr int binUnloadAuger = 430; // 430-432, 71 x 16
constexpr int lampGreen = 428, lampRed = 429;   // 7 x 9
constexpr int arrowGreen = 433, arrowRed = 434; // 11 x 9

constexpr int badgeALight = 485, badgeADark = 490; // 32 x 29
constexpr int badgeBLight = 487, badgeBDark = 489; // 32 x 18
constexpr int telephone = 462;                     // 25 x 25

constexpr int terminalScreen = 259;  // 75 x 56
constexpr int dryerSmall = 260;      // 75 x 93
constexpr int warningTriangle = 517; // 50 x 46

constexpr int qsFace = 595; // 44 x 40
// The auto-start wizard's moisture page: incoming moisture, moisture setpoint.
constexpr int incomingMoistureFace = 592; // 200 x 60
constexpr int moistureSetpointFace = 593; // 200 x 60
constexpr int languageButton = 600; // 60 x 60
// Radio marks of the dialogs that draw their choices: off, on, and both disabled.
constexpr int radioOff = 901, radioOn = 902, radioOffDisabled = 903, radioOnDisabled = 904; // 13 x 13

constexpr int defaultsDipswitch = 254; // 240 x 96, the RESET DEFAULTS dipswitch
} // namespace res

// The bitmap of a resource id; a null image for an id that is not a picture of ours.
// User-interface thread only.
const QImage& bitmap(int resourceId);

// Its size; an empty size for unknown ids.
QSize bitmapSize(int resourceId);

} // namespace pictures
