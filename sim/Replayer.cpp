/*
 * Plays a recorded link log back to a terminal and checks what the terminal writes. onFrame first
 * compares the frame with what the recorded terminal wrote after the last answered cycle, then
 * holds the next cycle until its due time. takeDue hands that cycle's bytes out and makes it the
 * one to compare with next. Since one cycle at most is pending, the replay advances only when the
 * two calls take turns, with nowMs from the same clock. Comparison works on Shapes, which leave
 * the clock out, and feeds the counts and differences that report prints.
 */
#include "sim/Replayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

constexpr uint16_t kClockAddress = 0x035;
constexpr int64_t kLeadMs = 250;     // recorded ms an answer goes out ahead of the recorded read
constexpr size_t kDifferencesShown = 20;

// A frame as compared: its kind and its items without the clock.
struct Shape {
    std::string kind;
    std::vector<dryer::CommandItem> items;
    int clockItems = 0;
};

// No bytes give the kind "nothing" without a parse. Clock items are counted but kept out of the
// list, so a command holding just item 035 ends as "keepalive" with no items and clockItems 1, and
// matches a plain keep-alive on the other side.
Shape shapeOf(const std::vector<uint8_t>& bytes)
{
    Shape s;
    if (bytes.empty()) {
        s.kind = "nothing";
        return s;
    }
    const dryer::TerminalFrame f = dryer::parseTerminalFrame(bytes.data(), bytes.size());
    s.kind = dryer::frameKindName(f.kind);
    for (const dryer::CommandItem& item : f.items) {
        if (item.address == kClockAddress)
            ++s.clockItems;
        else
            s.items.push_back(item);
    }
    // A frame that carried only the clock is a keep-alive as far as the dryer's settings go.
    if (f.kind == dryer::FrameKind::command && s.items.empty())
        s.kind = "keepalive";
    return s;
}

std::string describe(const Shape& s)
{
    std::string text = s.kind;
    for (const dryer::CommandItem& item : s.items) {
        char address[8];
        std::snprintf(address, sizeof address, " %03X:", item.address);
        text += address + dryer::hexBytes(item.value.data(), item.value.size());
    }
    return text;
}

bool sameItem(const dryer::CommandItem& a, const dryer::CommandItem& b) { return a.address == b.address && a.value == b.value; }

} // namespace

// frameLog may be null, and each use checks for that; it is kept as a bare pointer, so it must
// outlive the replayer.
Replayer::Replayer(ReplayLog log, double speed, FrameLog* frameLog) : log_(std::move(log)), speed_(speed), frameLog_(frameLog)
{
}

// Turns recorded time into the caller's clock. With cycles at 0, 350 and 700 ms, startMs_ 1000 and
// speed 2, cycle 1 has a lead of 175 and is due at 1000 + (350 - 175) / 2 = 1088 after rounding.
// Speed 0 and cycle 0 give startMs_ itself.
int64_t Replayer::dueMs(size_t cycle) const
{
    if (speed_ <= 0.0 || cycle == 0)
        return startMs_;
    const ReplayCycle& c = log_.cycles[cycle];
    const int64_t gap = c.atMs - log_.cycles[cycle - 1].atMs;
    // Half the gap at most, so a cycle is not due before the recorded time of the one before it
    // and due times stay in order; onFrame's skipping relies on that. A gap of 600 ms gets the
    // full 250.
    const int64_t lead = std::min<int64_t>(kLeadMs, std::max<int64_t>(gap / 2, 0));
    const int64_t recorded = c.atMs - log_.cycles.front().atMs - lead;
    return startMs_ + static_cast<int64_t>(std::llround(static_cast<double>(recorded) / speed_));
}

void Replayer::onFrame(const std::vector<uint8_t>& bytes, int64_t nowMs)
{
    ++frames_;
    const TerminalFrame frame = parseTerminalFrame(bytes.data(), bytes.size());
    if (frameLog_)
        frameLog_->frame(frame, nowMs);
    // Runs before the early returns below, so items of malformed and early frames count too;
    // report uses the list of distinct addresses to tell a changed setting from one this terminal
    // never sent.
    for (const dryer::CommandItem& item : frame.items) {
        if (item.address == kClockAddress)
            ++clockSent_;
        else if (std::find(sentAddresses_.begin(), sentAddresses_.end(), item.address) == sentAddresses_.end())
            sentAddresses_.push_back(item.address);
    }
    // As the dryer does: a frame that makes no sense gets no answer.
    if (frame.kind == FrameKind::malformed)
        return;
    // The replay's time zero is the first frame that is not malformed, not the moment the replayer
    // was built.
    if (startMs_ < 0)
        startMs_ = nowMs;

    if (pending_) {
        // The terminal wrote again before the answer went out: a cycle the recording
        // did not have.
        ++extra_;
        return;
    }
    // Comes before the end check, so the frame after the last answer is still compared before
    // finished_ is set. The first frame has no answer before it, and compared_ keeps one answer
    // from being compared twice.
    if (!compared_ && lastAnswered_ >= 0) {
        compare(bytes, log_.cycles[static_cast<size_t>(lastAnswered_)]);
        compared_ = true;
    }
    if (cursor_ >= log_.cycles.size()) {
        finished_ = true;
        return;
    }
    // Behind the replay's clock: go on with the latest cycle that is due.
    while (speed_ > 0.0 && cursor_ + 1 < log_.cycles.size() && dueMs(cursor_ + 1) <= nowMs) {
        // With the cursor on cycle 5, cycles 6, 7 and 8 due at 1000, 1350 and 1700 and nowMs 1400,
        // cycle 7 is answered and two are counted as skipped. The speed test matters: at speed 0
        // every cycle is due at startMs_, and the loop would run straight to the last one.
        ++cursor_;
        ++skipped_;
    }
    pending_ = true;
    pendingCycle_ = cursor_;
    pendingDueMs_ = std::max(nowMs, dueMs(cursor_));
    ++cursor_;
}

// An empty result means either that nothing is due or that a silent cycle has just passed; only
// the latter raises answered_ and clears pending_.
std::vector<Outgoing> Replayer::takeDue(int64_t nowMs)
{
    std::vector<Outgoing> out;
    if (!pending_ || pendingDueMs_ > nowMs)
        return out;
    pending_ = false;
    const ReplayCycle& c = log_.cycles[pendingCycle_];
    if (!c.rx.empty())
        out.push_back({nowMs, c.rx});
    ++answered_;
    // Skipped cycles never get here, so what the recorded terminal wrote after them is not
    // compared with anything.
    lastAnswered_ = static_cast<long>(pendingCycle_);
    compared_ = !c.hasTx; // nothing to compare with when the recorded terminal wrote nothing
    if (frameLog_ && c.afterGap)
        frameLog_->note("replay " + c.wall + " " + c.where + ": after a gap in the recording");
    return out;
}

int64_t Replayer::nextDueMs() const
{
    return pending_ ? pendingDueMs_ : -1;
}

void Replayer::compare(const std::vector<uint8_t>& sentBytes, const ReplayCycle& cycle)
{
    ++comparedCount_;
    const Shape recorded = shapeOf(cycle.tx);
    const Shape sent = shapeOf(sentBytes);
    clockRecorded_ += static_cast<uint64_t>(recorded.clockItems);
    // The size test must stay ahead of std::equal, which reads as many sent items as there are
    // recorded ones. Order counts: the same items in another order are a difference.
    const bool same = recorded.kind == sent.kind && recorded.items.size() == sent.items.size() &&
                      std::equal(recorded.items.begin(), recorded.items.end(), sent.items.begin(), sameItem);
    if (same)
        return;
    ++differences_;
    Difference d;
    d.wall = cycle.wall;
    d.where = cycle.txWhere;
    d.recorded = describe(recorded);
    d.sent = describe(sent);
    // Items match on address and value together, so an item recorded as 05 and sent as 06 lands in
    // both lists. Items that differ only in order or repetition land in neither, and the report
    // line then has no reason after it.
    for (const dryer::CommandItem& item : recorded.items)
        if (std::none_of(sent.items.begin(), sent.items.end(), [&](const dryer::CommandItem& x) { return sameItem(x, item); }))
            d.missing.push_back(item.address);
    for (const dryer::CommandItem& item : sent.items)
        if (std::none_of(recorded.items.begin(), recorded.items.end(), [&](const dryer::CommandItem& x) { return sameItem(x, item); }))
            d.extra.push_back(item.address);
    if (recorded.kind != sent.kind && d.missing.empty() && d.extra.empty())
        d.kindWhy = recorded.kind == "resync" || sent.kind == "resync"
                        ? "the lost link's resync in another cycle (the terminal's watchdog is not in step with that night's)"
                        : "another kind of frame";
    if (frameLog_)
        frameLog_->note("replay difference " + d.wall + " " + d.where + ": recorded " + d.recorded + ", sent " + d.sent);
    // Past this limit a difference is only counted and noted in the frame log, if there is one;
    // report works out the remainder from differences_.
    if (first_.size() < kDifferencesShown)
        first_.push_back(std::move(d));
}

std::string Replayer::execute(const std::string& line)
{
    if (line == "stats") {
        return "ok cycles=" + std::to_string(log_.cycles.size()) + " answered=" + std::to_string(answered_) +
               " skipped=" + std::to_string(skipped_) + " frames=" + std::to_string(frames_) +
               " compared=" + std::to_string(comparedCount_) + " differences=" + std::to_string(differences_) +
               " finished=" + (finished_ ? "yes" : "no");
    }
    if (line == "report")
        return "ok " + std::to_string(differences_) + " differences";
    if (line == "help")
        return "ok replay commands: stats, report, sync N (answers once N frames are answered), quit";
    return "error not while replaying: " + line.substr(0, 40);
}

// Needs at least one cycle in the log, as front and back are read unchecked; loadReplayLog fails
// when none is left.
std::string Replayer::report() const
{
    std::string text;
    const ReplayCycle& first = log_.cycles.front();
    const ReplayCycle& last = log_.cycles.back();
    text += "replay: " + std::to_string(log_.cycles.size()) + " cycles from " + first.wall + " to " + last.wall + " in " +
            std::to_string(log_.parts.size()) + " part(s); answered " + std::to_string(answered_) + ", skipped " +
            std::to_string(skipped_) + (skipped_ ? " (the terminal cycled slower than the replay)" : "") + "\n";
    for (const ReplayProblem& p : log_.skipped)
        text += "replay: left out " + p.where + ": " + p.what + "\n";
    text += "replay: the terminal's frames: " + std::to_string(frames_) + " received, " + std::to_string(comparedCount_) +
            " compared with the recording, " + std::to_string(comparedCount_ - differences_) + " as recorded, " +
            std::to_string(differences_) + " different";
    if (extra_)
        text += ", " + std::to_string(extra_) + " before the answer was due";
    text += "; clock items " + std::to_string(clockRecorded_) + " recorded, " + std::to_string(clockSent_) +
            " sent (the terminal's own clock, not compared)\n";
    auto hex3 = [](uint16_t address) {
        char text[8];
        std::snprintf(text, sizeof text, "%03X", address);
        return std::string(text);
    };
    for (const Difference& d : first_) {
        std::string why = d.kindWhy;
        for (uint16_t address : d.missing) {
            why += (why.empty() ? "" : "; ") + hex3(address) + " not sent";
            // An item this terminal never sent at all was queued at the panel that night.
            if (std::find(sentAddresses_.begin(), sentAddresses_.end(), address) == sentAddresses_.end())
                why += " (never queued on this terminal: a setting made at the panel that night)";
        }
        for (uint16_t address : d.extra)
            why += (why.empty() ? "" : "; ") + hex3(address) + " sent, not in the recording";
        text += "difference " + d.wall + " " + d.where + ": recorded " + d.recorded + ", the terminal sent " + d.sent +
                (why.empty() ? "" : ": " + why) + "\n";
    }
    if (differences_ > first_.size())
        text += "replay: " + std::to_string(differences_ - first_.size()) + " more differences in the frame log\n";
    return text;
}

} // namespace sim
