// The meter-roll speed gauges (values, bar heights, colours, titles) and the rules of
// dialog 166: what opening copies and queues, which gauges each control mode shows,
// tracking, selection stepping, and which items ACCEPT and CANCEL queue.
#include "setup/MeterRoll.h"
#include "status/MeterRollGauges.h"

#include "tests/setup/SettingsHostFake.h"
#include "tests/setup/SetupFixture.h"

#include "link/CommandBuilder.h"
#include "screen/Palette.h"

using namespace setup;
using setuptest::FakeHost;
using setuptest::raisedItems;
using setuptest::resetState;
using status::GaugePosition;
using status::GaugeVariant;
namespace off = dryer::off;
namespace colour = screen::colour;
using Items = std::vector<dryer::Item>;

namespace {

// Checks the meter-roll gauges and the logic of their dialog purely through data. Inputs go into
// the dryer's status image with setStatus or into the pending image with setPending; results come
// back as draw lists, control states, pending bytes and raised item flags. Dialog tests go through
// open() and then send commands by control id, which change pending bytes and raise the items to
// be sent. Screen control and the refresh request live in a global decoder state, apart from both
// images.
class MeterRollTest : public setuptest::SetupFixture {
protected:
    void TearDown() override
    {
        // resetState() does not clear screen control (the stepping test sets it once before its
        // loop), so it has to be zeroed here. Left at 1, it would make a later test step the
        // selection on opening.
        dryer::decoderState().meterRollScreenControl.store(0);
        dryer::decoderState().meterRollRefresh.store(0);
        setuptest::SetupFixture::TearDown();
    }
    std::unique_ptr<MeterRollSpeed> open()
    {
        auto logic = std::make_unique<MeterRollSpeed>(state(), host);
        // Opening is followed by one refresh, the step a paint brings, so tests start from what
        // the user would first see.
        logic->open();
        logic->refresh();
        return logic;
    }
    // Reads the pending image, where edits gather before they are sent; state().u8() reads the
    // dryer's own values instead.
    uint8_t pe(int offset) { return state().pendingU8(offset); }
    // The speeds lie as high, main, low at offsets 1 to 3, while the pending setpoints hold the
    // same order at offsets 0 to 2. Offset 0 of the speeds is a separate byte that this helper
    // leaves alone.
    void setSetpoints(int high, int main, int low)
    {
        setStatus(off::meterRollSpeed + 1, static_cast<uint8_t>(high));
        setStatus(off::meterRollSpeed + 2, static_cast<uint8_t>(main));
        setStatus(off::meterRollSpeed + 3, static_cast<uint8_t>(low));
    }
    FakeHost host;
};

// The bar (the box that is not the dialog's face) of a one-gauge list.
const screen::BoxItem* bar(const screen::DrawList& d)
{
    // Returns null when the gauge has no bar, as at setpoint 0. The pointer refers into the list's
    // own boxes, so a temporary list may be used only within the same expression.
    for (const screen::BoxItem& b : d.boxes)
        if (b.colour != colour::silver)
            return &b;
    return nullptr;
}

// The value is recognised by its font alone, so with several gauges in the list only the first
// one's value is returned.
const screen::TextItem* valueItem(const screen::DrawList& d)
{
    for (const screen::TextItem& t : d.texts)
        if (t.font == screen::tahoma(40, 900))
            return &t;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------
// Gauges

TEST_F(MeterRollTest, GaugeBarAndValueFollowTheSetpoint)
{
    // One unit is 3 pixels, measured up from y 350: a value of 50 gives 350 - 150 = 200, and 100
    // gives 50, the top of the tube. Larger values are held there, since 128 would give -34. The
    // text is ten times the value, padded to three characters, so 1 reads " 10".
    struct Case {
        int value;
        int barTop; // 350: no bar
        const char* text;
    } cases[] = {{0, 350, "  0"}, {1, 347, " 10"}, {50, 200, "500"}, {100, 50, "1000"}, {128, 50, "1000"}, {255, 50, "1000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(status::gaugeBarTop(c.value), c.barTop);
        const screen::DrawList d = status::meterRollGauge(GaugePosition::middle, c.value, false, false);
        const screen::BoxItem* b = bar(d);
        if (c.barTop == 350) {
            EXPECT_EQ(b, nullptr) << "a setpoint of 0 draws no bar";
        } else {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->rect, screen::rectLTRB(185 - 17, c.barTop, 185 + 18, 350)) << c.value;
            EXPECT_EQ(b->colour, colour::midnightBlue);
        }
        // The rest of the tube is wiped up to y 50.
        const bool wiped = std::any_of(d.boxes.begin(), d.boxes.end(), [&](const screen::BoxItem& x) {
            return x.colour == colour::silver && x.rect == screen::rectLTRB(185 - 17, 50, 185 + 18, c.barTop);
        });
        // The silver box covers what lies between the tube's top and the bar. From 100 upwards the
        // bar starts at 50 and nothing is left to wipe.
        EXPECT_EQ(wiped, c.barTop > 50) << c.value;
        const screen::TextItem* v = valueItem(d);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->text, c.text);
        EXPECT_EQ(v->rect, screen::rectLTRB(140, 360, 270, 396));
        EXPECT_EQ(v->colour, colour::violetBlue);
        EXPECT_TRUE(v->opaque);
    }
}

TEST_F(MeterRollTest, GaugePositionsScalesAndColours)
{
    // Centres lie 125 pixels apart, and the scale text starts 27 to the right of each: 60 + 27 =
    // 87, 185 + 27 = 212, 310 + 27 = 337.
    struct Case {
        GaugePosition position;
        int centre, scaleX;
    } cases[] = {{GaugePosition::left, 60, 87}, {GaugePosition::middle, 185, 212}, {GaugePosition::right, 310, 337}};
    for (const Case& c : cases) {
        EXPECT_EQ(status::gaugeCentre(c.position), c.centre);
        const screen::DrawList selected = status::meterRollGauge(c.position, 40, true, false);
        EXPECT_EQ(bar(selected)->colour, colour::red);
        EXPECT_EQ(valueItem(selected)->colour, colour::red);
        // Grey wins over the selection's red when both flags are set.
        EXPECT_EQ(bar(status::meterRollGauge(c.position, 40, true, true))->colour, colour::darkGrey);
        const screen::TextItem* top = selected.findText("-100%");
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->rect.left(), c.scaleX);
        EXPECT_EQ(top->rect.top(), 42);
        EXPECT_EQ(selected.findText("-0%")->rect.top(), 340);
        EXPECT_EQ(selected.lines.size(), 8u) << "frame and tube outlines";
    }
}

TEST_F(MeterRollTest, GaugeVariantsTitlesAndSelection)
{
    // Selection numbers run low 0, main 1, high 2, matching the gauges from left to right, but the
    // setpoint bytes run high, main, low. Selection 2 therefore goes with byte offset 0 and the
    // right-hand gauge.
    state().setPending(off::meterRollModeBits, 2);
    state().setPending(off::meterRollSetpoint, 70);     // high
    state().setPending(off::meterRollSetpoint + 1, 50); // main
    state().setPending(off::meterRollSetpoint + 2, 30); // low

    screen::DrawList three = status::meterRollGauges(GaugeVariant::threeSetpoints, state(), false);
    EXPECT_EQ(three.findText("LOW SP")->rect.topLeft(), QPoint(40, 2));
    EXPECT_EQ(three.findText("MAIN SP")->rect.topLeft(), QPoint(165, 2));
    EXPECT_EQ(three.findText("HIGH SP")->rect.topLeft(), QPoint(285, 2));
    int red = 0;
    for (const screen::BoxItem& b : three.boxes)
        if (b.colour == colour::red) {
            ++red;
            EXPECT_EQ(b.rect.left(), 310 - 17) << "only the right gauge is red";
            // The high setpoint of 70 makes a bar 3 * 70 = 210 pixels tall.
            EXPECT_EQ(b.rect.top(), 350 - 210);
        }
    EXPECT_EQ(red, 1);
    EXPECT_TRUE(three.findText("300") && three.findText("500") && three.findText("700"));
    // Greyed (tracking): the outer bars grey, the main one as it is.
    three = status::meterRollGauges(GaugeVariant::threeSetpoints, state(), true);
    // The high gauge is still selected here, yet its bar counts as grey, not red.
    EXPECT_EQ(std::count_if(three.boxes.begin(), three.boxes.end(),
                            [](const screen::BoxItem& b) { return b.colour == colour::darkGrey; }),
              2);

    const screen::DrawList lowHigh = status::meterRollGauges(GaugeVariant::lowAndHigh, state(), false);
    EXPECT_EQ(lowHigh.withString(466)[0]->rect.topLeft(), QPoint(40, 2));
    EXPECT_EQ(lowHigh.withString(465)[0]->rect.topLeft(), QPoint(285, 2));
    EXPECT_EQ(status::meterRollGauges(GaugeVariant::singleHigh, state(), false).withString(465).size(), 1u);

    // Drying mode 1 takes precedence over the control mode: with control mode 4 in both, it gives
    // string 291 instead of 464. Bit 7 does not affect the title, so 0x84 is titled like 4.
    struct Title {
        uint8_t dryingMode, controlMode;
        int string, x;
    } titles[] = {{1, 4, 291, 168}, {0, 4, 464, 130}, {0, 0x84, 464, 130}, {0, 3, 270, 125}, {0, 1, 270, 125}};
    for (const Title& t : titles) {
        setStatus(off::dryingMode, t.dryingMode);
        setStatus(off::moistureControlMode, t.controlMode);
        const screen::DrawList d = status::meterRollGauges(GaugeVariant::singleMain, state(), false);
        ASSERT_EQ(d.withString(t.string).size(), 1u) << t.string;
        EXPECT_EQ(d.withString(t.string)[0]->rect.topLeft(), QPoint(t.x, 2));
        EXPECT_EQ(d.withString(t.string)[0]->font, screen::tahoma(25, 900));
    }
}

TEST_F(MeterRollTest, AutomaticGaugeShowsTheDryersSpeedInThreeSpeedControl)
{
    state().setPending(off::meterRollModeBits, 1);
    state().setPending(off::meterRollSetpoint + 1, 40);
    setStatus(off::meterRollSpeed + 2, 65);
    // Until value201 is 3 the gauge shows the pending main setpoint, 40 as "400". After that it
    // shows the dryer's main speed, 65 as "650", and adds the note.
    screen::DrawList d = status::meterRollGauges(GaugeVariant::automaticMain, state(), false);
    EXPECT_TRUE(d.findText("400"));
    EXPECT_FALSE(d.findText("NOTE:  The dryer has"));
    EXPECT_EQ(d.withString(34)[0]->rect.topLeft(), QPoint(115, 2));

    setStatus(off::value201, 3);
    d = status::meterRollGauges(GaugeVariant::automaticMain, state(), true);
    EXPECT_TRUE(d.findText("650"));
    EXPECT_EQ(bar(d)->colour, colour::darkGrey);
    EXPECT_EQ(d.findText("NOTE:  The dryer has")->rect.top(), 100);
    EXPECT_EQ(d.findText("are allowed in this mode.")->rect.top(), 145);
    // Note lines are 15 pixels apart, so the first four start at 100, 115, 130 and 145. The fifth
    // would come at 160 but gets 10 more, and the eighth ends up at 170 + 3 * 15 = 215.
    EXPECT_EQ(d.findText("To make adjustments,")->rect.top(), 170) << "the extra gap before the fifth line";
    EXPECT_EQ(d.findText("selector switch.")->rect.top(), 215);
}

// ---------------------------------------------------------------------------------
// Dialog 166

// Every line of the automatic gauge's note fits its rectangle whole.
TEST_F(MeterRollTest, AutomaticNoteLinesFitWhole)
{
    setStatus(off::value201, 3);
    const screen::DrawList d = status::meterRollGauges(GaugeVariant::automaticMain, state(), false);
    int lines = 0;
    for (const screen::TextItem& t : d.texts) {
        // The note's lines are picked out by their left edge at x 3, which sets them apart from
        // the gauge's other text.
        if (t.rect.left() != 3)
            continue;
        ++lines;
        const QFontMetrics fm(screen::fontFor(t.font));
        EXPECT_LE(fm.horizontalAdvance(t.text), t.rect.width()) << t.text.toStdString();
        EXPECT_LT(t.rect.right(), 155) << "left of the middle gauge";
    }
    // Without this count the test would pass even if no line matched the filter.
    EXPECT_EQ(lines, 8);
}

TEST_F(MeterRollTest, LayoutByControlMode)
{
    using Mode = MeterRollLayout::Mode;
    // The low bits hold the scheme. Bit 5 means tracking in scheme 2, and bit 6 means one speed in
    // scheme 1. Bit 7 decides whether schemes 1 and 3 show their own gauges or just a single main
    // one: 0xC1 is 0x80 + 0x40 + 1, so one speed, while 0x01 hides the mode controls.
    struct Case {
        uint8_t controlMode, dryingMode, meterRollStatus;
        std::optional<GaugeVariant> gauges;
        bool greyed;
        Mode mode;
    } cases[] = {
        {0x83, 0, 0, GaugeVariant::automaticMain, true, Mode::unchanged},
        {0x83, 0, 5, GaugeVariant::automaticMain, false, Mode::unchanged},
        {0x03, 0, 0, GaugeVariant::singleMain, false, Mode::hidden},
        {0x01, 0, 0, GaugeVariant::singleMain, false, Mode::hidden},
        {0xC1, 0, 0, GaugeVariant::singleHigh, false, Mode::oneSpeed},
        {0x81, 0, 0, GaugeVariant::lowAndHigh, false, Mode::twoSpeeds},
        {0x22, 0, 0, GaugeVariant::threeSetpoints, true, Mode::trackingOn},
        {0x02, 0, 0, GaugeVariant::threeSetpoints, false, Mode::trackingOff},
        {0x84, 0, 0, GaugeVariant::singleMain, false, Mode::hidden},
        {0x05, 0, 0, GaugeVariant::singleMain, false, Mode::hidden},
        {0x06, 1, 0, GaugeVariant::singleMain, false, Mode::hidden},
        {0x81, 1, 0, GaugeVariant::singleMain, false, Mode::hidden},
        {0x00, 0, 0, std::nullopt, false, Mode::unchanged},
        {0x07, 0, 0, std::nullopt, false, Mode::unchanged},
    };
    for (const Case& c : cases) {
        // Drying mode 1 overrides the scheme, as 0x81 then falls back to the single main gauge.
        // The last argument matters for automatic control: 0 greys the gauge and 5 does not.
        // Schemes 0 and 7 have no gauges, which is an empty optional.
        const MeterRollLayout l = meterRollLayout(c.controlMode, c.dryingMode, c.meterRollStatus);
        EXPECT_EQ(l.gauges, c.gauges) << int(c.controlMode) << " " << int(c.dryingMode);
        EXPECT_EQ(l.greyed, c.greyed) << int(c.controlMode);
        EXPECT_EQ(l.mode, c.mode) << int(c.controlMode);
    }
}

TEST_F(MeterRollTest, TrackingPlacesHighAndLowAroundTheMain)
{
    // High is 115% of the main and low is 85%, both with the fraction dropped: 7 gives 8.05 and
    // 5.95, so 8 and 5. High is also capped at 100, since 90 would give 103.
    struct Case {
        int main, high, low;
    } cases[] = {{60, 69, 51}, {90, 100, 76}, {0, 0, 0}, {100, 100, 85}, {7, 8, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(trackingHigh(c.main), c.high) << c.main;
        EXPECT_EQ(trackingLow(c.main), c.low) << c.main;
    }
    setStatus(off::moistureControlMode, 0x22);
    // The outer setpoints are deliberately the wrong way round, high 10 and low 90, so 69 and 51
    // can only have been worked out from the main 60.
    setSetpoints(10, 60, 90);
    auto d = open();
    EXPECT_EQ(pe(off::meterRollSetpoint), 69);
    EXPECT_EQ(pe(off::meterRollSetpoint + 2), 51);
    // In scheme 2 this radio button stands for tracking on, and twoSpeedRadio for tracking off.
    EXPECT_TRUE(d->control(meterRollId::oneSpeedRadio).checked);
    const screen::DrawList drawn = d->drawing();
    EXPECT_EQ(std::count_if(drawn.boxes.begin(), drawn.boxes.end(),
                            [](const screen::BoxItem& b) { return b.colour == colour::darkGrey; }),
              2);
}

TEST_F(MeterRollTest, OpeningCopiesTheSetpointsAndAsksForTheBracket)
{
    // Schemes 4 and 5 take the main setpoint from the bracket's base, here 33; schemes 1 and 3
    // take the dryer's main speed, 55.
    struct Case {
        uint8_t controlMode;
        int expectedMain;
    } cases[] = {{0x01, 55}, {0x84, 33}, {0x05, 33}, {0x03, 55}};
    for (const Case& c : cases) {
        resetState();
        setStatus(off::moistureControlMode, c.controlMode);
        setStatus(off::meterRollSpeed, 12);
        setSetpoints(80, 55, 20);
        setStatus(off::mcBracketBase, 33);
        // Raised beforehand to show that opening withdraws a selection item still waiting: the
        // exact list below holds the bracket item alone.
        state().raise(dryer::itemMeterRollModeBits);
        auto d = open();
        EXPECT_EQ(pe(off::meterRollSpeed), 12);
        EXPECT_EQ(pe(off::meterRollSetpoint), 80);
        EXPECT_EQ(pe(off::meterRollSetpoint + 1), c.expectedMain) << int(c.controlMode);
        EXPECT_EQ(pe(off::meterRollSetpoint + 2), 20);
        EXPECT_EQ(raisedItems(state()), Items{dryer::itemMeterRollSetpoint2FromBracket});
        // Screen control is off in this test, so the adjusting controls are disabled. The stepping
        // test covers the opposite case.
        for (int id : {meterRollId::increase, meterRollId::decrease, meterRollId::select, meterRollId::speedGroup})
            EXPECT_FALSE(d->control(id).enabled) << "the knob adjusts";
        EXPECT_EQ(dryer::decoderState().meterRollDialogOpen.load(), 1);
    }
}

TEST_F(MeterRollTest, SetpointsBeyond100FromTheDryerAreShownAndSentAs100)
{
    struct Case {
        uint8_t controlMode;
        int main; // the dryer's main setpoint, or the bracket's base in schemes 4 and 5
    } cases[] = {{0x01, 128}, {0x84, 230}, {0x05, 255}};
    for (const Case& c : cases) {
        resetState();
        setStatus(off::moistureControlMode, c.controlMode);
        setSetpoints(255, c.main, 101);
        // The same value goes into both possible sources of the main setpoint, so one expectation
        // serves whichever scheme is being tried.
        setStatus(off::mcBracketBase, static_cast<uint8_t>(c.main));
        auto d = open();
        EXPECT_EQ(pe(off::meterRollSetpoint), 100);
        EXPECT_EQ(pe(off::meterRollSetpoint + 1), 100) << int(c.controlMode);
        EXPECT_EQ(pe(off::meterRollSetpoint + 2), 100);
        const dryer::ItemDef& bracket = dryer::kItems[dryer::itemMeterRollSetpoint2FromBracket];
        EXPECT_EQ(dryer::valueByte(state(), bracket, 0), 100) << "0x0A1 sends what the gauge shows";
        const screen::DrawList list = d->drawing();
        for (const screen::TextItem& t : list.texts)
            if (t.font == screen::tahoma(40, 900))
                EXPECT_EQ(t.text, "1000") << int(c.controlMode);
        state().clearFlag(dryer::itemMeterRollSetpoint2FromBracket);
        d->command(meterRollId::accept);
        // ACCEPT copies the pending setpoints into the pending speeds, one offset higher. Items 1
        // and 3 are raised because 100 differs from the dryer's 255 and 101.
        EXPECT_EQ(pe(off::meterRollSpeed + 1), 100);
        EXPECT_EQ(pe(off::meterRollSpeed + 3), 100);
        EXPECT_TRUE(state().flag(dryer::itemMeterRollSpeed1));
        EXPECT_TRUE(state().flag(dryer::itemMeterRollSpeed3));
    }
    // The decoder puts the knob's setpoints into the pending image as the dryer has them.
    resetState();
    setStatus(off::moistureControlMode, 0x01);
    auto d = open();
    // This value arrives after opening, so the limit applied while copying no longer reaches it;
    // drawing has to apply its own, or 200 would read "2000".
    state().setPending(off::meterRollSetpoint + 1, 200);
    const screen::DrawList list = d->drawing();
    ASSERT_NE(valueItem(list), nullptr);
    EXPECT_EQ(valueItem(list)->text, "1000");
}

TEST_F(MeterRollTest, ExitsQueueWhatTheyShould)
{
    setStatus(off::moistureControlMode, 0x01);
    setSetpoints(80, 55, 20);
    auto d = open();
    // Opening has already raised this item. Clearing it leaves only what the exit itself queues in
    // the exact list below.
    state().clearFlag(dryer::itemMeterRollSetpoint2FromBracket);
    d->command(meterRollId::cancel);
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemMeterRollSetpointsFromSpeeds3});
    // Destroying the logic object, not the CANCEL command, is what this test relies on to bring
    // the open flag back to 0.
    d.reset();
    EXPECT_EQ(dryer::decoderState().meterRollDialogOpen.load(), 0);

    // The knob moved the main setpoint (the dryer reported it into the pending image).
    resetState();
    setStatus(off::moistureControlMode, 0x02);
    setStatus(off::setting224, 0x91);
    setSetpoints(80, 55, 20);
    d = open();
    state().clearFlag(dryer::itemMeterRollSetpoint2FromBracket);
    // Only the main setpoint now differs from the dryer's, 61 against 55, so ACCEPT queues speed
    // item 2 but neither 1 nor 3.
    state().setPending(off::meterRollSetpoint + 1, 61);
    d->command(meterRollId::accept);
    EXPECT_EQ(pe(off::meterRollSpeed + 2), 61);
    // 0x91 with bit 1 (value 2) added is 0x93; the other bits must survive because the whole byte
    // is sent.
    EXPECT_EQ(pe(off::setting224), 0x93) << "the dryer's value with bit 1";
    EXPECT_EQ(raisedItems(state()), (Items{dryer::itemMeterRollSpeed2, dryer::itemSetting224}));
}

TEST_F(MeterRollTest, ScreenControlStepsTheSelectionAndTheSetpoints)
{
    dryer::decoderState().meterRollScreenControl.store(1);
    // Stepping requires bits 0-5 to equal 1, which holds for 0x41 and 0x81 but not for 0x49, where
    // they give 9. Then bit 1 of the status byte selects main, bit 6 selects high, and otherwise
    // low and high swap while main stays.
    struct Case {
        uint8_t controlMode, status179, selection;
        uint8_t after;
    } cases[] = {
        {0x01, 0x02, 0, 1}, // main while bit 1 of dryerStatus179
        {0x01, 0x00, 0, 2}, // low -> high
        {0x01, 0x00, 2, 0}, // high -> low
        {0x01, 0x00, 1, 1}, // main stays
        {0x41, 0x00, 0, 2}, // one speed: high
        {0x41, 0x00, 1, 2},
        {0x49, 0x00, 0, 0}, // bits 0-5 are not 1: no stepping
        {0x81, 0x00, 2, 0},
        {0x02, 0x00, 2, 2},
    };
    for (const Case& c : cases) {
        resetState();
        setStatus(off::moistureControlMode, c.controlMode);
        setStatus(off::dryerStatus179, c.status179);
        state().setPending(off::meterRollModeBits, c.selection);
        auto d = open();
        EXPECT_EQ(pe(off::meterRollModeBits), c.after) << int(c.controlMode) << " " << int(c.selection);
        // In scheme 1 the item is raised even if the selection ends up where it was, as in the
        // case that stays at 1.
        EXPECT_EQ(state().flag(dryer::itemMeterRollModeBits), (c.controlMode & 0x3F) == 1) << int(c.controlMode);
        EXPECT_TRUE(d->control(meterRollId::increase).enabled);
    }

    resetState();
    setStatus(off::moistureControlMode, 0x01);
    setSetpoints(100, 50, 0);
    state().setPending(off::meterRollModeBits, 2);
    // Opening performs a step of its own, so the pending selection must start at high for the test
    // to begin on low.
    auto d = open(); // high -> low
    ASSERT_EQ(pe(off::meterRollModeBits), 0);
    d->command(meterRollId::decrease);
    EXPECT_EQ(pe(off::meterRollSetpoint + 2), 0) << "not below 0";
    d->command(meterRollId::increase);
    EXPECT_EQ(pe(off::meterRollSetpoint + 2), 1);
    d->command(meterRollId::select); // low -> high
    d->command(meterRollId::increase);
    EXPECT_EQ(pe(off::meterRollSetpoint), 100) << "not above 100";
    d->command(meterRollId::accept);
    // Under screen control ACCEPT also queues this item, whose first byte is the pending
    // selection, 2 for high.
    EXPECT_TRUE(state().flag(dryer::itemMeterRollSetpointsFromSpeeds));
    const dryer::ItemDef& fromSpeeds = dryer::kItems[dryer::itemMeterRollSetpointsFromSpeeds];
    EXPECT_EQ(dryer::valueByte(state(), fromSpeeds, 0), 2) << "the selection goes to the dryer's byte 159";
    EXPECT_EQ(state().u8(off::meterRollModeBits), 0) << "the status image stays the dryer's";
    // Low went from 0 to 1 and is sent; high was held at 100, equal to the dryer's value, and is
    // not.
    EXPECT_TRUE(state().flag(dryer::itemMeterRollSpeed3));
    EXPECT_FALSE(state().flag(dryer::itemMeterRollSpeed1));
}

TEST_F(MeterRollTest, TheDryersKnobReportRestepsTheSelectionOnPaint)
{
    dryer::decoderState().meterRollScreenControl.store(1);
    setStatus(off::moistureControlMode, 0x01);
    state().setPending(off::meterRollModeBits, 1);
    auto d = open();
    ASSERT_EQ(pe(off::meterRollModeBits), 1);
    setStatus(off::dryerStatus179, 0x00);
    // Plays the decoder's part: the knob's report puts low into the pending selection and then
    // asks for a refresh.
    state().setPending(off::meterRollModeBits, 0);
    dryer::decoderState().meterRollRefresh.store(1);
    d->refresh();
    EXPECT_EQ(pe(off::meterRollModeBits), 2);
    // The request must be used up by the refresh that serves it, or the next paint would step the
    // selection again.
    EXPECT_EQ(dryer::decoderState().meterRollRefresh.load(), 0);
}

TEST_F(MeterRollTest, ModeButtonTogglesOneSpeedAndTracking)
{
    using namespace meterRollId;
    setStatus(off::moistureControlMode, 0x81);
    auto d = open();
    EXPECT_EQ(d->control(mode).text, "TWO SPEEDS");
    EXPECT_TRUE(d->control(twoSpeedRadio).checked);
    d->command(mode);
    // Only bit 6 flips, 0x81 to 0xC1, so the scheme and bit 7 are kept.
    EXPECT_EQ(pe(off::moistureControlMode), 0xC1);
    EXPECT_TRUE(state().flag(dryer::itemMoistureControlMode));
    d->refresh();
    // The status image still holds 0x81 at this point, so the caption has to come from the pending
    // byte.
    EXPECT_EQ(d->control(mode).text, "ONE SPEED") << "shown before the echo";
    EXPECT_TRUE(d->control(oneSpeedRadio).checked);
    EXPECT_TRUE(host.questions.empty());

    // Scheme 2: switching tracking on asks first.
    resetState();
    setStatus(off::moistureControlMode, 0x02);
    // The fake host hands out one answer per question: the first press is cancelled and leaves
    // 0x02, the second is confirmed and sets bit 5, giving 0x22.
    host.answers = {QMessageBox::Cancel, QMessageBox::Yes};
    d = open();
    d->command(mode);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].caption, " SWITCH TO +/- 15% TRACKING OF CENTER");
    EXPECT_EQ(host.questions[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(host.questions[0].text.contains(QStringLiteral("center, and ") + QString(10, '\t') + "the LOW"));
    EXPECT_EQ(pe(off::moistureControlMode), 0x02);
    d->command(mode);
    EXPECT_EQ(pe(off::moistureControlMode), 0x22);
    EXPECT_TRUE(d->control(oneSpeedRadio).checked);
    // Turning tracking on does not queue the setpoints; turning it off, further down, does.
    EXPECT_FALSE(state().flag(dryer::itemMeterRollSetpoints));

    // And off again at once, sending the setpoints.
    setStatus(off::moistureControlMode, 0x22);
    // The status byte has just been set to 0x22 as the dryer's echo would do. Clearing bit 5
    // brings back 0x02 without a question, so the count stays at two.
    d->command(mode);
    EXPECT_EQ(pe(off::moistureControlMode), 0x02);
    EXPECT_TRUE(d->control(twoSpeedRadio).checked);
    EXPECT_TRUE(state().flag(dryer::itemMeterRollSetpoints));
    EXPECT_EQ(host.questions.size(), 2u);
}
