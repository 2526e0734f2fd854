#pragma once
// The logging steps of the one-second tick and the state they keep: the long-term
// log every 12 ticks, `loggingActive`, the short-term log every sample time and the
// graph log every 10 s of operation, and the status chart's `chartScrolled`.
#include "platform/Clock.h"
#include "logs/LogRecord.h"

#include <cstdint>

namespace dryer {
struct DryerState;
}

namespace logs {

struct LogState {
    int longTermCounter = 12;
    bool fullWarningPending = true;
    int logFillPercent = 0;
    bool loggingActive = false;
    uint32_t shortTermCountdown = 0;
    uint32_t graphCountdown = 10;
    int chartScrolled = 0;
    uint16_t lastGrainTemp = 0;
};

// The process-wide state (user-interface thread).
LogState& logState();
bool loggingActive();
int logFillPercent();

// The dryer is in operation: dryerStatus172 bit 0 or dryerStatus171 bit 6.
bool loggingActiveFrom(const dryer::DryerState& s);
// `dataLoggerOn`: the dryer's setting289 is 1.
bool dataLoggerOn(const dryer::DryerState& s);

struct LongTermStep {
    bool ran = false;            // this was the tick of a record
    bool fillKnown = false;      // logFillPercent was refreshed
    bool askFullQuestion = false; // the one "close to full" question is due
};
LongTermStep longTermLogStep(const dryer::DryerState& s, const platform::LocalTime& now);

// Sets `loggingActive` from the dryer's status.
void updateLoggingActive(const dryer::DryerState& s);

struct ShortTermStep {
    bool shortTermWritten = false; // a record was due (the chart repaints)
    bool graphWritten = false;     // a graph record was due (the graph repaints)
};
// Runs only while loggingActive; sampleMinutes is the short-term sample time.
ShortTermStep shortTermAndGraphLogStep(const dryer::DryerState& s, const platform::LocalTime& now,
                                       int sampleMinutes);

// The next active tick writes a short-term record (a sample time was accepted).
void restartShortTermSampling();

// Counts `chartScrolled` down by one.
void chartScrolledSecond();

} // namespace logs
