#pragma once
// The auto-start timeline of the Auto-Start Status dialog (612): a bar per fan/heater
// and one for the unload over the whole sequence, a time axis, and the cursor at the
// elapsed time. Coordinates are the dialog's client area.
#include "screen/Draw.h"

#include "link/DryerState.h"

#include <QRect>
#include <QRegion>

#include <array>
#include <cstdint>

namespace moisture {

// The sequence as the dryer reports it, seconds. Fan/heater #1 is entry 0 (these
// arrays are not reversed).
struct Timeline {
    std::array<uint16_t, 6> start{}, end{};
    uint16_t total = 0;       // T
    uint16_t remaining = 0;   // R
    uint16_t unloadStart = 0; // U
};
Timeline timelineOf(const dryer::DryerState& s);

constexpr int kChartLeft = 70, kChartRight = 570, kChartWidth = 500;

// t / T x 500, truncated, and kept on the chart: a time beyond the total ends at the
// chart's right edge, and with no total (no sequence data yet) everything stands at 0.
int chartWidth(uint32_t t, uint32_t total);

// How many fan/heater bars the chart shows: by the count code when the dryer is a
// round bin (bit 5 of `dryerType225`) or the code is below 5, else none. Codes beyond
// 4 show only fan/heater #1.
int chartFanHeaters(uint8_t dryerType225, uint8_t fanHeaterCount);

// The three parts of fan/heater #k's bar (k = 1 to 6): before, active, after.
struct BarSpans {
    int w0 = 0, w1 = 0, w2 = 0;
};
BarSpans barSpans(const Timeline& t, int k);
inline int barBottom(int k) { return (10 - k) * 30; }
inline int barTop(int k) { return barBottom(k) - 25; }

// The cursor: its x and the top of its vertical line.
struct CursorPlace {
    int x = kChartLeft;
    int top = 215;
    uint32_t elapsed = 0; // seconds, T - R (0 when R is beyond T)
};
CursorPlace cursorPlace(const Timeline& t, int fanHeaters);

// "%d:%02d" of seconds.
QString minutesSeconds(uint32_t seconds);

screen::DrawList autoStartChart(const dryer::DryerState& s);
screen::DrawList autoStartCursor(const dryer::DryerState& s);
screen::DrawList autoStartCursor(const CursorPlace& c);
// Everything the cursor at `c` covers: what must be repainted when it moves away.
QRegion cursorRegion(const CursorPlace& c);

} // namespace moisture
