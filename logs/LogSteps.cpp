/*
 * The periodic logging work runs here on counters held in one LogState, which advance by one per
 * call instead of following the clock. The long-term step also drives the syncing of written logs
 * and the fill level, while the short-term step feeds two logs from one record. Both act on the
 * stored loggingActive flag, so updateLoggingActive has to run before them for a change of dryer
 * status to count in the same tick.
 */
#include "logs/LogSteps.h"

#include "logs/GraphLog.h"
#include "logs/LogFiles.h"
#include "logs/LogSync.h"
#include "platform/StorageTrouble.h"
#include "logs/LongTermLog.h"
#include "logs/ShortTermLog.h"

#include "link/DryerState.h"

#include <cerrno>

namespace logs {

LogState& logState()
{
    static LogState state;
    return state;
}

bool loggingActive()
{
    return logState().loggingActive;
}

int logFillPercent()
{
    return logState().logFillPercent;
}

bool loggingActiveFrom(const dryer::DryerState& s)
{
    return (s.u8(dryer::off::dryerStatus172) & 0x01) || (s.u8(dryer::off::dryerStatus171) & 0x40);
}

bool dataLoggerOn(const dryer::DryerState& s)
{
    return s.u8(dryer::off::setting289) == 1;
}

LongTermStep longTermLogStep(const dryer::DryerState& s, const platform::LocalTime& now)
{
    LogState& st = logState();
    LongTermStep step;
    // Runs before the counter test so that syncing is checked on each tick. It also sets the
    // second that noteLogWritten gives to a long-term record written below.
    syncDueLogs(secondsFromLocal(now));
    // The counter starts at 12, so the first call writes at once. After the reset to 0, eleven
    // calls count up to 11 and the twelfth runs.
    if (st.longTermCounter < 11) {
        ++st.longTermCounter;
        return step;
    }
    st.longTermCounter = 0;
    step.ran = true;
    const LongTermValues values = buildLongTermValues(s, now, &st.lastGrainTemp);
    int fill = 0;
    if (dataLoggerOn(s)) {
        // full and notLogging also deliver a fill level, measured before any line is added.
        if (writeLongTermRecord(values, st.loggingActive, &fill) != LongTermResult::openFailed) {
            st.logFillPercent = fill;
            step.fillKnown = true;
            // Asked from 71 percent on; clearing the flag keeps later records from asking again.
            if (fill > 70 && st.fullWarningPending) {
                st.fullWarningPending = false;
                step.askFullQuestion = true;
            }
        }
    } else if (refreshLongTermFill(&fill)) {
        st.logFillPercent = fill;
        step.fillKnown = true;
    }
    return step;
}

void updateLoggingActive(const dryer::DryerState& s)
{
    logState().loggingActive = loggingActiveFrom(s);
}

ShortTermStep shortTermAndGraphLogStep(const dryer::DryerState& s, const platform::LocalTime& now, int sampleMinutes)
{
    LogState& st = logState();
    ShortTermStep step;
    if (!st.loggingActive)
        return step;
    // Built on each active tick, even when no log is due, so lastGrainTemp keeps following the
    // valid selections.
    const LogRecord record = buildLogRecord(s, now, &st.lastGrainTemp);
    // A stored sample time of 0 would stop the log for good; the dialog's own rule
    // makes such a value 5.
    if (sampleMinutes < 1)
        sampleMinutes = 5;
    if (st.shortTermCountdown == 0) {
        // Reloaded whatever the write does: a failed file is tried again one sample later.
        st.shortTermCountdown = static_cast<uint32_t>(60 * sampleMinutes - 1);
        // The reload leaves out the writing tick: 5 minutes gives 299, so 299 ticks count down and
        // the 300th writes.
        const bool ok = writeShortTermRecord(record, now);
        platform::reportStoredWrite(platform::StoredFile::shortTermLog, ok, errno);
        step.shortTermWritten = true;
    } else {
        --st.shortTermCountdown;
    }
    // From the initial 10, the first graph record comes on the eleventh active tick; the reload of
    // 9 then gives one every ten. Both countdowns stand still while logging is inactive.
    if (st.graphCountdown > 0) {
        --st.graphCountdown;
    } else {
        const bool ok = writeGraphRecord(record, now);
        platform::reportStoredWrite(platform::StoredFile::graphLog, ok, errno);
        st.graphCountdown = 9;
        step.graphWritten = true;
    }
    return step;
}

void restartShortTermSampling()
{
    logState().shortTermCountdown = 0;
}

void chartScrolledSecond()
{
    if (logState().chartScrolled > 0)
        --logState().chartScrolled;
}

} // namespace logs
