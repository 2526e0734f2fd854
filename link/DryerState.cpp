/*
 * Owns the process-wide state objects the accessors hand out by reference, puts decoder and link
 * values back to their start, and reads a monotonic clock.
 */
#include "link/DryerState.h"

#include <chrono>

namespace dryer {

DryerState& dryerState()
{
    // Built on the first call; if several threads arrive together, one builds it and the others
    // wait.
    static DryerState state;
    return state;
}

DecoderState& decoderState()
{
    static DecoderState state;
    return state;
}

LinkState& linkState()
{
    static LinkState state;
    return state;
}

// Each store is atomic but the group is not, so a concurrent reader can see old and new values
// mixed.
void DecoderState::reset()
{
    outOfGrainLowest = 0;
    previousLoadTime = 0;
    lastRecordedWarningCode = 0;
    lastRecordedWarningNode = 0;
    shutdownRecordHoldoff = 0;
    // Nonzero starts like this one repeat the header's member initialisers; change both together.
    autoStartMoistureCountdown = 2700;
    lastUserOptions = 0;
    siUnits = 0;
    miscButtonLocked = 0;
    meterRollScreenControl = 0;
    meterRollRefresh = 0;
    meterRollDialogRequest = 0;
    defaultsSwitchRequest = 0;
    autoStartStatusRequest = 0;
    defaultsSwitchAcknowledged = 0;
    meterRollDialogOpen = 0;
    layoutEnabled = 1;
}

void LinkState::reset()
{
    linkTickCounter = 0;
    linkAliveCounter = 10;
    resyncRequest = 0;
    resyncHold = 0;
    lastGoodFrameMs = 0;
}

int64_t steadyMs()
{
    // Setting the wall clock does not disturb intervals between readings.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace dryer
