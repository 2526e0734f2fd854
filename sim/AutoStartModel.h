#pragma once
// The dryer's auto-start sequence: when the terminal sets bit 0 of `autoStartBits`,
// the fan/heaters start one after the other, the unload follows, and the dryer reports
// each unit's start and end, the total and the remaining time, its status bits and at
// the end the finished bit. Time is the model's own (advanced at the simulator's speed).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace sim {

class AutoStartModel {
public:
    // Seconds of the sequence for n fan/heaters.
    static constexpr int kStagger = 90;   // between two fan/heaters starting
    static constexpr int kHeatUp = 600;   // each one's start-up stage
    static constexpr int kUnloadAfter = 300; // after the last fan/heater started
    static constexpr int kSettle = 120;   // after the last stage, before "finished"

    enum class Event { none, started, cancelled, finished };

    // The terminal wrote autoStartBits (its new value).
    Event onAutoStartBits(uint8_t bits, int fanHeaters);
    // Runs the sequence; a warning pauses it.
    Event advance(double seconds, bool warning);

    bool active() const { return active_; }
    bool finished() const { return finished_; }
    bool paused() const { return paused_; }
    int total() const { return total_; }
    int elapsed() const { return static_cast<int>(elapsedMs_ / 1000); }
    int remaining() const { return total_ > elapsed() ? total_ - elapsed() : 0; }
    // While active: whether fan/heater k (1 to 6) and the unload have been started.
    bool unitStarted(int k) const;
    bool unloadStarted() const;

    // Writes the sequence's bytes: autoStartStatus, the bit 4 of statusBits251, the
    // stage times (294 to 317), total and remaining (318 to 321), unload start (322).
    void publish(const std::function<void(int offset, uint8_t value)>& put,
                 const std::function<uint8_t(int offset)>& byte) const;

private:
    void plan(int fanHeaters);

    bool active_ = false, finished_ = false, paused_ = false;
    int64_t elapsedMs_ = 0; // whole milliseconds, so the countdown shows whole seconds exactly
    int total_ = 0, unloadStart_ = 0, fanHeaters_ = 0;
    std::array<int, 6> start_{}, end_{};
};

} // namespace sim
