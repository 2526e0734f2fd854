/*
 * Fills a dryer state from the input and lays out the moisture chart, its cursor and the bracket
 * texts from it, aborting when a box or the cursor leaves its bounds.
 */
#include "moisture/AutoStartTimeline.h"
#include "moisture/MoistureRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Input: the 331 status bytes the dryer sent. Every drawing stays on the chart and the
// dialog, whatever the stage times, totals and counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static dryer::DryerState state;
    // Short input is padded with zeros and bytes past the image are ignored, so no status byte
    // survives from the previous input.
    for (size_t i = 0; i < dryer::kImageSize; ++i)
        state.status[i].store(i < size ? data[i] : 0, std::memory_order_relaxed);
    const screen::DrawList chart = moisture::autoStartChart(state);
    // A box must end before kChartRight, while the cursor below may stand on it.
    for (const screen::BoxItem& b : chart.boxes)
        if (b.rect.left() < moisture::kChartLeft || b.rect.right() >= moisture::kChartRight || b.rect.width() <= 0)
            std::abort();
    const int bars = moisture::chartFanHeaters(state.u8(dryer::off::dryerType225), state.u8(dryer::off::fanHeaterCount));
    const moisture::CursorPlace c = moisture::cursorPlace(moisture::timelineOf(state), bars);
    if (c.x < moisture::kChartLeft || c.x > moisture::kChartRight || c.top < 10)
        std::abort();
    (void)moisture::autoStartCursor(c);
    (void)moisture::cursorRegion(c);
    for (bool m : {true, false})
        for (bool changed : {true, false})
            (void)moisture::bracketTexts(state, moisture::receivedBracket(state), m, changed);
    return 0;
}
