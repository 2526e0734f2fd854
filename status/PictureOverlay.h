#pragma once
// The values drawn over the dryer picture, per variant.
#include "status/PictureLines.h"

namespace status {

// The leader lines and texts over the picture of variant v (window coordinates of the
// 240 x 420 picture window); its texts are clipped to their rectangles.
screen::DrawList pictureOverlay(PictureVariant v, const dryer::DryerState& s, bool si, const MoistureAverage& average);

} // namespace status
