#pragma once
// The dryer picture: which drawing, which fan/heater icons and frames, the animation
// counters the 100 ms tick advances and the one-hour average of the discharge
// moisture. Pure functions of DryerState and the picture state.
#include "screen/Draw.h"
#include "link/DryerState.h"

#include <array>
#include <vector>

namespace status {

enum class PictureVariant : uint8_t { oneModule, twoModule, threeModule, roundBin };

PictureVariant choosePictureVariant(const dryer::DryerState& s);

enum class FanHeaterIcon : uint8_t { off, running, highFire, lowFire };

// Icon of fan/heater n (1 to 6).
FanHeaterIcon fanHeaterIcon(const dryer::DryerState& s, int n);

enum class IconSize : uint8_t { large, medium, small };
// Resource id of an icon in a frame (0 to 2).
int fanHeaterIconId(IconSize size, FanHeaterIcon icon, int frame);

struct PictureAnimation {
    std::array<int, 7> fanFrame{}; // [1] to [6]
    int topWheelFrame = 0;
    int bottomWheelFrame = 0;
    int hopperFrame = 0;
    int hopperDivider = 0;
    int meterRollFrameLeft = 0;
    int meterRollFrameRight = 0;
    int meterRollDivider = 0;
};

// One 100 ms step of the animation.
void stepAnimation(PictureAnimation& a, const dryer::DryerState& s);

constexpr int kAverageSamples = 3600;
constexpr int kAverageWarmup = 300;

struct MoistureAverage {
    std::vector<double> samples = std::vector<double>(kAverageSamples, 0.0);
    int sampleIndex = 0;
    int sampleCount = 0;
    double sampleSum = 0.0;
    double moistureAverage = 0.0; // moisture x 10
    int averageWarmup = kAverageWarmup;
};

// One sample of the discharge moisture (once a second while averaging is on).
void addMoistureSample(MoistureAverage& m, const dryer::DryerState& s);

// The notice box condition of the one-module picture: a batch run reported while the
// dryer runs in batch mode.
bool batchRunNoticeCondition(const dryer::DryerState& s);

// The bitmaps of the chosen variant's background, in drawing order (window
// coordinates of the 240 x 420 picture window).
screen::DrawList pictureBackground(PictureVariant v, const dryer::DryerState& s, const PictureAnimation& a);

// The pictures that never move: the towers, the round bin and the brand badges.
bool stillPicture(int bitmapId);

} // namespace status
