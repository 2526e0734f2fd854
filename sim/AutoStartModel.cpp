/*
 * Steps a simulated auto-start through its timetable. onAutoStartBits() starts or cancels a run,
 * plan() fixes the stage times at its start, advance() moves the clock, and publish() turns the
 * state into dryer bytes. A finished run stays active until the request bit is cleared.
 */
#include "sim/AutoStartModel.h"

#include "link/DryerState.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace off = dryer::off;

// For 3 fan/heaters the starts are 0, 90 and 180 s, the ends 600, 690 and 780, the unload 180 +
// 300 = 480 and the total 780 + 120 = 900. The clamp keeps the indices inside the six-entry
// arrays; unused entries stay 0.
void AutoStartModel::plan(int fanHeaters)
{
    fanHeaters_ = std::clamp(fanHeaters, 1, 6);
    start_.fill(0);
    end_.fill(0);
    for (int k = 1; k <= fanHeaters_; ++k) {
        start_[k - 1] = kStagger * (k - 1);
        end_[k - 1] = start_[k - 1] + kHeatUp;
    }
    unloadStart_ = kStagger * (fanHeaters_ - 1) + kUnloadAfter;
    total_ = end_[fanHeaters_ - 1] + kSettle;
}

AutoStartModel::Event AutoStartModel::onAutoStartBits(uint8_t bits, int fanHeaters)
{
    const bool requested = bits & 0x01;
    // A bit that stays set starts nothing new, so after a finish it must be cleared before another
    // run.
    if (requested && !active_) {
        plan(fanHeaters);
        active_ = true;
        finished_ = false;
        paused_ = false;
        elapsedMs_ = 0;
        return Event::started;
    }
    if (!requested && active_) {
        // The terminal clears the bit itself once it sees the sequence finished; before
        // that, clearing it cancels the sequence.
        active_ = false;
        paused_ = false;
        return finished_ ? Event::none : Event::cancelled;
    }
    return Event::none;
}

AutoStartModel::Event AutoStartModel::advance(double seconds, bool warning)
{
    if (!active_ || finished_)
        return Event::none;
    // Set afresh on each call, so the run resumes by itself once the warning is gone, and paused
    // time is not counted.
    paused_ = warning;
    if (paused_)
        return Event::none;
    elapsedMs_ = std::min<int64_t>(elapsedMs_ + std::llround(seconds * 1000.0), int64_t{total_} * 1000);
    if (elapsedMs_ >= int64_t{total_} * 1000) {
        finished_ = true;
        return Event::finished;
    }
    return Event::none;
}

bool AutoStartModel::unitStarted(int k) const
{
    return !active_ || finished_ || (k >= 1 && k <= fanHeaters_ && elapsed() >= start_[k - 1]);
}

bool AutoStartModel::unloadStarted() const
{
    return !active_ || finished_ || elapsed() >= unloadStart_;
}

void AutoStartModel::publish(const std::function<void(int, uint8_t)>& put, const std::function<uint8_t(int)>& byte) const
{
    // Bit 6: this dryer offers auto-start. Bit 1 in progress, bit 2 paused, bit 7 done.
    uint8_t status = 0x40;
    // Tested first because active_ is still true after the finish.
    if (finished_)
        status |= 0x80;
    else if (active_)
        status |= paused_ ? 0x04 : 0x02;
    put(off::autoStartStatus, status);
    const bool asking = active_ && !finished_;
    put(off::statusBits251, static_cast<uint8_t>((byte(off::statusBits251) & ~0x10) | (asking ? 0x10 : 0x00)));
    if (!active_ && !finished_)
        return;
    // Low byte first: 900 goes out as 0x84, then 0x03.
    auto le16 = [&](int offset, int value) {
        put(offset, static_cast<uint8_t>(value & 0xFF));
        put(offset + 1, static_cast<uint8_t>((value >> 8) & 0xFF));
    };
    for (int k = 0; k < 6; ++k) {
        le16(off::autoStartValues + 2 * k, start_[k]);
        le16(off::autoStartValues + 12 + 2 * k, end_[k]);
    }
    le16(off::graphValues318, total_);
    le16(off::graphValues318 + 2, remaining());
    le16(off::graphValue322, unloadStart_);
}

} // namespace sim
