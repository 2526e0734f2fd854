/*
 * Turns the dryer's state into drawing lists and geometry for the auto-start timeline. Times go
 * from timelineOf through barSpans and chartWidth to pixels, and autoStartChart lays out the bars,
 * labels and axis. The cursor is worked out, drawn and measured by separate functions, so it can
 * be repainted without rebuilding the chart.
 */
#include "moisture/AutoStartTimeline.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"

#include <algorithm>

namespace moisture {

using dryer::off::fanHeaterEntry;
using screen::Align;
using screen::rectLTRB;
namespace colour = screen::colour;

namespace {

const screen::FontSpec kDialogFont = screen::defaultFace(13, 400);

screen::TextItem& chartText(screen::DrawList& d, const QString& s, int stringNumber, const QRect& r,
                            const QColor& c, Align a)
{
    screen::TextItem& t = d.text(s, stringNumber, r, kDialogFont, c, a);
    t.opaque = true;
    t.background = colour::timelineBackground;
    return t;
}

void bar(screen::DrawList& d, int left, int width, int top, int bottom, const QColor& c)
{
    if (width > 0)
        d.framedBox(rectLTRB(left, top, left + width, bottom), c, colour::timelineGrey);
}

} // namespace

Timeline timelineOf(const dryer::DryerState& s)
{
    Timeline t;
    // Six 16-bit starts come first and the six ends follow 12 bytes later: for k = 2 the start is
    // at 4 and the end at 16.
    for (int k = 0; k < 6; ++k) {
        t.start[k] = s.le16(dryer::off::autoStartValues + 2 * k);
        t.end[k] = s.le16(dryer::off::autoStartValues + 12 + 2 * k);
    }
    t.total = s.le16(dryer::off::graphValues318);
    t.remaining = s.le16(dryer::off::graphValues318 + 2);
    t.unloadStart = s.le16(dryer::off::graphValue322);
    return t;
}

int chartWidth(uint32_t t, uint32_t total)
{
    if (total == 0)
        return 0;
    // Capping t keeps the result within 0 to 500, and dividing as double keeps the fraction that
    // an integer quotient would lose: 150 of 600 seconds gives 125.
    return static_cast<int>(static_cast<double>(std::min(t, total)) / total * kChartWidth);
}

int chartFanHeaters(uint8_t dryerType225, uint8_t code)
{
    const bool roundBin = dryerType225 & dryer::bits::dryerType225::roundBin;
    if (!roundBin && code >= 5)
        return 0;
    // The code is not a plain count: 0 to 3 give one to four bars and 4 gives six, so five never
    // occurs.
    if (code <= 3)
        return code + 1;
    return code == 4 ? 6 : 1;
}

// k counts from 1, the arrays from 0. Start 60, end 180 and total 600 give 50, 100 and 350. Start
// 400, end 0 and total 600 give 333, 166 and 0, one pixel short because each width is truncated on
// its own.
BarSpans barSpans(const Timeline& t, int k)
{
    const uint32_t a = t.start[k - 1];
    const uint32_t b = t.end[k - 1];
    const uint32_t total = t.total;
    // An end that is not after the start: active from the start to the end of the chart.
    const uint32_t span = b > a ? b - a : (total > a ? total - a : 0);
    BarSpans w;
    w.w0 = chartWidth(a, total);
    // Limited to the pixels still free: start 500 and end 900 of 600 give 416 and then 84, not
    // 333.
    w.w1 = std::min(chartWidth(span, total), kChartWidth - w.w0);
    const uint32_t rest = total > a + span ? total - a - span : 0;
    w.w2 = std::min(chartWidth(rest, total), kChartWidth - w.w0 - w.w1);
    return w;
}

// The cursor's top lies 30 pixels above the highest bar shown: with three bars it is 155, while
// barTop(3) is 185.
CursorPlace cursorPlace(const Timeline& t, int fanHeaters)
{
    CursorPlace c;
    c.elapsed = t.remaining < t.total ? static_cast<uint32_t>(t.total - t.remaining) : 0u;
    c.x = kChartLeft + chartWidth(c.elapsed, t.total);
    // 245 - 30 (c + 1) below code 4 and 215 - 30 (c + 1) for code 4 are both 245 less
    // 30 per bar; by the bars shown, an unknown code cannot put it off the dialog.
    c.top = 245 - 30 * std::clamp(fanHeaters, 0, 6);
    return c;
}

QString minutesSeconds(uint32_t seconds)
{
    return QString::asprintf("%u:%02u", seconds / 60, seconds % 60);
}

screen::DrawList autoStartChart(const dryer::DryerState& s)
{
    screen::DrawList d;
    const Timeline t = timelineOf(s);
    const int bars = chartFanHeaters(s.u8(dryer::off::dryerType225), s.u8(dryer::off::fanHeaterCount));
    const QString fh = screen::T(512);
    for (int k = 1; k <= bars; ++k) {
        const int top = barTop(k), bottom = barBottom(k);
        // Without a total there is no sequence yet: the bar stands idle.
        const BarSpans w = t.total ? barSpans(t, k) : BarSpans{kChartWidth, 0, 0};
        bar(d, kChartLeft, w.w0, top, bottom, colour::blue);
        bar(d, kChartLeft + w.w0, w.w1, top, bottom, colour::red);
        bar(d, kChartLeft + w.w0 + w.w1, w.w2, top, bottom, colour::blue);
        chartText(d, QStringLiteral("%1 #%2").arg(fh).arg(k), 512, rectLTRB(0, top, 65, bottom), colour::white,
                  Align::right);
        const bool burner = screen::bit(s.u8(fanHeaterEntry(dryer::off::fanHeaterInfo131, k, 1)), 1);
        const int state = burner ? 14 : 15;
        chartText(d, screen::T(state), state, rectLTRB(575, top, 640, bottom), colour::yellow, Align::left);
    }

    // The amber part takes what the grey part leaves, so together they fill the 500 pixels.
    // Without a total, grey takes all and bar() skips amber.
    const int u = t.total ? chartWidth(t.unloadStart, t.total) : kChartWidth;
    bar(d, kChartLeft, u, 275, 300, colour::timelineGrey);
    bar(d, kChartLeft + u, kChartWidth - u, 275, 300, colour::amber);
    chartText(d, screen::T(445), 445, rectLTRB(0, 275, 55, 300), colour::white, Align::right);
    const int unloadState = (s.u8(dryer::off::dryerStatus172) & dryer::bits::dryerStatus172::running) ? 14 : 15;
    chartText(d, screen::T(unloadState), unloadState, rectLTRB(575, 275, 640, 300), colour::yellow, Align::left);

    d.line({70, 310}, {570, 310}, 1, colour::white);
    for (int x : {70, 570})
        d.line({x, 306}, {x, 314}, 1, colour::white);
    for (int x : {195, 320, 445})
        d.line({x, 307}, {x, 313}, 1, colour::white);
    chartText(d, minutesSeconds(t.total), 0, rectLTRB(575, 300, 640, 320), colour::white, Align::left);
    chartText(d, QStringLiteral("0:00"), 0, rectLTRB(0, 300, 65, 320), colour::white, Align::right);
    chartText(d, minutesSeconds(t.total / 4), 0, rectLTRB(180, 315, 220, 335), colour::white, Align::centre);
    chartText(d, minutesSeconds(t.total / 2), 0, rectLTRB(300, 315, 340, 335), colour::white, Align::centre);
    chartText(d, minutesSeconds(3u * t.total / 4), 0, rectLTRB(425, 315, 465, 335), colour::white, Align::centre);
    return d;
}

screen::DrawList autoStartCursor(const CursorPlace& c)
{
    screen::DrawList d;
    d.line({c.x, c.top}, {c.x, 310}, 1, colour::yellow);
    d.line({c.x, c.top}, {50, c.top}, 1, colour::yellow);
    d.line({c.x, 310}, {c.x - 4, 303}, 1, colour::yellow);
    d.line({c.x, 310}, {c.x + 4, 303}, 1, colour::yellow);
    chartText(d, minutesSeconds(c.elapsed), 0, rectLTRB(0, c.top - 10, 60, c.top + 10), colour::white, Align::right);
    return d;
}

// Counts the bars as autoStartChart does, so the cursor's height fits the bars drawn from the same
// state.
screen::DrawList autoStartCursor(const dryer::DryerState& s)
{
    const int bars = chartFanHeaters(s.u8(dryer::off::dryerType225), s.u8(dryer::off::fanHeaterCount));
    return autoStartCursor(cursorPlace(timelineOf(s), bars));
}

QRegion cursorRegion(const CursorPlace& c)
{
    // The three rectangles follow autoStartCursor: time label, horizontal line, then vertical line
    // with its arrow head. If the drawing there changes, these must change too, or old pixels stay
    // behind when the cursor moves.
    QRegion r(rectLTRB(0, c.top - 10, 61, c.top + 11));
    r += rectLTRB(50, c.top - 1, c.x + 2, c.top + 2);
    r += rectLTRB(c.x - 5, c.top - 1, c.x + 6, 312);
    return r;
}

} // namespace moisture
