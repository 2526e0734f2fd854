#pragma once
// The dryer's state as the remote view's /api/state gives it and MQTT publishes it:
// built from the status image alone, so the terminal holds it without the view's
// server.
#include <QJsonObject>

#include <cstdint>

namespace dryer {
struct DryerState;
struct LinkState;
} // namespace dryer

namespace remote {

// What the link looks like from the user-interface thread.
struct LinkView {
    bool lost = false;
    int64_t lastGoodFrameAgeMs = -1; // -1: none since the start
    int64_t nowUtcMs = 0;
};

// The values of /api/state from one snapshot of the status image.
QJsonObject stateJson(const dryer::DryerState& s, const LinkView& link, bool siUnits);
LinkView linkView(const dryer::LinkState& link, int64_t nowUtcMs);
// The same from the live status image, the link and the units as they are now
// (user-interface thread).
QJsonObject liveStateJson();

} // namespace remote
