#pragma once
// The values drawn over the dryer picture, per variant.
#include "PictureLines.h"

namespace status {

struct Overlay {
    std::vector<LineItem> lines;
    std::vector<TextItem> texts;
};

Overlay pictureOverlay(PictureVariant v, const dryer::DryerState& s, bool si, const MoistureAverage& average);

} // namespace status
