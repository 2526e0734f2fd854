#pragma once
// The Display I/O's side of a replay: answers each frame of the terminal with the
// bytes the recorded terminal read in the next cycle (a status frame, a cut frame,
// noise, or nothing), so the terminal on the pseudo-terminal sees that night again.
//
// Pacing: at speed X the recorded cycle k is sent (k's time - the first's) / X after
// the terminal's first frame, a little ahead of the recorded read so that it is on
// the line when the terminal reads. A terminal that cycles slower than the replay
// (a real one at 350 ms with X above 1) gets the latest cycle due and the ones in
// between are counted as skipped; speed 0 answers each frame at once, as fast as the
// terminal asks.
//
// Every frame of the terminal after an answer is compared with the frame the recorded
// terminal wrote after that read (items as a list; the clock item is left out, its
// value is this terminal's own time); report() says how many differ and where.
#include "sim/FrameLog.h"
#include "sim/ReplayLog.h"
#include "sim/Simulator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class Replayer {
public:
    Replayer(ReplayLog log, double speed, FrameLog* frameLog);

    void onFrame(const std::vector<uint8_t>& bytes, int64_t nowMs);
    // The answer due at or before nowMs (possibly no bytes: a silent cycle).
    std::vector<Outgoing> takeDue(int64_t nowMs);
    int64_t nextDueMs() const;

    // Every cycle answered and the terminal's frame after the last one compared.
    bool finished() const { return finished_; }
    // Cycles answered so far (sent or, for a silent one, passed).
    uint64_t answered() const { return answered_; }
    uint64_t differences() const { return differences_; }
    std::string execute(const std::string& line);
    // The summary and the first differences, one line each.
    std::string report() const;

private:
    struct Difference {
        std::string wall, where, recorded, sent, kindWhy;
        std::vector<uint16_t> missing, extra; // items recorded but not sent, sent but not recorded
    };

    int64_t dueMs(size_t cycle) const;
    void compare(const std::vector<uint8_t>& sentBytes, const ReplayCycle& cycle);

    ReplayLog log_;
    double speed_;
    FrameLog* frameLog_;
    size_t cursor_ = 0;             // next cycle to answer
    int64_t startMs_ = -1;
    bool pending_ = false;          // an answer waits for its time
    int64_t pendingDueMs_ = 0;
    size_t pendingCycle_ = 0;
    long lastAnswered_ = -1;        // the cycle whose tx the next terminal frame is compared with
    bool compared_ = true;
    bool finished_ = false;
    uint64_t answered_ = 0, skipped_ = 0, frames_ = 0, comparedCount_ = 0, differences_ = 0, extra_ = 0;
    uint64_t clockRecorded_ = 0, clockSent_ = 0;
    std::vector<Difference> first_;  // the first few, in full
    std::vector<uint16_t> sentAddresses_; // every item address this terminal sent
};

} // namespace sim
