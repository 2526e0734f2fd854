#pragma once
// Local time as the panel sees it. Setting the clock tries the system clock and,
// without the right to, keeps an offset that every reading of this program applies.
// The offset is kept in kPanelClockFileName under the volume root, so the panel's
// time survives a restart.
#include <cstdint>

namespace platform {

inline constexpr const char* kPanelClockFileName = "panel-clock";

struct LocalTime {
    int year;   // e.g. 2026
    int month;  // 1 to 12
    int day;    // 1 to 31
    int hour;   // 0 to 23
    int minute; // 0 to 59
    int second; // 0 to 59
    int dayOfWeek; // 0 = Sunday
};

LocalTime localTime();
// Returns true when the time was applied (to the system clock or as an offset). The
// offset (0 when the system clock took the time) is stored durably under the volume
// root, when one is set; a failure to store it is said on standard error.
bool setLocalTime(const LocalTime& t);
// At start: applies the offset the panel last stored under the volume root. Returns
// false (and leaves the clock as it is) when there is none or it is not one of ours.
bool loadPanelClock();
// The system clock is only set when this was allowed (a panel that owns its clock);
// otherwise, and when the system refuses, the time is kept as an offset.
void allowSystemClock(bool allowed);
// For tests: the offset in seconds applied to the system clock.
int64_t clockOffsetSeconds();
void setClockOffsetSeconds(int64_t seconds);
// Tests and demonstrations: from now on the panel's clock runs `rate` times as fast as
// the system clock (1 = real time). The terminal's logs then fill in accelerated time.
void setClockRate(double rate);
double clockRate();

} // namespace platform
