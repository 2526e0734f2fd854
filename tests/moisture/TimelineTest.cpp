// The auto-start timeline: bar spans, bar and cursor positions for every number of
// fan/heaters, the axis, and any state at all drawing inside the chart.
#include "moisture/AutoStartTimeline.h"

#include "screen/Palette.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

using namespace moisture;
namespace off = dryer::off;
namespace colour = screen::colour;

namespace {

class Timeline_ : public ::testing::Test {
protected:
    void SetUp() override { s.reset(); }
    void TearDown() override { s.reset(); }
    void le16(int offset, int v)
    {
        s.status[offset] = static_cast<uint8_t>(v & 0xFF);
        s.status[offset + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    void stage(int k, int start, int end)
    {
        le16(off::autoStartValues + 2 * (k - 1), start);
        le16(off::autoStartValues + 12 + 2 * (k - 1), end);
    }
    void times(int total, int remaining, int unload)
    {
        le16(off::graphValues318, total);
        le16(off::graphValues318 + 2, remaining);
        le16(off::graphValue322, unload);
    }
    // The boxes of the chart that lie in the rows of fan/heater k, left to right.
    std::vector<screen::BoxItem> barOf(const screen::DrawList& d, int top)
    {
        std::vector<screen::BoxItem> out;
        for (const auto& b : d.boxes)
            if (b.rect.top() == top)
                out.push_back(b);
        return out;
    }
    dryer::DryerState& s = dryer::dryerState();
};

} // namespace

TEST_F(Timeline_, BarSpansBeforeActiveAfter)
{
    times(1000, 1000, 0);
    stage(1, 100, 300);  // 50 px blue, 100 red, 350 blue
    stage(2, 500, 200);  // end before start: active to the end of the chart
    stage(3, 250, 250);  // end equal to start: the same
    stage(4, 0, 1000);
    s.status[off::fanHeaterCount] = 3; // four fan/heaters
    const Timeline t = timelineOf(s);
    struct Case {
        int k, w0, w1, w2;
    };
    for (const Case c : {Case{1, 50, 100, 350}, Case{2, 250, 250, 0}, Case{3, 125, 375, 0}, Case{4, 0, 500, 0}}) {
        const BarSpans w = barSpans(t, c.k);
        EXPECT_EQ(w.w0, c.w0) << c.k;
        EXPECT_EQ(w.w1, c.w1) << c.k;
        EXPECT_EQ(w.w2, c.w2) << c.k;
    }
    const screen::DrawList d = autoStartChart(s);
    const auto bar1 = barOf(d, barTop(1));
    ASSERT_EQ(bar1.size(), 3u);
    EXPECT_EQ(bar1[0].rect, screen::rectLTRB(70, 245, 120, 270));
    EXPECT_EQ(bar1[0].colour, colour::blue);
    EXPECT_EQ(bar1[1].rect, screen::rectLTRB(120, 245, 220, 270));
    EXPECT_EQ(bar1[1].colour, colour::red);
    EXPECT_EQ(bar1[2].rect, screen::rectLTRB(220, 245, 570, 270));
    EXPECT_EQ(bar1[0].outline, colour::timelineGrey);
    const auto bar2 = barOf(d, barTop(2));
    ASSERT_EQ(bar2.size(), 2u) << "no empty rectangle after an open-ended stage";
    EXPECT_EQ(bar2[1].rect, screen::rectLTRB(320, 215, 570, 240));
    EXPECT_EQ(bar2[1].colour, colour::red);
}

// Bars, labels and the cursor's top for each count code, including a round bin with
// an unknown code (only #1) and a tower with an unknown code (none).
TEST_F(Timeline_, BarsAndCursorByFanHeaterCount)
{
    times(600, 300, 300);
    struct Case {
        uint8_t type, code;
        int bars, cursorTop;
    };
    const Case cases[] = {
        {0x00, 0, 1, 215}, {0x00, 1, 2, 185}, {0x00, 2, 3, 155}, {0x00, 3, 4, 125}, {0x00, 4, 6, 65},
        {0x20, 4, 6, 65},  {0x20, 7, 1, 215}, {0x20, 255, 1, 215}, {0x00, 5, 0, 245}, {0x00, 255, 0, 245},
    };
    for (const Case& c : cases) {
        s.status[off::dryerType225] = c.type;
        s.status[off::fanHeaterCount] = c.code;
        EXPECT_EQ(chartFanHeaters(c.type, c.code), c.bars) << int(c.code);
        const screen::DrawList d = autoStartChart(s);
        int labels = 0;
        for (int k = 1; k <= 6; ++k) {
            const bool drawn = !barOf(d, barTop(k)).empty();
            EXPECT_EQ(drawn, k <= c.bars) << "code " << int(c.code) << " #" << k;
            labels += d.findText(QStringLiteral(" #%1").arg(k)) != nullptr;
        }
        EXPECT_EQ(labels, c.bars) << int(c.code);
        const CursorPlace cur = cursorPlace(timelineOf(s), c.bars);
        EXPECT_EQ(cur.top, c.cursorTop) << int(c.code);
        EXPECT_EQ(cur.x, 320);
    }
    // Six bars lie from #1 at 245-270 up to #6 at 95-120.
    EXPECT_EQ(barTop(1), 245);
    EXPECT_EQ(barBottom(1), 270);
    EXPECT_EQ(barTop(6), 95);
    EXPECT_EQ(barBottom(6), 120);
}

TEST_F(Timeline_, AxisLabelsAndCursorAtStart)
{
    times(3600, 3600, 900);
    const screen::DrawList d = autoStartChart(s);
    struct Label {
        const char* text;
        QRect rect;
    };
    for (const Label& l : {Label{"60:00", screen::rectLTRB(575, 300, 640, 320)},
                           Label{"0:00", screen::rectLTRB(0, 300, 65, 320)},
                           Label{"15:00", screen::rectLTRB(180, 315, 220, 335)},
                           Label{"30:00", screen::rectLTRB(300, 315, 340, 335)},
                           Label{"45:00", screen::rectLTRB(425, 315, 465, 335)}}) {
        const screen::TextItem* t = d.findText(QLatin1String(l.text));
        ASSERT_NE(t, nullptr) << l.text;
        EXPECT_EQ(t->rect, l.rect) << l.text;
    }
    // Unload: grey up to U, orange from there to the end.
    bool grey = false, orange = false;
    for (const auto& b : d.boxes) {
        grey |= b.rect == screen::rectLTRB(70, 275, 195, 300) && b.colour == colour::timelineGrey;
        orange |= b.rect == screen::rectLTRB(195, 275, 570, 300) && b.colour == colour::amber;
    }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(orange);

    const screen::DrawList c = autoStartCursor(s);
    ASSERT_EQ(c.lines.size(), 4u);
    EXPECT_EQ(c.lines[0].from, QPoint(70, 215));
    EXPECT_EQ(c.lines[0].to, QPoint(70, 310));
    EXPECT_EQ(c.lines[1].to, QPoint(50, 215));
    EXPECT_EQ(c.lines[2].to, QPoint(66, 303));
    EXPECT_EQ(c.lines[3].to, QPoint(74, 303));
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.texts[0].text, "0:00");
    EXPECT_EQ(c.texts[0].rect, screen::rectLTRB(0, 205, 60, 225));
}

// The cursor at the elapsed time, truncated: 70 + (T - R) / T x 500.
TEST_F(Timeline_, CursorFollowsTheElapsedTime)
{
    struct Case {
        int total, remaining, x;
        const char* elapsed;
    };
    const Case cases[] = {
        {900, 900, 70, "0:00"},  {900, 0, 570, "15:00"},  {900, 450, 320, "7:30"}, {900, 899, 70, "0:01"},
        {900, 898, 71, "0:02"},  {7, 6, 141, "0:01"},     {0, 0, 70, "0:00"},      {100, 5000, 70, "0:00"},
        {65535, 0, 570, "1092:15"},
    };
    for (const Case& c : cases) {
        times(c.total, c.remaining, 0);
        const CursorPlace p = cursorPlace(timelineOf(s), 1);
        EXPECT_EQ(p.x, c.x) << c.total << " " << c.remaining;
        EXPECT_EQ(minutesSeconds(p.elapsed), c.elapsed) << c.total << " " << c.remaining;
    }
}

// The state word right of a bar: string 14 while its bit is set, else 15; the unload's
// bit is bit 0 of dryerStatus172, a fan/heater's bit 1 of its fanHeaterInfo131 entry.
TEST_F(Timeline_, StateWordsFollowTheirOwnBits)
{
    times(600, 300, 300);
    s.status[off::fanHeaterCount] = 1; // two fan/heaters
    struct Case {
        uint8_t status172, info131OfFanHeater1, info131OfFanHeater2;
        int unload, fanHeater1, fanHeater2;
    };
    const Case cases[] = {
        {0x00, 0x00, 0x00, 15, 15, 15}, {0x01, 0x02, 0x00, 14, 14, 15}, {0xFE, 0xFD, 0x02, 15, 15, 14},
        {0xFF, 0xFF, 0xFD, 14, 14, 15},
    };
    auto wordAt = [](const screen::DrawList& d, int top) {
        for (const auto& t : d.texts)
            if (t.rect.left() == 575 && t.rect.top() == top)
                return t.stringNumber;
        return -1;
    };
    for (const Case& c : cases) {
        s.status[off::dryerStatus172] = c.status172;
        s.status[off::fanHeaterEntry(off::fanHeaterInfo131, 1, 1)] = c.info131OfFanHeater1;
        s.status[off::fanHeaterEntry(off::fanHeaterInfo131, 2, 1)] = c.info131OfFanHeater2;
        const screen::DrawList d = autoStartChart(s);
        EXPECT_EQ(wordAt(d, 275), c.unload) << int(c.status172);
        EXPECT_EQ(wordAt(d, barTop(1)), c.fanHeater1) << int(c.info131OfFanHeater1);
        EXPECT_EQ(wordAt(d, barTop(2)), c.fanHeater2) << int(c.info131OfFanHeater2);
    }
}

// No sequence data yet (a total of 0): every bar stands idle, nothing is active.
TEST_F(Timeline_, NoTotalDrawsIdleBars)
{
    times(0, 0, 0);
    stage(1, 100, 300);
    const screen::DrawList d = autoStartChart(s);
    const auto bar1 = barOf(d, barTop(1));
    ASSERT_EQ(bar1.size(), 1u);
    EXPECT_EQ(bar1[0].rect, screen::rectLTRB(70, 245, 570, 270));
    EXPECT_EQ(bar1[0].colour, colour::blue);
    const auto unload = barOf(d, 275);
    ASSERT_EQ(unload.size(), 1u);
    EXPECT_EQ(unload[0].colour, colour::timelineGrey) << "no unload running";
    EXPECT_NE(d.findText("0:00"), nullptr);
    EXPECT_EQ(cursorPlace(timelineOf(s), 1).x, 70);
}

// Bad input: any state draws inside the chart and the dialog, without a division by
// zero, whatever its stage times, totals and counts.
TEST_F(Timeline_, AnyStateDrawsInsideTheChart)
{
    std::mt19937 rng(20261220);
    std::uniform_int_distribution<int> byte(0, 255);
    QImage img(640, 425, QImage::Format_RGB32);
    for (int round = 0; round < 3000; ++round) {
        for (int i = 0; i < 331; ++i)
            s.status[i] = static_cast<uint8_t>(byte(rng));
        // A third of the rounds with the edge cases made likely.
        switch (round % 6) {
        case 0: times(0, byte(rng), byte(rng)); break;
        case 1: times(byte(rng), 65535, 65535); break;
        case 2: s.status[off::fanHeaterCount] = static_cast<uint8_t>(round % 8); break;
        default: break;
        }
        const screen::DrawList chart = autoStartChart(s);
        for (const auto& b : chart.boxes) {
            ASSERT_GE(b.rect.left(), 70) << round;
            ASSERT_LE(b.rect.right(), 569) << round;
            ASSERT_GT(b.rect.width(), 0) << round;
        }
        const int bars = chartFanHeaters(s.u8(off::dryerType225), s.u8(off::fanHeaterCount));
        for (int k = 1; k <= bars; ++k) {
            int width = 0;
            for (const auto& b : chart.boxes)
                if (b.rect.top() == barTop(k))
                    width += b.rect.width();
            ASSERT_LE(width, 500) << round;
            ASSERT_GE(width, 497) << "the three spans fill the bar, short only by truncation; round " << round;
        }
        const CursorPlace c = cursorPlace(timelineOf(s), bars);
        ASSERT_GE(c.x, 70) << round;
        ASSERT_LE(c.x, 570) << round;
        ASSERT_GE(c.top - 10, 0) << round;
        if (round % 100 == 0) {
            QPainter p(&img);
            screen::paint(p, chart, img.rect());
            screen::paint(p, autoStartCursor(s), img.rect());
        }
    }
}
